// The pixel size on the page: automatic follows devicePixelRatio rounded (1.5 gives 2), a stored
// size or the panel's choice overrides it, and the canvas then holds the renderer's frame of the
// screen the size makes of it, each pixel an N x N block from half the remainder, black elsewhere,
// read back against the renderer's frame of the smaller screen and against its whole screen.
"use strict";

const assert = require("node:assert/strict");
const { open, runsDone, canvasPixels, rendererScreen, samePixels, main } = require("./lib.js");

const kSimulation = { start: 1700000000, fps: 20, frames: 15 };
const kQuery = `start=${kSimulation.start}&fps=${kSimulation.fps}&frames=${kSimulation.frames}`;
const kSettings = { onColor: "1", LifeTimeOneFig: "2", CountStepMorphing: "4", Zoom: "70" };

// Viewport, scale, what is stored, and the size that must show.
const kCases = [
    { what: "scale 1", width: 501, height: 361, scale: 1, stored: {}, size: 1 },
    { what: "scale 2", width: 401, height: 301, scale: 2, stored: {}, size: 2 },
    { what: "scale 3", width: 301, height: 229, scale: 3, stored: {}, size: 3 },
    { what: "scale 1.5", width: 401, height: 301, scale: 1.5, stored: {}, size: 2 },
    { what: "scale 1.25", width: 401, height: 301, scale: 1.25, stored: {}, size: 1 },
    { what: "a stored 3 at scale 1", width: 501, height: 361, scale: 1, stored: { PixelSize: "3" }, size: 3 },
    { what: "a stored 1 at scale 2", width: 401, height: 301, scale: 2, stored: { PixelSize: "1" }, size: 1 },
    { what: "a stored 9 at scale 2", width: 401, height: 301, scale: 2, stored: { PixelSize: "9" }, size: 2 },
];

// The canvas as blocks of the renderer's frame of the smaller screen: every pixel checked.
function expectBlocks(shown, renderer, settings, size, what) {
    const frameWidth = Math.floor(shown.width / size), frameHeight = Math.floor(shown.height / size);
    const left = Math.floor((shown.width - frameWidth * size) / 2), top = Math.floor((shown.height - frameHeight * size) / 2);
    const small = rendererScreen(renderer, { ...kSimulation, settings, pixelSize: 1 }, frameWidth, frameHeight);
    const expected = Buffer.alloc(shown.width * shown.height * 4);
    for (let i = 3; i < expected.length; i += 4)
        expected[i] = 255;
    for (let y = 0; y < frameHeight * size; y++) {
        for (let x = 0; x < frameWidth * size; x++) {
            const from = (Math.floor(y / size) * frameWidth + Math.floor(x / size)) * 4;
            small.copy(expected, ((top + y) * shown.width + left + x) * 4, from, from + 4);
        }
    }
    return samePixels(shown, expected, `${what}, as blocks:`);
}

main(async (folder, [renderer]) => {
    assert.ok(renderer, "the renderer's path follows the page's folder");
    const browser = await open(folder);
    for (const c of kCases) {
        const tab = await browser.page({ width: c.width, height: c.height, scale: c.scale,
            storage: { ...kSettings, ...c.stored }, query: kQuery });
        await runsDone(tab, 1);
        assert.equal(await tab.evaluate(() => document.getElementById("screen").dataset.pixelSize), String(c.size),
            `${c.what}: the run's pixel size`);
        const shown = await canvasPixels(tab);
        assert.ok(expectBlocks(shown, renderer, kSettings, c.size, c.what) > 100, `${c.what}: a figure shows`);
        samePixels(shown, rendererScreen(renderer, { ...kSimulation, settings: kSettings, pixelSize: c.size },
            shown.width, shown.height), `${c.what}, the renderer's whole screen:`);
        await tab.close();
    }

    // The panel's choice: stored at once, and the next run in place uses it.
    const tab = await browser.page({ width: 501, height: 361, scale: 2, storage: kSettings, query: kQuery });
    await runsDone(tab, 1);
    const radios = await tab.evaluate(() => [...document.querySelectorAll('[data-setting="PixelSize"] input')]
        .map((input) => [input.value, input.checked, input.getAttribute("aria-label")]));
    assert.equal(radios.length, 9, "automatic and the sizes 1 to 8");
    assert.deepEqual(radios[0].slice(0, 2), ["0", true], "automatic is chosen with nothing stored");
    assert.match(radios[3][2], /^Размер пикселя: 3 \/ Pixel size: 3$/, "each choice is named in both languages");
    await tab.click('[data-setting="PixelSize"] input[value="3"]');
    assert.equal(await tab.evaluate(() => localStorage.getItem("PixelSize")), "3", "the choice is stored");
    await tab.click("#inplace");
    await runsDone(tab, 2);
    const shown = await canvasPixels(tab);
    assert.ok(expectBlocks(shown, renderer, kSettings, 3, "the panel's 3 at scale 2") > 100, "a figure shows");
    await tab.click('[data-setting="PixelSize"] input[value="0"]');
    assert.equal(await tab.evaluate(() => localStorage.getItem("PixelSize")), "0", "automatic is stored as 0");
    await tab.close();
    await browser.close();
});
