// Saver mode: the button takes the screen and hides the pointer; each input that ends the saver on
// the other builds ends it here, and what they let pass (small moves, clicks, the wheel) does not. A
// new size of the screen while it runs gives it a canvas of that size, full screen still. A page hidden
// while the saver is still taking the screen does not start its run: it is back in place, full screen left.
"use strict";

const assert = require("node:assert/strict");
const { open, main } = require("./lib.js");

// A pointer step of the table, relative to where the pointer was.
const kCases = [
    { what: "a key press", ends: true, act: (tab) => tab.keyboard.press("KeyA") },
    { what: "Escape", ends: true, act: (tab) => tab.keyboard.press("Escape") },
    { what: "a move of 3 pixels to the right", ends: true, moves: [[3, 0]] },
    { what: "a move of 3 pixels up", ends: true, moves: [[0, -3]] },
    { what: "moves of 2 pixels, then one of 3 to the left", ends: true, moves: [[2, 2], [-2, 2], [2, -2], [-3, 0]] },
    { what: "moves of 2 pixels on both axes", ends: false, moves: [[2, 2], [2, 2], [-2, -2], [2, -2], [0, 2]] },
    { what: "a drift of 2 pixels a step across 40 pixels", ends: false,
        moves: Array.from({ length: 20 }, () => [2, 0]) },
    { what: "a click without motion", ends: false, act: async (tab) => { await tab.mouse.down(); await tab.mouse.up(); } },
    { what: "the wheel", ends: false, act: (tab) => tab.mouse.wheel({ deltaY: 100 }) },
    { what: "losing the focus to another tab", ends: true, act: async (tab, browser) => {
        const other = await browser.page({});
        await other.bringToFront();
    } },
];

const state = (tab) => tab.evaluate(async () => ({
    mode: document.body.dataset.state,
    runs: Number(document.body.dataset.runs),
    frames: (await engineSide.stats()).frames,
    fullScreen: document.fullscreenElement !== null,
    cursor: getComputedStyle(document.getElementById("stage")).cursor,
}));

main(async (folder) => {
    const browser = await open(folder);
    for (const c of kCases) {
        console.log(`case: ${c.what}`);
        const tab = await browser.page({ width: 800, height: 500 });
        await tab.click("#saver");
        await tab.waitForFunction(async () => document.body.dataset.state === "saver" && (await engineSide.stats()).frames > 3);
        const before = await state(tab);
        assert.ok(before.fullScreen, `${c.what}: the saver runs full screen`);
        assert.equal(before.cursor, "none", `${c.what}: the pointer is hidden`);
        // The first notification only records where the pointer is.
        let x = 400;
        let y = 250;
        await tab.mouse.move(x, y);
        for (const [dx, dy] of c.moves || []) {
            x += dx;
            y += dy;
            await tab.mouse.move(x, y);
        }
        if (c.act)
            await c.act(tab, browser);
        if (c.ends) {
            // The page ran in place before the saver, so it runs in place again once it is seen.
            await tab.bringToFront();
            await tab.waitForFunction((runs) => document.body.dataset.state === "inplace"
                && Number(document.body.dataset.runs) > runs, { timeout: 10000 }, before.runs);
            const after = await state(tab);
            assert.ok(!after.fullScreen, `${c.what}: the full screen is given back`);
            assert.notEqual(after.cursor, "none", `${c.what}: the pointer shows again`);
        } else {
            const frames = before.frames;
            await tab.waitForFunction(async (n) => (await engineSide.stats()).frames > n + 10, { timeout: 10000 }, frames);
            const after = await state(tab);
            assert.equal(after.mode, "saver", `${c.what}: the saver goes on`);
            assert.equal(after.runs, before.runs, `${c.what}: no run has ended`);
        }
        await tab.close();
    }

    {
        console.log("case: the page hidden while the saver takes the screen");
        const tab = await browser.page({ width: 800, height: 500 });
        await tab.waitForFunction(() => document.body.dataset.state === "inplace");
        const runs = await tab.evaluate(() => Number(document.body.dataset.runs || 0));
        // The page is told it is hidden as soon as the stage becomes the saver's, before the saver's run.
        await tab.evaluate(() => {
            const stage = document.getElementById("stage");
            const watch = new MutationObserver(() => {
                if (!stage.classList.contains("saver"))
                    return;
                watch.disconnect();
                window.saverWasRunning = document.body.dataset.state === "saver";
                Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
                document.dispatchEvent(new Event("visibilitychange"));
                delete document.visibilityState;
            });
            watch.observe(stage, { attributes: true, attributeFilter: ["class"] });
            document.getElementById("saver").click();
        });
        await tab.waitForFunction((n) => document.body.dataset.state === "inplace"
            && Number(document.body.dataset.runs) > n && !document.getElementById("stage").classList.contains("saver"),
        { timeout: 10000 }, runs).catch(async () => {
            assert.fail(`hidden while it took the screen, the saver ran: ${JSON.stringify(await state(tab))}`);
        });
        assert.equal(await tab.evaluate(() => window.saverWasRunning), false, "the page was hidden before the saver ran");
        const after = await state(tab);
        assert.ok(!after.fullScreen, "hidden while it took the screen: the full screen is given back");
        assert.notEqual(after.cursor, "none", "hidden while it took the screen: the pointer shows");
        await tab.close();
    }

    const tab = await browser.page({ width: 800, height: 600 });
    await tab.click("#saver");
    await tab.waitForFunction(async () => document.body.dataset.state === "saver" && (await engineSide.stats()).frames > 3);
    await tab.setViewport({ width: 600, height: 800 });
    await tab.waitForFunction(() => {
        const screen = document.getElementById("screen");
        return screen.width === 600 && screen.height === 800;
    }, { timeout: 10000 });
    await tab.waitForFunction(async (n) => (await engineSide.stats()).frames > n, { timeout: 10000 }, 3);
    const after = await state(tab);
    assert.equal(after.mode, "saver", "a new size: the saver goes on");
    assert.ok(after.fullScreen, "a new size: the saver stays full screen");
    const box = await tab.evaluate(() => {
        const { left, top, width, height } = document.getElementById("screen").getBoundingClientRect();
        return { left, top, width, height };
    });
    assert.deepEqual(box, { left: 0, top: 0, width: 600, height: 800 }, "a new size: the canvas covers the screen");
    await tab.close();
    await browser.close();
});
