// The page around the saver: keeps the canvas at the stage's size in device pixels, runs the render
// loop in place or as the full-screen saver at the pixel size in effect and brings the in-place view
// back after it, passes the saver's input on, and builds the settings panel from the engine's own
// table of settings, with the pixel size beside them. The engine's side (screen.js) draws the canvas
// in a worker of its own where the browser can hand a canvas to one, else on the page's thread.
"use strict";

const stage = document.getElementById("stage");
const canvas = document.getElementById("screen");
const form = document.getElementById("settings");

let taluvex = null;             // the engine's module of the page's thread (its panel), once loaded
let engineSide = null;          // the engine's side: its calls, each giving back a promise
let canvasSize = [0, 0];        // the canvas's size in device pixels
let mode = "stopped";           // "inplace", "saver", "leaving" (the saver's run is over) or "stopped"
let running = null;             // settles when the run in progress has ended
let chain = Promise.resolve();  // runs start and stop one after another
let viewBeforeSaver = "stopped"; // what the in-place view was doing when the saver took the screen
let stillBeforeSaver = null;     // and its picture, if it stood still
let focusBeforeSaver = null;     // and the control that had the keyboard
let saverResized = false;        // the saver's run is being ended only to start again at a new size
let saverStart = null;           // while the saver takes the screen: { ended } once an input ends it
const simulation = readSimulation(new URLSearchParams(location.search));

// start=T&fps=F&frames=N: the simulated clock and the frame budget; anything not a whole number in
// range is left out.
function readSimulation(params) {
    const whole = (name, minimum) => {
        const text = params.get(name);
        if (text === null || !/^\d{1,15}$/.test(text))
            return 0;
        const value = Number(text);
        return value >= minimum ? value : 0;
    };
    return {
        start: whole("start", 0),
        fps: Math.min(whole("fps", 1), 1000000),
        frames: Math.min(whole("frames", 1), 2147483647),
    };
}

function setMode(next) {
    mode = next;
    document.body.dataset.state = next;
}

// The stage's size in whole device pixels, at a fractional scale too, within what the engine draws;
// the layout measures in steps of 1/64 of a CSS pixel, so a side that falls that close below a
// device pixel reaches it.
function deviceSize() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const side = (css) => Math.max(2, Math.min(taluvex._webLargestSide(), Math.floor(css * ratio + ratio / 64)));
    return [side(box.width), side(box.height)];
}

// Calls back at each layout that changes the stage's box, in CSS or in device pixels; an observer
// reports at the first layout after it starts watching as well.
function watchStage(report) {
    const observer = new ResizeObserver(() => report(observer, deviceSize()));
    observer.observe(stage, { box: "device-pixel-content-box" });
}

// The stage's size once the layout in progress is done.
function measureStage() {
    if (stage.clientWidth === 0 || stage.clientHeight === 0)
        return Promise.resolve([2, 2]);
    return new Promise((resolve) => watchStage((observer, size) => {
        observer.disconnect();
        resolve(size);
    }));
}

// The canvas in the stage's top left corner, as many CSS pixels as make its device pixels, so that
// the browser shows it pixel for pixel; the engine's side gives it those pixels.
function sizeCanvas([width, height]) {
    const ratio = window.devicePixelRatio || 1;
    canvasSize = [width, height];
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
}

function sized(width, height) {
    return canvasSize[0] === width && canvasSize[1] === height;
}

// A picture that stands still on a canvas of the stage's size: centred on black, as the engine
// draws its area on the screen.
async function showStill(image) {
    const size = await measureStage();
    sizeCanvas(size);
    await engineSide.still(...size, image);
}

function serially(step) {
    chain = chain.then(step, step);
    return chain;
}

async function stopRun() {
    if (!running)
        return;
    await engineSide.stop();
    await running;
}

// Starts a run and comes back at once; the run's end is booked when the engine returns.
async function startRun(next) {
    await stopRun();
    const [width, height] = await measureStage();
    sizeCanvas([width, height]);
    setMode(next);
    const ratio = window.devicePixelRatio || 1;
    canvas.dataset.pixelSize = String(taluvex._webPixelSizeFor(ratio));
    running = engineSide.run({ width, height, ratio, ...simulation }).then(runEnded);
}

function runEnded(stats) {
    running = null;
    if (mode !== "saver") {
        setMode("stopped");
    } else if (!saverResized) {
        setMode("leaving");
        serially(comeBack);
    }
    document.body.dataset.runs = String(stats.runs);
}

// The saver at a new size of the screen: its run ends and starts again on a canvas of that size,
// full screen all along.
async function resizeSaver() {
    if (mode !== "saver" || !running)
        return;
    saverResized = true;
    await stopRun();
    saverResized = false;
    if (mode === "saver")
        await startRun("saver");
}

// After the saver: the stage back in its place and the in-place view as it was, running again if
// it ran, else its picture, both at the stage's own size.
async function comeBack() {
    stage.classList.remove("saver");
    if (document.fullscreenElement)
        await document.exitFullscreen().catch(() => {});
    if (viewBeforeSaver === "inplace") {
        await startRun("inplace");
    } else {
        await showStill(stillBeforeSaver);
        stillBeforeSaver = null;
        setMode("stopped");
    }
    if (focusBeforeSaver && focusBeforeSaver.isConnected)
        focusBeforeSaver.focus({ preventScroll: true });
    focusBeforeSaver = null;
}

function runInPlace() {
    return serially(() => startRun("inplace"));
}

// The saver covers the screen; a browser that refuses full screen still gets the whole window.
function runSaver() {
    return serially(async () => {
        viewBeforeSaver = mode === "inplace" ? "inplace" : "stopped";
        await stopRun();
        stillBeforeSaver = viewBeforeSaver === "stopped" ? await engineSide.picture() : null;
        stage.classList.add("saver");
        // The keys that end the saver go to the stage, not to the control that started it.
        focusBeforeSaver = document.activeElement;
        stage.focus({ preventScroll: true });
        const start = { ended: false };
        saverStart = start;
        try {
            await stage.requestFullscreen({ navigationUI: "hide" });
        } catch (refused) {
            // The window is covered all the same.
        }
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        saverStart = null;
        // An input that ends the saver (the page hidden, the full screen left) came before its run.
        if (start.ended)
            await comeBack();
        else
            await startRun("saver");
    });
}

function stop() {
    return serially(stopRun);
}

// The saver's input, passed to the engine's rules only while the saver runs.
function saverInput(handler) {
    return (event) => {
        if (mode === "saver" && running) {
            handler(event);
        }
    };
}

// An input that ends the saver whatever the rules: to the engine while the saver runs; while it is
// still taking the screen, it keeps its run from starting. Says whether it was the saver's.
function endingInput(kind) {
    if (mode === "saver" && running)
        engineSide.input(kind);
    else if (saverStart)
        saverStart.ended = true;
    return (mode === "saver" && running) || saverStart !== null;
}

function watchSaverInput() {
    document.addEventListener("keydown", (event) => {
        if (endingInput("key"))
            event.preventDefault();
    }, true);
    document.addEventListener("pointermove", saverInput((event) => {
        const ratio = window.devicePixelRatio || 1;
        engineSide.input("pointer", Math.round(event.clientX * ratio), Math.round(event.clientY * ratio));
    }), true);
    window.addEventListener("blur", () => endingInput("focus"));
    document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "hidden")
            endingInput("focus");
    });
    // The browser's own way out of full screen (its Escape) is a key the page may never see.
    document.addEventListener("fullscreenchange", () => {
        if (!document.fullscreenElement)
            endingInput("key");
    });
}

function text(address) {
    return taluvex.UTF8ToString(address);
}

// One row of the panel: the Russian label, the English one under it, and the control, which both
// name. A spin is a spin button (the arrow keys step it) between two arrows for the pointer.
function settingRow(index) {
    const kind = taluvex._webSettingKind(index);
    const name = text(taluvex._webSettingName(index));
    const minimum = taluvex._webSettingMinimum(index);
    const maximum = taluvex._webSettingMaximum(index);
    const step = taluvex._webSettingStep(index);
    const initial = taluvex._webSettingDefault(index);
    const row = document.createElement("div");
    row.className = "setting";
    row.dataset.setting = name;
    row.title = `${name}: ${minimum}…${maximum}, шаг / step ${step}, по умолчанию / default ${initial}`;
    const russian = document.createElement("label");
    russian.lang = "ru";
    russian.id = `label-${index}`;
    russian.textContent = text(taluvex._webSettingLabel(index, 0));
    const english = document.createElement("span");
    english.lang = "en";
    english.id = `english-${index}`;
    english.className = "english";
    english.textContent = text(taluvex._webSettingLabel(index, 1));
    const control = document.createElement("span");
    control.className = "control";
    row.append(russian, english, control);
    const changed = () => {
        if (mode === "inplace")
            runInPlace();
    };
    if (kind === taluvex._webSettingKindSpin()) {
        const value = document.createElement("output");
        value.tabIndex = 0;
        value.setAttribute("role", "spinbutton");
        value.setAttribute("aria-labelledby", `${russian.id} ${english.id}`);
        value.setAttribute("aria-valuemin", String(minimum));
        value.setAttribute("aria-valuemax", String(maximum));
        const show = (number) => {
            value.value = String(number);
            value.setAttribute("aria-valuenow", String(number));
        };
        const stepOnce = (up) => {
            show(taluvex._webStepSetting(index, up));
            changed();
        };
        value.addEventListener("keydown", (event) => {
            const up = { ArrowUp: 1, ArrowRight: 1, ArrowDown: 0, ArrowLeft: 0 }[event.key];
            if (up === undefined || event.altKey || event.ctrlKey || event.metaKey)
                return;
            event.preventDefault();
            stepOnce(up);
        });
        const subject = [russian.textContent.replace(/[\s:]+$/, ""), english.textContent];
        const arrow = (label, up, [ru, en]) => {
            const button = document.createElement("button");
            button.type = "button";
            button.tabIndex = -1;
            button.textContent = label;
            button.dataset.step = up ? "up" : "down";
            button.setAttribute("aria-label", `${subject[0]}: ${ru} / ${subject[1]}: ${en}`);
            button.addEventListener("click", () => stepOnce(up));
            return button;
        };
        show(taluvex._webSettingValue(index));
        control.append(arrow("◀", 0, ["меньше", "less"]), value, arrow("▶", 1, ["больше", "more"]));
    } else if (kind === taluvex._webSettingKindSwitch()) {
        const input = document.createElement("input");
        input.type = "checkbox";
        input.id = `setting-${index}`;
        input.setAttribute("aria-labelledby", `${russian.id} ${english.id}`);
        russian.htmlFor = input.id;
        input.checked = taluvex._webSettingValue(index) !== 0;
        input.addEventListener("change", () => {
            taluvex._webSetSetting(index, input.checked ? 1 : 0);
            changed();
        });
        control.append(input);
    }
    return row;
}

// The pixel size's row: automatic (the display's scale, rounded) or a size, one radio button each,
// named in both languages; stored at once, used by the next run.
function pixelSizeRow() {
    const row = document.createElement("div");
    row.className = "pixel-size";
    row.dataset.setting = text(taluvex._webPixelSizeName());
    const russian = document.createElement("span");
    russian.lang = "ru";
    russian.id = "label-pixel-size";
    russian.textContent = text(taluvex._webPixelSizeLabel(0, 0));
    const english = document.createElement("span");
    english.lang = "en";
    english.id = "english-pixel-size";
    english.className = "english";
    english.textContent = text(taluvex._webPixelSizeLabel(1, 0));
    const choices = document.createElement("span");
    choices.className = "control";
    choices.setAttribute("role", "radiogroup");
    choices.setAttribute("aria-labelledby", `${russian.id} ${english.id}`);
    const current = taluvex._webPixelSizeValue();
    for (let size = 0; size <= taluvex._webPixelSizeLargest(); size++) {
        const shown = size === 0 ? [text(taluvex._webPixelSizeLabel(0, 1)), text(taluvex._webPixelSizeLabel(1, 1))]
            : [String(size), String(size)];
        const choice = document.createElement("label");
        const input = document.createElement("input");
        input.type = "radio";
        input.name = "pixel-size";
        input.value = String(size);
        input.checked = size === current;
        input.setAttribute("aria-label", `${russian.textContent}: ${shown[0]} / ${english.textContent}: ${shown[1]}`);
        input.addEventListener("change", () => {
            taluvex._webSetPixelSize(size);
            if (mode === "inplace")
                runInPlace();
        });
        choice.append(input, size === 0 ? shown[0] : shown[1]);
        choices.append(choice);
    }
    row.append(russian, english, choices);
    return row;
}

function buildPanel() {
    for (let position = 0, index; (index = taluvex._webPanelEntry(position)) >= 0; position++)
        form.append(settingRow(index));
    form.append(pixelSizeRow());
}

// A new size of the stage (the window, its layout or its scale changed) restarts a run in place or
// the saver's once the changes have settled, and puts a still picture on a canvas of the new size.
let resizeTimer = 0;
function watchResize() {
    watchStage((observer, [width, height]) => {
        if (sized(width, height))
            return;
        if (mode === "inplace") {
            clearTimeout(resizeTimer);
            resizeTimer = setTimeout(() => {
                if (mode === "inplace")
                    runInPlace();
            }, 200);
        } else if (mode === "saver") {
            clearTimeout(resizeTimer);
            resizeTimer = setTimeout(() => serially(resizeSaver), 200);
        } else if (mode === "stopped") {
            serially(async () => (mode === "stopped" ? showStill(await engineSide.picture()) : undefined));
        }
    });
}

// The engine's side in a worker of its own, drawing the page's canvas handed to it, where the
// browser can do that: the worker's script is the engine's module and screen.js as written into the
// page. Its calls are messages; the page's storage stays here, so each run takes the panel's
// settings along.
function workerSide() {
    if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined" || !canvas.transferControlToOffscreen)
        return null;
    const code = [document.getElementById("engine").textContent, "\n", document.getElementById("screen-side").textContent];
    const address = URL.createObjectURL(new Blob(code, { type: "text/javascript" }));
    const worker = new Worker(address);
    const waiting = new Map(); // what settles each call's answer, by the call's number
    let calls = 0;
    worker.onmessage = ({ data }) => {
        waiting.get(data.id)(data.result);
        waiting.delete(data.id);
    };
    const call = (name, args, transfer = []) => new Promise((resolve) => {
        waiting.set(++calls, resolve);
        worker.postMessage({ id: calls, call: name, args }, transfer);
    });
    const settings = () => {
        const values = [];
        for (let index = 0; taluvex._webSettingKind(index) >= 0; index++)
            values.push([index, taluvex._webSettingValue(index)]);
        return values;
    };
    const side = {};
    for (const name of Object.keys(screenCalls))
        side[name] = (...args) => call(name, args);
    side.start = async (wanted) => {
        const offscreen = canvas.transferControlToOffscreen();
        const kind = await call("start", [offscreen, wanted], [offscreen]);
        URL.revokeObjectURL(address);
        return kind;
    };
    side.run = (options) => call("run", [{ ...options, settings: settings(), pixelSize: taluvex._webPixelSizeValue() }]);
    side.thread = "worker";
    return side;
}

// The engine's side on the page's thread, with the page's own module.
function pageSide() {
    const side = {};
    for (const [name, call] of Object.entries(screenCalls))
        side[name] = async (...args) => call(...args);
    side.start = (wanted) => screenCalls.start(canvas, wanted, taluvex);
    side.thread = "page";
    return side;
}

// The canvas=webgl2 or canvas=2d in the address asks for a way of drawing.
const wantedDrawing = new URLSearchParams(location.search).get("canvas") === "webgl2" ? "webgl2" : "2d";
createTaluvex({ canvas, ...screenHooks() }).then(async (module) => {
    taluvex = module;
    engineSide = workerSide() || pageSide();
    document.body.dataset.canvas = await engineSide.start(wantedDrawing);
    document.body.dataset.thread = engineSide.thread;
    buildPanel();
    watchSaverInput();
    watchResize();
    document.getElementById("saver").addEventListener("click", runSaver);
    document.getElementById("inplace").addEventListener("click", runInPlace);
    document.getElementById("stop").addEventListener("click", stop);
    document.body.dataset.runs = "0";
    runInPlace();
});
