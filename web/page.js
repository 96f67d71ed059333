// The page around the saver: keeps the canvas at the stage's size in device pixels, runs the render
// loop in place or as the full-screen saver and brings the in-place view back after it, passes the
// saver's input on, and builds the settings panel from the engine's own table of settings.
"use strict";

const stage = document.getElementById("stage");
const canvas = document.getElementById("screen");
const context = canvas.getContext("2d");
const form = document.getElementById("settings");

let taluvex = null;             // the engine's module, once loaded
let mode = "stopped";           // "inplace", "saver", "leaving" (the saver's run is over) or "stopped"
let running = null;             // settles when the run in progress has ended
let chain = Promise.resolve();  // runs start and stop one after another
const images = new Map();       // canvas images over the engine's bitmaps, by address
let viewBeforeSaver = "stopped"; // what the in-place view was doing when the saver took the screen
let stillBeforeSaver = null;     // and its picture, if it stood still
let focusBeforeSaver = null;     // and the control that had the keyboard
const simulation = readSimulation(new URLSearchParams(location.search));

// What the page shows of itself, for whoever drives it.
// workMs is the engine's time between its flips, showMs the part of it spent showing the frames.
const taluvexStats = { runs: 0, frames: 0, workMs: 0, showMs: 0, wallMs: 0 };
let frameResumed = 0; // when the engine got the processor back after its last flip
let runBegan = 0;     // when the current run started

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

function putPixels(address, width, height, x, y, uploadMs) {
    const began = performance.now();
    const heap = taluvex.HEAPU8.buffer;
    let image = images.get(address);
    if (!image || image.data.buffer !== heap || image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(heap, address, width * height * 4), width, height);
        images.set(address, image);
    }
    context.putImageData(image, x, y);
    taluvexStats.showMs += uploadMs + performance.now() - began;
}

// The flip: the engine waits for the browser's next animation frame, or less once its run is over,
// since a hidden page gets no animation frames.
let wakeFrame = null;
function nextFrame() {
    const now = performance.now();
    taluvexStats.frames++;
    taluvexStats.workMs += now - frameResumed;
    return new Promise((resolve) => {
        const frame = requestAnimationFrame(() => wake());
        const wake = () => {
            cancelAnimationFrame(frame);
            wakeFrame = null;
            frameResumed = performance.now();
            resolve();
        };
        wakeFrame = wake;
    });
}

function wakeIfEnded() {
    if (wakeFrame && !taluvex._webKeepsRunning())
        wakeFrame();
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
// the browser shows it pixel for pixel.
function sizeCanvas([width, height]) {
    const ratio = window.devicePixelRatio || 1;
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
}

function sized(width, height) {
    return canvas.width === width && canvas.height === height;
}

// A picture that stands still on a canvas of the stage's size: centred on black, as the engine
// draws its area on the screen.
async function showStill(image) {
    const [width, height] = await measureStage();
    sizeCanvas([width, height]);
    context.fillStyle = "#000";
    context.fillRect(0, 0, width, height);
    if (image)
        context.putImageData(image, Math.trunc((width - image.width) / 2), Math.trunc((height - image.height) / 2));
}

function stillPicture() {
    return context.getImageData(0, 0, canvas.width, canvas.height);
}

function serially(step) {
    chain = chain.then(step, step);
    return chain;
}

async function stopRun() {
    if (!running)
        return;
    taluvex._webStop();
    wakeIfEnded();
    await running;
}

// Starts a run and comes back at once; the run's end is booked when the engine returns.
async function startRun(next) {
    await stopRun();
    const [width, height] = await measureStage();
    sizeCanvas([width, height]);
    setMode(next);
    taluvexStats.frames = 0;
    taluvexStats.workMs = 0;
    taluvexStats.showMs = 0;
    runBegan = frameResumed = performance.now();
    running = taluvex.ccall("webRun", null, ["number", "number", "number", "number", "number"],
        [width, height, simulation.start, simulation.fps, simulation.frames], { async: true }).then(runEnded);
}

function runEnded() {
    running = null;
    taluvexStats.wallMs = performance.now() - runBegan;
    taluvexStats.runs++;
    if (mode === "saver") {
        setMode("leaving");
        serially(comeBack);
    } else {
        setMode("stopped");
    }
    document.body.dataset.runs = String(taluvexStats.runs);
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
        stillBeforeSaver = viewBeforeSaver === "stopped" ? stillPicture() : null;
        stage.classList.add("saver");
        // The keys that end the saver go to the stage, not to the control that started it.
        focusBeforeSaver = document.activeElement;
        stage.focus({ preventScroll: true });
        try {
            await stage.requestFullscreen({ navigationUI: "hide" });
        } catch (refused) {
            // The window is covered all the same.
        }
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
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
            wakeIfEnded();
        }
    };
}

function watchSaverInput() {
    document.addEventListener("keydown", saverInput((event) => {
        event.preventDefault();
        taluvex._webKeyDown();
    }), true);
    document.addEventListener("pointermove", saverInput((event) => {
        const ratio = window.devicePixelRatio || 1;
        taluvex._webPointerMotion(Math.round(event.clientX * ratio), Math.round(event.clientY * ratio));
    }), true);
    window.addEventListener("blur", saverInput(() => taluvex._webFocusLost()));
    document.addEventListener("visibilitychange", saverInput(() => {
        if (document.visibilityState === "hidden")
            taluvex._webFocusLost();
    }));
    // The browser's own way out of full screen (its Escape) is a key the page may never see.
    document.addEventListener("fullscreenchange", saverInput(() => {
        if (!document.fullscreenElement)
            taluvex._webKeyDown();
    }));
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

function buildPanel() {
    for (let position = 0, index; (index = taluvex._webPanelEntry(position)) >= 0; position++)
        form.append(settingRow(index));
}

// A new size of the stage (the window, its layout or its scale changed) restarts a run in place
// once the changes have settled, and puts a still picture on a canvas of the new size.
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
        } else if (mode === "stopped") {
            serially(() => (mode === "stopped" ? showStill(stillPicture()) : undefined));
        }
    });
}

createTaluvex({
    canvas,
    taluvexPutPixels: putPixels,
    taluvexForgetPixels: (address) => images.delete(address),
    taluvexNextFrame: nextFrame,
    taluvexRunEnded: () => {},
}).then((module) => {
    taluvex = module;
    buildPanel();
    watchSaverInput();
    watchResize();
    document.getElementById("saver").addEventListener("click", runSaver);
    document.getElementById("inplace").addEventListener("click", runInPlace);
    document.getElementById("stop").addEventListener("click", stop);
    document.body.dataset.runs = "0";
    runInPlace();
});
