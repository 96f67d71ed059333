// The page around the saver: sizes the canvas in device pixels, runs the render loop in place or as
// the full-screen saver, passes the saver's input on, and builds the settings panel from the
// engine's own table of settings.
"use strict";

const stage = document.getElementById("stage");
const canvas = document.getElementById("screen");
const context = canvas.getContext("2d");
const form = document.getElementById("settings");

let taluvex = null;             // the engine's module, once loaded
let mode = "stopped";           // "inplace", "saver" or "stopped"
let running = null;             // settles when the run in progress has ended
let chain = Promise.resolve();  // runs start and stop one after another
const images = new Map();       // canvas images over the engine's bitmaps, by address
const simulation = readSimulation(new URLSearchParams(location.search));

// What the page shows of itself, for whoever drives it.
const taluvexStats = { runs: 0, frames: 0, workMs: 0, wallMs: 0 };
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

function putPixels(address, width, height, x, y) {
    const heap = taluvex.HEAPU8.buffer;
    let image = images.get(address);
    if (!image || image.data.buffer !== heap || image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(heap, address, width * height * 4), width, height);
        images.set(address, image);
    }
    context.putImageData(image, x, y);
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

function deviceSize(element) {
    const ratio = window.devicePixelRatio || 1;
    const side = (css) => Math.max(2, Math.min(taluvex._webLargestSide(), Math.round(css * ratio)));
    return [side(element.clientWidth), side(element.clientHeight)];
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
    const [width, height] = deviceSize(stage);
    canvas.width = width;
    canvas.height = height;
    setMode(next);
    taluvexStats.frames = 0;
    taluvexStats.workMs = 0;
    runBegan = frameResumed = performance.now();
    running = taluvex.ccall("webRun", null, ["number", "number", "number", "number", "number"],
        [width, height, simulation.start, simulation.fps, simulation.frames], { async: true }).then(runEnded);
}

function runEnded() {
    running = null;
    taluvexStats.wallMs = performance.now() - runBegan;
    taluvexStats.runs++;
    if (mode === "saver")
        leaveSaverLook();
    setMode("stopped");
    document.body.dataset.runs = String(taluvexStats.runs);
}

function leaveSaverLook() {
    stage.classList.remove("saver");
    if (document.fullscreenElement)
        document.exitFullscreen().catch(() => {});
}

function runInPlace() {
    return serially(() => startRun("inplace"));
}

// The saver covers the screen; a browser that refuses full screen still gets the whole window.
function runSaver() {
    return serially(async () => {
        await stopRun();
        stage.classList.add("saver");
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
    document.addEventListener("keydown", saverInput(() => taluvex._webKeyDown()), true);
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

// One row of the panel: the Russian label, the English one under it, and the control.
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
    russian.textContent = text(taluvex._webSettingLabel(index, 0));
    const english = document.createElement("span");
    english.lang = "en";
    english.className = "english";
    english.textContent = text(taluvex._webSettingLabel(index, 1));
    const control = document.createElement("span");
    control.className = "control";
    row.append(russian, english, control);
    const changed = () => {
        if (mode === "inplace")
            runInPlace();
    };
    if (kind === 0) {
        const value = document.createElement("output");
        const arrow = (label, up) => {
            const button = document.createElement("button");
            button.type = "button";
            button.textContent = label;
            button.dataset.step = up ? "up" : "down";
            button.addEventListener("click", () => {
                value.value = String(taluvex._webStepSetting(index, up));
                changed();
            });
            return button;
        };
        value.value = String(taluvex._webSettingValue(index));
        control.append(arrow("◀", 0), value, arrow("▶", 1));
    } else {
        const input = document.createElement("input");
        input.type = kind === 1 ? "range" : "checkbox";
        input.id = `setting-${index}`;
        russian.htmlFor = input.id;
        if (kind === 1) {
            input.min = String(minimum);
            input.max = String(maximum);
            input.step = String(step);
            input.value = String(taluvex._webSettingValue(index));
        } else {
            input.checked = taluvex._webSettingValue(index) !== 0;
        }
        input.addEventListener("change", () => {
            taluvex._webSetSetting(index, kind === 1 ? Number(input.value) : (input.checked ? 1 : 0));
            changed();
        });
        control.append(input);
        if (kind === 1 && text(taluvex._webSettingCaption(index, 0, 0))) {
            const captions = document.createElement("span");
            captions.className = "captions";
            for (let position = 0; position < 3; position++) {
                const caption = document.createElement("span");
                caption.textContent = text(taluvex._webSettingCaption(index, position, 0));
                caption.title = text(taluvex._webSettingCaption(index, position, 1));
                captions.append(caption);
            }
            row.append(captions);
        }
    }
    return row;
}

function buildPanel() {
    for (let position = 0, index; (index = taluvex._webPanelEntry(position)) >= 0; position++)
        form.append(settingRow(index));
}

let resizeTimer = 0;
function watchResize() {
    window.addEventListener("resize", () => {
        clearTimeout(resizeTimer);
        resizeTimer = setTimeout(() => {
            if (mode === "inplace")
                runInPlace();
        }, 200);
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
