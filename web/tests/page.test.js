// The page is one self-contained file: served or opened from disk it loads nothing but itself,
// names no address elsewhere, and logs no error while it runs in place, as the saver, and in place
// again; from disk it draws the renderer's frames and keeps its settings as it does when served.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { open, runsDone, canvasPixels, rendererScreen, samePixels, main } = require("./lib.js");

// Runs in place, as the saver, in place again, and stops.
async function useOnce(tab) {
    await tab.waitForFunction(async () => (await engineSide.stats()).frames > 10);
    await tab.click("#saver");
    await tab.waitForFunction(async () => document.body.dataset.state === "saver" && (await engineSide.stats()).frames > 10);
    await tab.keyboard.press("Space");
    await runsDone(tab, 2, "inplace");
    await tab.click("#stop");
    await runsDone(tab, 3);
    await tab.click("#inplace");
    await tab.waitForFunction(async () => document.body.dataset.state === "inplace" && (await engineSide.stats()).frames > 10);
    await tab.click("#stop");
    await runsDone(tab, 4);
}

main(async (folder, [renderer]) => {
    assert.deepEqual(fs.readdirSync(folder), ["index.html"], "the page is one file");
    const markup = fs.readFileSync(path.join(folder, "index.html"), "utf8");
    assert.doesNotMatch(markup, /\b(https?|wss?|ftp):\/\//, "the page names no address elsewhere");
    assert.doesNotMatch(markup, /\b(src|href)="(?!data:)/, "the page links no file");

    const browser = await open(folder);
    const served = await browser.page({ width: 900, height: 600, scale: 1.5, storage: { onColor: "1" } });
    await useOnce(served);
    await served.close();
    assert.deepEqual([...new Set(browser.requests)], ["/page/"], "served, the page asked for itself only");

    // From disk: the same use, then a frame of a simulated run, a setting changed and read back on
    // the next visit.
    const simulation = { start: 1700000000, fps: 30, frames: 10 };
    const query = `start=${simulation.start}&fps=${simulation.fps}&frames=${simulation.frames}`;
    let tab = await browser.page({ file: true, width: 900, height: 600, scale: 1.5, storage: { onColor: "1" } });
    await useOnce(tab);
    await tab.close();
    tab = await browser.page({ file: true, width: 700, height: 500, storage: { Zoom: "60" }, query });
    await runsDone(tab, 1);
    assert.ok(tab.url().startsWith("file:"), "the page came from its file: address");
    let shown = await canvasPixels(tab);
    assert.ok(samePixels(shown, rendererScreen(renderer, { ...simulation, settings: { Zoom: "60" } }, shown.width,
        shown.height), "from disk") > 100, "from disk, a figure shows");
    await tab.click('[data-setting="onColor"] input');
    assert.equal(await tab.evaluate(() => localStorage.getItem("onColor")), "1", "from disk, the click stores the setting");
    // Now and then Chromium's navigation from a file: address loses the tab's last storage writes in
    // flight (the page wrote them: the tab read them back above), so a visit that finds them gone
    // stores them again and comes back.
    for (let visit = 1; ; visit++) {
        await tab.goto(browser.fileAddress + `?${query}`, { waitUntil: "load" });
        await runsDone(tab, 1);
        if (await tab.evaluate(() => localStorage.getItem("onColor") === "1" && localStorage.getItem("Zoom") === "60"))
            break;
        assert.ok(visit < 5, "from disk, the next visit reads the setting the click stored");
        await tab.evaluate(() => localStorage.setItem("Zoom", "60"));
        if (!await tab.$eval('[data-setting="onColor"] input', (box) => box.checked))
            await tab.click('[data-setting="onColor"] input');
    }
    shown = await canvasPixels(tab);
    const settings = { Zoom: "60", onColor: "1" };
    assert.ok(samePixels(shown, rendererScreen(renderer, { ...simulation, settings }, shown.width, shown.height),
        "from disk, the next visit") > 100, "from disk, the next visit shows a figure");
    await tab.close();
    assert.deepEqual([...new Set(browser.requests)], ["/page/"], "from disk, nothing was asked of the server");
    await browser.close(); // fails on any console error, page error or request other than the page itself
});
