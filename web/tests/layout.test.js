// The page at the sizes people use: phones, tablets and desktops, upright and wide, at whole and
// fractional scales. The stage keeps the width of a narrow or upright window with the panel below
// it, and has the panel beside it otherwise; the canvas is the stage's size in device pixels and
// holds the renderer's frame at that size. At scale 1 a screenshot shows it pixel for pixel too
// (Chromium's emulated scales lay the page out in CSS pixels and scale the result, so there a
// screenshot is resampled). After full screen the in-place view comes back at the stage's size: its picture as it was
// when it stood still, the run again when it ran.
"use strict";

const assert = require("node:assert/strict");
const { open, runsDone, canvasPixels, screenPixels, corner, rendererScreen, samePixels, main } = require("./lib.js");

const kShort = { start: 1700000000, fps: 30, frames: 8 };
const kCases = [
    { what: "phone upright", width: 390, height: 844, scale: 2.625, below: true },
    { what: "phone wide", width: 844, height: 390, scale: 2.625, below: false },
    { what: "small phone upright", width: 320, height: 568, scale: 2, below: true },
    { what: "tablet upright", width: 768, height: 1024, scale: 1.5, below: true },
    { what: "tablet wide", width: 1024, height: 768, scale: 1.25, below: false },
    { what: "desktop", width: 1280, height: 720, scale: 1.25, below: false },
    { what: "desktop scaled 2x", width: 1280, height: 800, scale: 2, below: false },
    { what: "narrow desktop window", width: 500, height: 420, scale: 1, below: true },
    { what: "desktop at scale 1", width: 1024, height: 640, scale: 1, below: false },
];

// The canvas's size is the one it is drawn at, read where it is drawn.
const layout = (tab) => tab.evaluate(async () => {
    const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
    const { width, height } = await engineSide.picture();
    return { stage: box("stage"), panel: box("panel"), window: [innerWidth, innerHeight], canvas: [width, height] };
});

// The canvas holds the renderer's frame at its size; at scale 1 the page shows it pixel for pixel in
// its top left corner, where the stage is.
async function expectFrame(tab, renderer, simulation, c, what) {
    const shown = await canvasPixels(tab);
    const expected = rendererScreen(renderer, { ...simulation, settings: {} }, shown.width, shown.height);
    assert.ok(samePixels(shown, expected, `${what}, the canvas:`) > 100, `${what}: a figure shows`);
    if (c.scale === 1) {
        // The browser shows a canvas drawn in a worker at one of its next frames.
        let screen = await screenPixels(tab);
        for (let tries = 1; tries < 50 && !corner(screen, shown.width, shown.height).rgba.equals(expected); tries++)
            screen = await screenPixels(tab);
        samePixels(corner(screen, shown.width, shown.height), expected, `${what}, on the screen:`);
    }
    return shown;
}

async function expectLayout(tab, c) {
    const { stage, panel, window: [width, height], canvas } = await layout(tab);
    if (c.below) {
        assert.equal(stage.width, width, `${c.what}: the stage keeps the window's width`);
        assert.ok(panel.top >= stage.bottom - 0.01 && panel.width === width, `${c.what}: the panel is below the stage`);
        assert.ok(stage.height >= height / 2, `${c.what}: the stage has at least half the window's height`);
    } else {
        assert.equal(stage.height, height, `${c.what}: the stage keeps the window's height`);
        assert.ok(panel.left >= stage.right - 0.01, `${c.what}: the panel is beside the stage`);
        assert.ok(stage.width >= width / 2, `${c.what}: the stage has at least half the window's width`);
    }
    assert.ok(panel.bottom <= height + 0.01 && panel.right <= width + 0.01, `${c.what}: the panel is within the window`);
    for (const [side, css, device] of [["width", stage.width, canvas[0]], ["height", stage.height, canvas[1]]]) {
        const gap = css * c.scale - device;
        assert.ok(gap > -0.05 && gap < 1, `${c.what}: the canvas's ${side} of ${device} fills the stage's ${css * c.scale} device pixels`);
    }
}

const query = (s) => `start=${s.start}&fps=${s.fps}&frames=${s.frames}`;

main(async (folder, [renderer]) => {
    assert.ok(renderer, "the renderer's path follows the page's folder");
    const browser = await open(folder);
    for (const c of kCases) {
        console.log(`case: ${c.what}, ${c.width}x${c.height} at ${c.scale}`);
        const tab = await browser.page({ width: c.width, height: c.height, scale: c.scale, storage: {}, query: query(kShort) });
        await runsDone(tab, 1);
        await expectLayout(tab, c);
        const before = await expectFrame(tab, renderer, kShort, c, c.what);

        // Full screen from a still view, ended by a key: the same picture comes back.
        await tab.click("#saver");
        await tab.waitForFunction(async () => document.body.dataset.state === "saver" && (await engineSide.stats()).frames > 2);
        const { canvas: full } = await layout(tab);
        assert.notDeepEqual(full, [before.width, before.height], `${c.what}: the saver has a canvas of its own size`);
        await tab.keyboard.press("KeyA");
        await runsDone(tab, 2);
        await expectLayout(tab, c);
        const after = await canvasPixels(tab);
        assert.ok(after.rgba.equals(before.rgba), `${c.what}: the still picture is back as it was`);
        await tab.close();
    }

    // Full screen from a running view: the run in place starts again at the stage's size, and ends
    // on the renderer's frame there.
    const long = { start: 1234567, fps: 20, frames: 90 };
    for (const c of [kCases[0], kCases[6]]) {
        const what = `${c.what}, full screen from a running view`;
        const tab = await browser.page({ width: c.width, height: c.height, scale: c.scale, storage: {}, query: query(long) });
        await tab.waitForFunction(async () => document.body.dataset.state === "inplace" && (await engineSide.stats()).frames > 5);
        await tab.click("#saver");
        await tab.waitForFunction(async () => document.body.dataset.state === "saver" && (await engineSide.stats()).frames > 2);
        await tab.keyboard.press("Escape");
        await runsDone(tab, 2, "inplace");
        await runsDone(tab, 3);
        await expectLayout(tab, c);
        await expectFrame(tab, renderer, long, c, what);
        await tab.close();
    }
    await browser.close();
});
