// What every browser test shares: a static server over the built page that logs each request, the
// system's Chromium driven by puppeteer-core, and checks that the page stayed clean.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const os = require("node:os");
const zlib = require("node:zlib");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");

const kChromium = process.env.TALUVEX_CHROMIUM || "/usr/bin/chromium";
const kTypes = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
    ".wasm": "application/wasm", ".png": "image/png" };

// Serves the page's folder under /page/ on 127.0.0.1; every request is noted.
function serve(folder) {
    const requests = [];
    const server = http.createServer((request, response) => {
        requests.push(request.url);
        const url = new URL(request.url, "http://127.0.0.1");
        const relative = decodeURIComponent(url.pathname).replace(/^\/page\//, "");
        const file = path.join(folder, relative === "" ? "index.html" : relative);
        if (!url.pathname.startsWith("/page/") || !file.startsWith(folder + path.sep) || !fs.existsSync(file)) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { "Content-Type": kTypes[path.extname(file)] || "application/octet-stream" });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
        resolve({ server, requests, base: `http://127.0.0.1:${server.address().port}/page/` });
    }));
}

// What the browser is told about WebGL. Without a GPU, Chromium's WebGL runs on SwiftShader, its
// processor-only renderer behind ANGLE, which it uses only when asked by name.
const kWebGL = { on: ["--enable-unsafe-swiftshader"], off: ["--disable-webgl"] };

// One browser and one server for a test file; problems collects what the page must never do. A page
// opened with { file: true } comes from its file: address instead of the server, one opened with
// { worker: false } as in a browser that cannot hand a canvas to a worker. The browser has WebGL
// unless it is opened with { webgl: false }.
async function open(folder, { webgl = true } = {}) {
    const site = await serve(path.resolve(folder));
    const fileAddress = pathToFileURL(path.join(path.resolve(folder), "index.html")).href;
    const browser = await puppeteer.launch({
        executablePath: kChromium,
        headless: true,
        args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
            "--disable-background-networking", "--disable-component-update", "--disable-default-apps",
            "--disable-sync", "--metrics-recording-only", "--no-default-browser-check",
            ...(webgl ? kWebGL.on : kWebGL.off)],
    });
    const problems = [];
    async function page(options = {}) {
        const tab = await browser.newPage();
        await tab.setViewport({ width: options.width || 640, height: options.height || 400,
            deviceScaleFactor: options.scale || 1 });
        tab.on("console", (message) => {
            if (message.type() === "error")
                problems.push(`console error: ${message.text()}`);
        });
        tab.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
        tab.on("requestfailed", (request) => problems.push(`failed request: ${request.url()}`));
        tab.on("request", (request) => {
            const url = request.url();
            // A blob: address of the page's origin (null from disk) is the page's own: its worker's
            // script, made from its own text.
            const own = url.startsWith(`blob:${new URL(site.base).origin}/`) || url.startsWith("blob:null/");
            if (!url.startsWith(site.base) && !url.startsWith("data:") && !own && url.replace(/\?.*$/, "") !== fileAddress)
                problems.push(`request outside the page's folder: ${url}`);
        });
        tab.on("response", (response) => {
            if (response.status() >= 400)
                problems.push(`HTTP ${response.status()}: ${response.url()}`);
        });
        if (options.storage) {
            // The stored values are in place before the page's first script runs.
            await tab.evaluateOnNewDocument((items) => {
                if (sessionStorage.getItem("taluvex-test-seeded"))
                    return;
                sessionStorage.setItem("taluvex-test-seeded", "1");
                localStorage.clear();
                for (const [name, value] of Object.entries(items))
                    localStorage.setItem(name, value);
            }, options.storage);
        }
        if (options.worker === false) {
            // A browser without OffscreenCanvas: the page draws on its own thread.
            await tab.evaluateOnNewDocument(() => {
                delete window.OffscreenCanvas;
            });
        }
        const address = options.file ? fileAddress : site.base;
        await tab.goto(address + (options.query ? `?${options.query}` : ""), { waitUntil: "load" });
        await tab.waitForFunction(() => document.body.dataset.runs !== undefined);
        return tab;
    }
    async function close() {
        await browser.close();
        site.server.close();
        assert.deepEqual(problems, [], "the page stayed clean");
        for (const url of site.requests)
            assert.ok(url.startsWith("/page/"), `request outside the page's folder: ${url}`);
    }
    return { page, close, problems, requests: site.requests, base: site.base, fileAddress, pid: browser.process().pid };
}

// Waits until the page has finished `runs` runs and is back in its own window, stopped or running
// in place as `state` says: leaving full screen is asynchronous, and until the window has its size
// again a click may land where a button was.
async function runsDone(tab, runs, state = "stopped") {
    const { width, height } = tab.viewport();
    await tab.waitForFunction((n, s, w, h) => Number(document.body.dataset.runs) >= n
        && document.body.dataset.state === s && !document.fullscreenElement
        && window.innerWidth === w && window.innerHeight === h, { timeout: 60000 }, runs, state, width, height);
}

// The pixel size a page shows at: a size 1..8 stored under PixelSize, else the display's scale
// rounded, halves up, at most 8. The last canvas read is drawn at it, and the renderer's screens
// are made at it unless a case names its own.
let lastPixelSize = 1;
async function pixelSizeOf(tab) {
    const stored = Number(await tab.evaluate(() => localStorage.getItem("PixelSize")));
    if (Number.isInteger(stored) && stored >= 1 && stored <= 8)
        return stored;
    return Math.min(8, Math.max(1, Math.floor(tab.viewport().deviceScaleFactor + 0.5)));
}

// The canvas's pixels as RGBA bytes, with its size and the pixel size it is drawn at, whether it is
// drawn in 2D or with WebGL: read where it is drawn, in the page's worker or on its thread, by the
// engine's side's call named: its picture, or a test's call that gives back the frames shown and
// the picture then.
async function canvasPixels(tab, call = "picture", ...args) {
    lastPixelSize = await pixelSizeOf(tab);
    const { width, height, data, frames } = await tab.evaluate(async (name, ...given) => {
        const answer = await engineSide[name](...given);
        const image = answer.picture || answer;
        let binary = "";
        const bytes = image.data;
        for (let i = 0; i < bytes.length; i += 0x8000)
            binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return { width: image.width, height: image.height, data: btoa(binary), frames: answer.frames };
    }, call, ...args);
    return { width, height, rgba: Buffer.from(data, "base64"), pixelSize: lastPixelSize, frames };
}

// What the page shows in device pixels, as RGBA bytes with its size: a screenshot, decoded here (the
// 8-bit RGB or RGBA PNG that Chromium writes, its rows filtered, not interlaced).
async function screenPixels(tab) {
    const png = Buffer.from(await tab.screenshot({ type: "png", encoding: "binary" }));
    const width = png.readUInt32BE(16);
    const height = png.readUInt32BE(20);
    const channels = { 2: 3, 6: 4 }[png[25]];
    assert.ok(png[24] === 8 && channels && png[28] === 0, "the screenshot is an 8-bit RGB or RGBA PNG");
    const parts = [];
    for (let at = 8; at < png.length;) {
        const length = png.readUInt32BE(at);
        if (png.toString("latin1", at + 4, at + 8) === "IDAT")
            parts.push(png.subarray(at + 8, at + 8 + length));
        at += length + 12;
    }
    const packed = zlib.inflateSync(Buffer.concat(parts));
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
        const filter = packed[y * (stride + 1)];
        const line = packed.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; x++) {
            const left = x >= channels ? rows[y * stride + x - channels] : 0;
            const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
            const corner = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
            const guess = left + up - corner;
            const near = Math.abs(guess - left) <= Math.abs(guess - up) && Math.abs(guess - left) <= Math.abs(guess - corner)
                ? left : (Math.abs(guess - up) <= Math.abs(guess - corner) ? up : corner);
            const base = [0, left, up, (left + up) >> 1, near][filter];
            rows[y * stride + x] = (line[x] + base) & 0xFF;
        }
    }
    const rgba = Buffer.alloc(width * height * 4);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += channels) {
        rgba[i] = rows[j];
        rgba[i + 1] = rows[j + 1];
        rgba[i + 2] = rows[j + 2];
        rgba[i + 3] = 255;
    }
    return { width, height, rgba };
}

// A corner of a larger picture, as RGBA bytes.
function corner(picture, width, height) {
    const rgba = Buffer.alloc(width * height * 4);
    for (let y = 0; y < height; y++)
        picture.rgba.copy(rgba, y * width * 4, y * picture.width * 4, (y * picture.width + width) * 4);
    return { width, height, rgba };
}

// The renderer's frame of the drawing area, in raw pixels (0x00RRGGBB little-endian words) and as
// PNG for its size.
function rendererFrame(renderer, c, screenWidth, screenHeight, format, more = []) {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), "taluvex-frame-"));
    const sets = Object.entries(c.settings).flatMap(([name, value]) => ["--set", `${name}=${value}`]);
    execFileSync(renderer, ["animate", "--screen", `${screenWidth}x${screenHeight}`, "--frames", String(c.frames),
        "--start-time", String(c.start), "--fps", String(c.fps), "--frame-list", String(c.frames - 1),
        "--format", format, ...more, ...sets, "--out", out], { stdio: ["ignore", "ignore", "inherit"] });
    const bytes = fs.readFileSync(path.join(out, `frame-${String(c.frames - 1).padStart(6, "0")}.${format}`));
    fs.rmSync(out, { recursive: true, force: true });
    return bytes;
}

// The screen the renderer's frame N-1 makes: black, with the drawing area centred on it; at a pixel
// size above 1 (the case's, else the last canvas's) the renderer's own whole screen of blocks.
function rendererScreen(renderer, c, width, height) {
    const pixelSize = c.pixelSize || lastPixelSize;
    if (pixelSize > 1) {
        const raw = rendererFrame(renderer, c, width, height, "raw", ["--pixel-size", String(pixelSize), "--whole-screen"]);
        assert.equal(raw.length, width * height * 4, "the renderer's whole screen has the canvas's size");
        const rgba = Buffer.alloc(width * height * 4);
        for (let i = 0; i < rgba.length; i += 4) {
            rgba[i] = raw[i + 2];
            rgba[i + 1] = raw[i + 1];
            rgba[i + 2] = raw[i];
            rgba[i + 3] = 255;
        }
        return rgba;
    }
    const raw = rendererFrame(renderer, c, width, height, "raw");
    const png = rendererFrame(renderer, c, width, height, "png");
    const areaWidth = png.readUInt32BE(16);
    const areaHeight = png.readUInt32BE(20);
    assert.equal(raw.length, areaWidth * areaHeight * 4, "the raw frame fills the drawing area");
    const left = Math.trunc((width - areaWidth) / 2);
    const top = Math.trunc((height - areaHeight) / 2);
    const rgba = Buffer.alloc(width * height * 4);
    for (let i = 3; i < rgba.length; i += 4)
        rgba[i] = 255;
    for (let y = 0; y < areaHeight; y++) {
        for (let x = 0; x < areaWidth; x++) {
            const from = (y * areaWidth + x) * 4;
            const to = ((top + y) * width + left + x) * 4;
            rgba[to] = raw[from + 2];
            rgba[to + 1] = raw[from + 1];
            rgba[to + 2] = raw[from];
        }
    }
    return rgba;
}

// Fails at the first pixel where the canvas differs from the expected screen; returns how many
// pixels are lit, so that a test can tell a figure from an empty screen.
function samePixels(shown, expected, what = "") {
    assert.equal(shown.rgba.length, expected.length, `${what} the canvas has the renderer's size`);
    let lit = 0;
    for (let i = 0; i < expected.length; i += 4) {
        if (shown.rgba.readUInt32LE(i) !== expected.readUInt32LE(i)) {
            const pixel = i / 4;
            assert.fail(`${what} pixel ${pixel % shown.width},${Math.floor(pixel / shown.width)} is `
                + `${[...shown.rgba.subarray(i, i + 4)]}, the renderer drew ${[...expected.subarray(i, i + 4)]}`);
        }
        if (expected[i] || expected[i + 1] || expected[i + 2])
            lit++;
    }
    return lit;
}

// Runs a test body with the page's folder from the command line, failing the process on any error.
function main(body) {
    const folder = process.argv[2];
    if (!folder) {
        console.error("usage: node <test>.js PAGE_DIR [more arguments]");
        process.exit(2);
    }
    body(folder, process.argv.slice(3)).then(() => {
        console.log("ok");
    }, (error) => {
        console.error(error && error.stack ? error.stack : String(error));
        process.exit(1);
    });
}

module.exports = { open, runsDone, canvasPixels, screenPixels, corner, rendererScreen, samePixels, main };
