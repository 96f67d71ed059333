// The canvas after the last frame of a simulated run equals the headless renderer's last frame of
// the same run, pixel for pixel, the black border included: the same settings, the same screen.
"use strict";

const assert = require("node:assert/strict");
const { open, runsDone, canvasPixels, rendererScreen, samePixels, main } = require("./lib.js");

const kCases = [
    { what: "defaults", width: 640, height: 400, scale: 1, start: 1700000000, fps: 30, frames: 12, storage: {} },
    { what: "colours and figure changes on a display scaled 2x", width: 420, height: 300, scale: 2,
        start: 1234567, fps: 7, frames: 40,
        storage: { onColor: "1", LifeTimeOneFig: "0", CountStepMorphing: "3", Zoom: "50", Quality: "20" } },
    { what: "values out of their ranges", width: 500, height: 360, scale: 1, start: 99, fps: 5, frames: 25,
        storage: { Zoom: "150", CountNotReplay: "40", Brightness: "999", on3D: "0", LifeTimeOneFig: "-3",
            CountStepMorphing: "1" } },
];

main(async (folder, [renderer]) => {
    assert.ok(renderer, "the renderer's path follows the page's folder");
    const browser = await open(folder);
    for (const c of kCases) {
        const tab = await browser.page({ width: c.width, height: c.height, scale: c.scale, storage: c.storage,
            query: `start=${c.start}&fps=${c.fps}&frames=${c.frames}` });
        await runsDone(tab, 1);
        const shown = await canvasPixels(tab);
        const stageWidth = await tab.evaluate(() => document.getElementById("stage").clientWidth);
        assert.equal(shown.width, stageWidth * c.scale, `${c.what}: the canvas is in device pixels`);
        const expected = rendererScreen(renderer, { ...c, settings: c.storage }, shown.width, shown.height);
        assert.ok(samePixels(shown, expected, c.what) > 100, `${c.what}: the frame shows a figure`);
        await tab.close();
    }
    await browser.close();
});
