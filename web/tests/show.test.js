// Each way the page draws its canvas (2D, and WebGL 2 on the browser's processor-only renderer), in
// its worker and on its own thread where a browser cannot hand a canvas to a worker, shows every
// change: after runs that clear and light pixels frame after frame, show identical frames,
// change the figure and its colours and fill the canvas to its edges, the canvas equals the
// renderer's last frame pixel for pixel. A WebGL canvas lost and given back between two frames of a
// run shows the next frame whole, and after its run has ended the last picture again, at each pixel
// size.
"use strict";

const assert = require("node:assert/strict");
const { open, runsDone, canvasPixels, rendererScreen, samePixels, main } = require("./lib.js");

const kKinds = ["2d", "webgl2"];
const kThreads = ["worker", "page"];
const kCases = [
    { what: "the first frame after the whole one", width: 640, height: 400, start: 1700000000, fps: 30, frames: 2,
        storage: {} },
    { what: "a frame identical to the one before", width: 640, height: 400, start: 1700000000, fps: 30, frames: 3,
        storage: {} },
    { what: "new figures and colours at a high quality", width: 520, height: 380, start: 1234567, fps: 7, frames: 45,
        storage: { onColor: "1", LifeTimeOneFig: "0", CountStepMorphing: "3", Quality: "300" } },
    { what: "the whole canvas, its edges in part squares", width: 333, height: 277, start: 99, fps: 5, frames: 30,
        storage: { Zoom: "100", on3D: "0", CountStepMorphing: "1" } },
    { what: "more points than the lists hold", width: 400, height: 300, start: 5000, fps: 10, frames: 4,
        storage: { Quality: "1500", LifeTimeOneFig: "0", CountStepMorphing: "0" } },
    { what: "a long run of the default morph", width: 700, height: 500, start: 1700000000, fps: 60, frames: 150,
        storage: {} },
];

const query = (c, kind) => `start=${c.start}&fps=${c.fps}&frames=${c.frames}&canvas=${kind}`;

async function expectRenderer(tab, renderer, c, what) {
    const shown = await canvasPixels(tab);
    const expected = rendererScreen(renderer, { ...c, settings: c.storage }, shown.width, shown.height);
    assert.ok(samePixels(shown, expected, what) > 100, `${what}: the frame shows a figure`);
}

main(async (folder, [renderer]) => {
    assert.ok(renderer, "the renderer's path follows the page's folder");
    const browser = await open(folder);
    for (const thread of kThreads) {
        const worker = thread === "worker";
        const drawn = async (tab, kind, what) => assert.deepEqual(
            await tab.evaluate(() => [document.body.dataset.canvas, document.body.dataset.thread]), [kind, thread],
            `${what}: drawn as asked`);
        for (const kind of kKinds) {
            for (const c of kCases) {
                const what = `${kind} on the ${thread}'s thread, ${c.what}`;
                const tab = await browser.page({ width: c.width, height: c.height, storage: c.storage,
                    query: query(c, kind), worker });
                await runsDone(tab, 1);
                await drawn(tab, kind, what);
                await expectRenderer(tab, renderer, c, what);
                await tab.close();
            }
        }

        // The WebGL canvas lost and given back between two frames of a run: the next frame puts the
        // whole bitmap, not just what changed since the frame before the loss, which the canvas lost.
        // A frame of a new picture puts every pixel it lights anyway, so the loss comes before one
        // that shows the same picture again (the engine shows each twice), which changes nothing.
        // Lost and given back after the run, the canvas shows the last picture again. At each pixel
        // size.
        for (const size of ["1", "2", "3"]) {
            const settings = { onColor: "1" };
            const c = { start: 1700000000, fps: 30, frames: 40, settings, storage: { ...settings, PixelSize: size } };
            const at = 30;
            const what = `webgl2 on the ${thread}'s thread at pixel size ${size}, the canvas lost and given back at flip ${at}`;
            const tab = await browser.page({ width: 640, height: 400, storage: c.storage, query: query(c, "webgl2"), worker });
            await drawn(tab, "webgl2", what);
            await tab.waitForFunction(async () => (await engineSide.stats()).frames > 0);
            const first = await canvasPixels(tab, "loseAndRestore", at);
            assert.equal(first.frames, at + 1, `${what}: read at the flip after the first frame since`);
            // The canvas at a flip shows the last of the renderer's frames two fewer: the run's first
            // two flips show the cleared screen.
            const shownAt = (flips) => rendererScreen(renderer, { ...c, frames: flips - 2 }, first.width, first.height);
            const expected = shownAt(first.frames);
            assert.ok(expected.equals(shownAt(at)), `${what}: the first frame after shows the same picture again`);
            assert.ok(samePixels(first, expected, `${what}, the first frame after:`) > 100, `${what}: a figure`);
            await runsDone(tab, 1);
            const last = await canvasPixels(tab);
            samePixels(last, rendererScreen(renderer, c, last.width, last.height), `${what}, the run's last frame:`);
            const back = await canvasPixels(tab, "loseAndRestore");
            assert.ok(samePixels(back, last.rgba, `${what}, after the run:`) > 100, `${what}, after the run: a figure`);
            await tab.close();
        }
    }
    await browser.close();
});
