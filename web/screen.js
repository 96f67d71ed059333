// The engine's side of the page: runs the render loop on a canvas (the page's own, or one handed to
// a worker of the page), shows on it only the pixels that each frame changed (at a pixel size above
// 1, the blocks of the bands that changed), keeps its still picture, and passes the saver's input to
// the engine. In a worker it answers the page's messages; on the page's thread the page calls it.
"use strict";

let surface = null;      // the canvas drawn on: the page's canvas or the worker's OffscreenCanvas
let engine = null;       // the engine's module that runs, once loaded
let drawing = null;      // how the canvas is drawn: 2D or WebGL 2
let engineRun = null;    // settles when the run in progress has ended

// What the canvas holds: the last bitmap of the engine put there and its place, or null when it may
// hold anything else; at a pixel size above 1, the bitmap of blocks whose parts are put there and
// its place; the still picture on it when no run draws.
let onCanvas = null;
let blocksOnCanvas = null;
let stillOnCanvas = null;

// What the engine's side shows of itself, for whoever drives the page (its stats call): workMs is
// the engine's time between its flips, showMs the part of it spent showing the frames.
const runStats = { runs: 0, frames: 0, workMs: 0, showMs: 0, wallMs: 0 };
let frameResumed = 0; // when the engine got the processor back after its last flip
let runBegan = 0;     // when the current run started

// The canvas drawn with WebGL 2: a changed pixel is a point of one pixel drawn into a drawing buffer
// that keeps what was drawn before; a whole picture is a texture drawn over its rectangle. Pixels
// go through unchanged: no blending, no dithering, no smoothing, colours of 8 bits as they are.
function webglDrawing() {
    const gl = surface.getContext("webgl2", { alpha: false, antialias: false, depth: false, stencil: false,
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
            gl.viewport(0, 0, surface.width, surface.height);
            gl.disable(gl.SCISSOR_TEST);
            gl.clearColor(0, 0, 0, 1);
            gl.clear(gl.COLOR_BUFFER_BIT);
        },
        // bytes: width x height RGBA pixels, top row first, from offset on.
        putWhole(bytes, offset, width, height, x, y) {
            gl.viewport(0, 0, surface.width, surface.height);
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
            gl.uniform1i(picture.rows, surface.height);
            gl.enable(gl.SCISSOR_TEST);
            gl.scissor(x, surface.height - y - height, width, height);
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
            gl.viewport(0, 0, surface.width, surface.height);
            gl.enable(gl.SCISSOR_TEST);
            gl.scissor(x, surface.height - y - height, width, height);
            gl.clearColor(0, 0, 0, 1);
            gl.clear(gl.COLOR_BUFFER_BIT);
            gl.disable(gl.SCISSOR_TEST);
        },
        putPoints(heap, address, count, x, y) {
            gl.viewport(0, 0, surface.width, surface.height);
            gl.bindBuffer(gl.ARRAY_BUFFER, points.buffer);
            if (count * 8 > room) {
                room = Math.max(count * 8, 2 * room, 65536);
                gl.bufferData(gl.ARRAY_BUFFER, room, gl.STREAM_DRAW);
            }
            gl.bufferSubData(gl.ARRAY_BUFFER, 0, heap, address, count * 8);
            gl.useProgram(points.program);
            gl.uniform2f(points.origin, x, y);
            gl.uniform2f(points.size, surface.width, surface.height);
            gl.bindVertexArray(points.layout);
            gl.drawArrays(gl.POINTS, 0, count);
            gl.bindVertexArray(null);
        },
        read() {
            const { width, height } = surface;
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
    const context = surface.getContext("2d", { alpha: false, desynchronized: true });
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
            context.fillRect(0, 0, surface.width, surface.height);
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
        read: () => context.getImageData(0, 0, surface.width, surface.height),
    };
}


// A frame of the engine on the canvas: where the canvas holds the bitmap's last frame at its place,
// only what changed since; anywhere else the whole bitmap.
function showPixels(address, width, height, x, y, points, count, whole, rects, rectCount, engineMs) {
    const began = performance.now();
    const heap = engine.HEAPU8;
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
    runStats.showMs += engineMs + performance.now() - began;
}

// A part of a bitmap of blocks, at a pixel size above 1: its rectangle at left, top of the bitmap
// put at x, y. The canvas then holds no bitmap the engine's points could go on; the bitmap, which
// holds every frame whole, puts the canvas back when it was lost.
function putPart(address, width, height, x, y, left, top, partWidth, partHeight) {
    onCanvas = null;
    blocksOnCanvas = { address, width, height, x, y };
    if (!drawing.lost())
        drawing.putPart(engine.HEAPU8, address, width, height, x, y, left, top, partWidth, partHeight);
}

function fillBlack(x, y, width, height) {
    if (!drawing.lost())
        drawing.fill(x, y, width, height);
}

function forgetPixels(address) {
    if (onCanvas && onCanvas.address === address)
        onCanvas = null;
    if (blocksOnCanvas && blocksOnCanvas.address === address)
        blocksOnCanvas = null;
    if (drawing.forget)
        drawing.forget(address);
}

// The flip: the engine waits for the browser's next animation frame, or less once its run is over,
// since a hidden page gets no animation frames. A test's step due at a flip (by the frames shown
// then) comes first.
let wakeFrame = null;
let flipStep = null;
function nextFrame() {
    const now = performance.now();
    runStats.frames++;
    runStats.workMs += now - frameResumed;
    if (flipStep && runStats.frames >= flipStep.at) {
        const { step } = flipStep;
        flipStep = null;
        return step().then(animationFrame);
    }
    return animationFrame();
}

function animationFrame() {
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
    if (wakeFrame && !engine._webKeepsRunning())
        wakeFrame();
}

function putStill(image) {
    const bytes = new Uint8Array(image.data.buffer, image.data.byteOffset, image.data.length);
    drawing.putWhole(bytes, 0, image.width, image.height, Math.trunc((surface.width - image.width) / 2),
        Math.trunc((surface.height - image.height) / 2));
    stillOnCanvas = image;
}

// A canvas of a new size holds nothing of the engine's.
function sizeSurface(width, height) {
    onCanvas = null;
    blocksOnCanvas = null;
    stillOnCanvas = null;
    surface.width = width;
    surface.height = height;
}

// What the page asks of the engine's side, the same on the page's thread and in a worker; what
// each gives back is a value a message can carry.
const screenCalls = {
    // Draws on the canvas given with the engine's module made for it, in 2D or with WebGL 2 as the
    // page asks (2D costs the least in the browsers measured); settings: [index, value] pairs and
    // the pixel size the engine takes where the page's storage is not at hand. Gives back how the
    // canvas is drawn.
    async start(target, wanted, made) {
        surface = target;
        drawing = wanted === "webgl2" ? webglDrawing() || twoDDrawing() : twoDDrawing() || webglDrawing();
        // A lost WebGL canvas holds nothing; once it is back, the next frame puts its bitmap whole,
        // and a bitmap of blocks or a still picture is put again.
        surface.addEventListener("webglcontextlost", (event) => {
            event.preventDefault();
            onCanvas = null;
        });
        surface.addEventListener("webglcontextrestored", () => {
            onCanvas = null;
            if (!drawing.restore())
                return;
            drawing.clear();
            if (blocksOnCanvas) {
                const { address, width, height, x, y } = blocksOnCanvas;
                drawing.putWhole(engine.HEAPU8, address, width, height, x, y);
            }
            if (stillOnCanvas)
                putStill(stillOnCanvas);
        });
        engine = made || await createTaluvex(screenHooks());
        return drawing.kind;
    },
    // One run on a canvas of that size, its settings first where they are given; settles when the
    // run has ended with the page's figures of it. A WebGL canvas lost after the run keeps nothing,
    // so the run's last picture is kept to be put again.
    async run({ width, height, ratio, start, fps, frames, settings, pixelSize }) {
        if (settings) {
            for (const [index, value] of settings)
                engine._webSetSetting(index, value);
            engine._webSetPixelSize(pixelSize);
        }
        sizeSurface(width, height);
        runStats.frames = 0;
        runStats.workMs = 0;
        runStats.showMs = 0;
        runBegan = frameResumed = performance.now();
        engineRun = engine.ccall("webRun", null, ["number", "number", "number", "number", "number", "number"],
            [width, height, ratio, start, fps, frames], { async: true });
        await engineRun;
        engineRun = null;
        runStats.wallMs = performance.now() - runBegan;
        runStats.runs++;
        if (drawing.kind === "webgl2" && !drawing.lost())
            stillOnCanvas = drawing.read();
        return { ...runStats };
    },
    async stop() {
        if (!engineRun)
            return;
        engine._webStop();
        wakeIfEnded();
        await engineRun;
    },
    // The saver's input: "key", "focus" or "pointer" at x, y in the canvas's device pixels.
    input(kind, x, y) {
        if (!engineRun)
            return;
        if (kind === "key")
            engine._webKeyDown();
        else if (kind === "focus")
            engine._webFocusLost();
        else
            engine._webPointerMotion(x, y);
        wakeIfEnded();
    },
    // A picture that stands still on a canvas of that size: centred on black, as the engine draws
    // its area on the screen.
    still(width, height, image) {
        sizeSurface(width, height);
        drawing.clear();
        if (image)
            putStill(image);
    },
    picture: () => drawing.read(),
    stats: () => ({ ...runStats }),
    // The WebGL canvas lost and given back, for the tests. In a run, between two frames at the first
    // flip with `at` frames shown, and settles at the flip after the first frame shown since; after
    // a run, settles once the canvas is back. Gives back the frames shown and the canvas's picture.
    loseAndRestore(at = 0) {
        const lose = surface.getContext("webgl2").getExtension("WEBGL_lose_context");
        const lostAndBack = () => new Promise((resolve) => {
            surface.addEventListener("webglcontextlost", () => setTimeout(() => lose.restoreContext(), 0), { once: true });
            surface.addEventListener("webglcontextrestored", resolve, { once: true });
            lose.loseContext();
        });
        const shown = () => ({ frames: runStats.frames, picture: drawing.read() });
        if (!engineRun)
            return lostAndBack().then(shown);
        return new Promise((resolve) => {
            flipStep = { at, step: () => lostAndBack().then(() => {
                flipStep = { at: 0, step: async () => resolve(shown()) };
            }) };
        });
    },
};

function screenHooks() {
    return {
        taluvexShowPixels: showPixels,
        taluvexForgetPixels: forgetPixels,
        taluvexPutPart: putPart,
        taluvexFillBlack: fillBlack,
        taluvexNextFrame: nextFrame,
        taluvexRunEnded: () => {},
    };
}

// In a worker: each message names a call and its arguments, and its answer carries the message's
// number. Nothing is sent at a frame: a message costs the page's thread more than a frame's work.
function serveInWorker() {
    self.onmessage = async ({ data }) => {
        const result = await screenCalls[data.call](...data.args);
        self.postMessage({ id: data.id, result });
    };
}

if (typeof WorkerGlobalScope !== "undefined" && self instanceof WorkerGlobalScope)
    serveInWorker();
