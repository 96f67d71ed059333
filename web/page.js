// The page around the saver: keeps the canvas at the stage's size in device pixels, runs the render
// loop in place or as the full-screen saver at the pixel size in effect and brings the in-place view
// back after it, passes the saver's input on, shows on the canvas only the pixels that each frame
// changed (at a pixel size above 1, the blocks of the bands that changed), and builds the settings
// panel from the engine's own table of settings, with the pixel size beside them.
"use strict";

const stage = document.getElementById("stage");
const canvas = document.getElementById("screen");
const form = document.getElementById("settings");

let taluvex = null;             // the engine's module, once loaded
let mode = "stopped";           // "inplace", "saver", "leaving" (the saver's run is over) or "stopped"
let running = null;             // settles when the run in progress has ended
let chain = Promise.resolve();  // runs start and stop one after another
let viewBeforeSaver = "stopped"; // what the in-place view was doing when the saver took the screen
let stillBeforeSaver = null;     // and its picture, if it stood still
let focusBeforeSaver = null;     // and the control that had the keyboard
let saverResized = false;        // the saver's run is being ended only to start again at a new size
const simulation = readSimulation(new URLSearchParams(location.search));

// What the canvas holds: the last bitmap of the engine put there and its place, or null when it may
// hold anything else; the still picture on it when no run draws.
let onCanvas = null;
let stillOnCanvas = null;

// What the page shows of itself, for whoever drives it: workMs is the engine's time between its
// flips, showMs the part of it spent showing the frames.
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

// The canvas drawn with WebGL 2: a changed pixel is a point of one pixel drawn into a drawing buffer
// that keeps what was drawn before; a whole picture is a texture drawn over its rectangle. Pixels
// go through unchanged: no blending, no dithering, no smoothing, colours of 8 bits as they are.
function webglDrawing() {
    const gl = canvas.getContext("webgl2", { alpha: false, antialias: false, depth: false, stencil: false,
        premultipliedAlpha: false, preserveDrawingBuffer: true, powerPreference: "low-power" });
    if (!gl)
        return null;
    let points = null;  // the program of the points, with its buffer and its inputs' layout
    let picture = null; // the program of the whole pictures, with its texture
    let room = 0;       // bytes of the points' buffer
    let textureSize = "";

    const program = (vertex, fragment) => {
        const made = gl.createProgram();
        for (const [kind, source] of [[gl.VERTEX_SHADER, vertex], [gl.FRAGMENT_SHADER, fragment]]) {
            const shader = gl.createShader(kind);
            gl.shaderSource(shader, source);
            gl.compileShader(shader);
            gl.attachShader(made, shader);
        }
        gl.linkProgram(made);
        return gl.getProgramParameter(made, gl.LINK_STATUS) ? made : null;
    };
    // Each point is its column and row in the bitmap (16 bits each) and its bytes red, green, blue
    // and alpha; a column and row of the canvas make their pixel's centre.
    const build = () => {
        const pointProgram = program(`#version 300 es
            layout(location = 0) in uvec2 place;
            layout(location = 1) in vec4 colour;
            uniform vec2 origin;
            uniform vec2 size;
            flat out vec4 shade;
            void main() {
                vec2 at = (vec2(place) + origin + 0.5) / size * 2.0 - 1.0;
                gl_Position = vec4(at.x, -at.y, 0.0, 1.0);
                gl_PointSize = 1.0;
                shade = colour;
            }`, `#version 300 es
            precision highp float;
            flat in vec4 shade;
            out vec4 colour;
            void main() { colour = shade; }`);
        const pictureProgram = program(`#version 300 es
            void main() {
                vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
                gl_Position = vec4(corner, 0.0, 1.0);
            }`, `#version 300 es
            precision highp float;
            uniform highp usampler2D image;
            uniform ivec2 origin;
            uniform int rows;
            out vec4 colour;
            void main() {
                ivec2 at = ivec2(gl_FragCoord.xy);
                colour = vec4(texelFetch(image, ivec2(at.x, rows - 1 - at.y) - origin, 0)) / 255.0;
            }`);
        if (!pointProgram || !pictureProgram)
            return false;
        points = { program: pointProgram, buffer: gl.createBuffer(), layout: gl.createVertexArray(),
            origin: gl.getUniformLocation(pointProgram, "origin"), size: gl.getUniformLocation(pointProgram, "size") };
        gl.bindVertexArray(points.layout);
        gl.bindBuffer(gl.ARRAY_BUFFER, points.buffer);
        gl.enableVertexAttribArray(0);
        gl.vertexAttribIPointer(0, 2, gl.UNSIGNED_SHORT, 8, 0);
        gl.enableVertexAttribArray(1);
        gl.vertexAttribPointer(1, 4, gl.UNSIGNED_BYTE, true, 8, 4);
        gl.bindVertexArray(null);
        picture = { program: pictureProgram, texture: gl.createTexture(), layout: gl.createVertexArray(),
            origin: gl.getUniformLocation(pictureProgram, "origin"), rows: gl.getUniformLocation(pictureProgram, "rows") };
        room = 0;
        textureSize = "";
        gl.disable(gl.DITHER);
        gl.disable(gl.BLEND);
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
        gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
        return true;
    };
    if (!build())
        return null;
    return {
        kind: "webgl2",
        lost: () => gl.isContextLost(),
        restore: build,
        clear() {
            gl.viewport(0, 0, canvas.width, canvas.height);
            gl.disable(gl.SCISSOR_TEST);
            gl.clearColor(0, 0, 0, 1);
            gl.clear(gl.COLOR_BUFFER_BIT);
        },
        // bytes: width x height RGBA pixels, top row first, from offset on.
        putWhole(bytes, offset, width, height, x, y) {
            gl.viewport(0, 0, canvas.width, canvas.height);
            gl.activeTexture(gl.TEXTURE0);
            gl.bindTexture(gl.TEXTURE_2D, picture.texture);
            if (textureSize !== `${width}x${height}`) {
                gl.deleteTexture(picture.texture);
                picture.texture = gl.createTexture();
                gl.bindTexture(gl.TEXTURE_2D, picture.texture);
                gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8UI, width, height);
                // A texture of whole numbers is read only where it is not filtered.
                gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
                gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
                textureSize = `${width}x${height}`;
            }
            gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA_INTEGER, gl.UNSIGNED_BYTE, bytes, offset);
            gl.useProgram(picture.program);
            gl.uniform2i(picture.origin, x, y);
            gl.uniform1i(picture.rows, canvas.height);
            gl.enable(gl.SCISSOR_TEST);
            gl.scissor(x, canvas.height - y - height, width, height);
            gl.bindVertexArray(picture.layout);
            gl.drawArrays(gl.TRIANGLES, 0, 3);
            gl.bindVertexArray(null);
            gl.disable(gl.SCISSOR_TEST);
        },
        // A part of a larger bitmap: its partWidth x partHeight pixels at left, top, the bitmap at x, y.
        putPart(heap, address, width, height, x, y, left, top, partWidth, partHeight) {
            gl.pixelStorei(gl.UNPACK_ROW_LENGTH, width);
            this.putWhole(heap, address + (top * width + left) * 4, partWidth, partHeight, x + left, y + top);
            gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 0);
        },
        fill(x, y, width, height) {
            gl.viewport(0, 0, canvas.width, canvas.height);
            gl.enable(gl.SCISSOR_TEST);
            gl.scissor(x, canvas.height - y - height, width, height);
            gl.clearColor(0, 0, 0, 1);
            gl.clear(gl.COLOR_BUFFER_BIT);
            gl.disable(gl.SCISSOR_TEST);
        },
        putPoints(heap, address, count, x, y) {
            gl.viewport(0, 0, canvas.width, canvas.height);
            gl.bindBuffer(gl.ARRAY_BUFFER, points.buffer);
            if (count * 8 > room) {
                room = Math.max(count * 8, 2 * room, 65536);
                gl.bufferData(gl.ARRAY_BUFFER, room, gl.STREAM_DRAW);
            }
            gl.bufferSubData(gl.ARRAY_BUFFER, 0, heap, address, count * 8);
            gl.useProgram(points.program);
            gl.uniform2f(points.origin, x, y);
            gl.uniform2f(points.size, canvas.width, canvas.height);
            gl.bindVertexArray(points.layout);
            gl.drawArrays(gl.POINTS, 0, count);
            gl.bindVertexArray(null);
        },
        read() {
            const { width, height } = canvas;
            const bottomUp = new Uint8Array(width * height * 4);
            gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
            const image = new ImageData(width, height);
            for (let row = 0; row < height; row++)
                image.data.set(bottomUp.subarray((height - 1 - row) * width * 4, (height - row) * width * 4), row * width * 4);
            return image;
        },
    };
}

// The canvas drawn in 2D: the squares of the mirror that hold a changed pixel put from the engine's
// memory, a run of them along a row at a time. The canvas is desynchronized: the browser shows it
// from the buffer it is drawn in, without a copy of the whole canvas at each frame on the page's
// thread.
function twoDDrawing() {
    const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
    if (!context)
        return null;
    const images = new Map(); // canvas images over the engine's bitmaps, by address
    const imageAt = (heap, address, width, height) => {
        let image = images.get(address);
        if (!image || image.data.buffer !== heap || image.width !== width || image.height !== height) {
            image = new ImageData(new Uint8ClampedArray(heap, address, width * height * 4), width, height);
            images.set(address, image);
        }
        return image;
    };
    return {
        kind: "2d",
        lost: () => false,
        restore: () => true,
        clear() {
            context.fillStyle = "#000";
            context.fillRect(0, 0, canvas.width, canvas.height);
        },
        putWhole(bytes, offset, width, height, x, y) {
            context.putImageData(imageAt(bytes.buffer, bytes.byteOffset + offset, width, height), x, y);
        },
        putPart(heap, address, width, height, x, y, left, top, partWidth, partHeight) {
            context.putImageData(imageAt(heap.buffer, address, width, height), x, y, left, top, partWidth, partHeight);
        },
        fill(x, y, width, height) {
            context.fillStyle = "#000";
            context.fillRect(x, y, width, height);
        },
        // rects: left, top, right and bottom of each rectangle of the bitmap to put.
        putRects(heap, address, width, height, x, y, rects, count) {
            const image = imageAt(heap, address, width, height);
            for (let i = 0; i < count * 4; i += 4)
                context.putImageData(image, x, y, rects[i], rects[i + 1], rects[i + 2] - rects[i], rects[i + 3] - rects[i + 1]);
        },
        forget: (address) => images.delete(address),
        read: () => context.getImageData(0, 0, canvas.width, canvas.height),
    };
}

// The canvas is drawn in 2D, which costs the least in the browsers measured, or with WebGL 2 where
// 2D is not to be had; canvas=webgl2 or canvas=2d in the address asks for one.
const drawing = new URLSearchParams(location.search).get("canvas") === "webgl2"
    ? webglDrawing() || twoDDrawing() : twoDDrawing() || webglDrawing();
document.body.dataset.canvas = drawing.kind;

// A frame of the engine on the canvas: where the canvas holds the bitmap's last frame at its place,
// only what changed since; anywhere else the whole bitmap.
function showPixels(address, width, height, x, y, points, count, whole, rects, rectCount, engineMs) {
    const began = performance.now();
    const heap = taluvex.HEAPU8;
    const held = onCanvas && onCanvas.address === address && onCanvas.x === x && onCanvas.y === y
        && onCanvas.width === width && onCanvas.height === height;
    if (drawing.lost()) {
        onCanvas = null;
    } else if (whole || !held) {
        drawing.putWhole(heap, address, width, height, x, y);
        onCanvas = { address, width, height, x, y };
    } else if (drawing.kind === "webgl2") {
        if (count > 0)
            drawing.putPoints(heap, points, count, x, y);
    } else {
        drawing.putRects(heap.buffer, address, width, height, x, y, new Int32Array(heap.buffer, rects, rectCount * 4), rectCount);
    }
    taluvexStats.showMs += engineMs + performance.now() - began;
}

// A part of a bitmap of blocks, at a pixel size above 1: its rectangle at left, top of the bitmap
// put at x, y. The canvas then holds no bitmap the engine's points could go on.
function putPart(address, width, height, x, y, left, top, partWidth, partHeight) {
    onCanvas = null;
    if (!drawing.lost())
        drawing.putPart(taluvex.HEAPU8, address, width, height, x, y, left, top, partWidth, partHeight);
}

function fillBlack(x, y, width, height) {
    if (!drawing.lost())
        drawing.fill(x, y, width, height);
}

function forgetPixels(address) {
    if (onCanvas && onCanvas.address === address)
        onCanvas = null;
    if (drawing.forget)
        drawing.forget(address);
}

// A lost WebGL canvas holds nothing; once it is back, the next frame puts its bitmap whole, and a
// still picture is put again.
canvas.addEventListener("webglcontextlost", (event) => {
    event.preventDefault();
    onCanvas = null;
});
canvas.addEventListener("webglcontextrestored", () => {
    onCanvas = null;
    if (!drawing.restore())
        return;
    drawing.clear();
    if (stillOnCanvas)
        putStill(stillOnCanvas);
});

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
    onCanvas = null;
    stillOnCanvas = null;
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
    sizeCanvas(await measureStage());
    drawing.clear();
    if (image)
        putStill(image);
}

function putStill(image) {
    const bytes = new Uint8Array(image.data.buffer, image.data.byteOffset, image.data.length);
    drawing.putWhole(bytes, 0, image.width, image.height, Math.trunc((canvas.width - image.width) / 2),
        Math.trunc((canvas.height - image.height) / 2));
    stillOnCanvas = image;
}

function stillPicture() {
    return drawing.read();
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
    const ratio = window.devicePixelRatio || 1;
    canvas.dataset.pixelSize = String(taluvex._webPixelSizeFor(ratio));
    running = taluvex.ccall("webRun", null, ["number", "number", "number", "number", "number", "number"],
        [width, height, ratio, simulation.start, simulation.fps, simulation.frames], { async: true }).then(runEnded);
}

function runEnded() {
    running = null;
    taluvexStats.wallMs = performance.now() - runBegan;
    taluvexStats.runs++;
    if (mode !== "saver") {
        setMode("stopped");
        // A lost WebGL canvas keeps nothing, so the run's last picture is kept to be put again.
        if (drawing.kind === "webgl2" && !drawing.lost())
            stillOnCanvas = stillPicture();
    } else if (!saverResized) {
        setMode("leaving");
        serially(comeBack);
    }
    document.body.dataset.runs = String(taluvexStats.runs);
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
            serially(() => (mode === "stopped" ? showStill(stillPicture()) : undefined));
        }
    });
}

createTaluvex({
    canvas,
    taluvexShowPixels: showPixels,
    taluvexForgetPixels: forgetPixels,
    taluvexPutPart: putPart,
    taluvexFillBlack: fillBlack,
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
