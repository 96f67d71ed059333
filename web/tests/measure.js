// Frames per second and time per frame of the page in this Chromium, at the canvas sizes given:
// node measure.js PAGE_DIR [WxH ...]. The time per frame is the engine's own work between two
// flips; frames per second also counts the waits for the browser's animation frames.
"use strict";

const { open, main } = require("./lib.js");

main(async (folder, sizes) => {
    const browser = await open(folder);
    for (const size of sizes.length ? sizes : ["1920x1080", "3840x2160"]) {
        const [width, height] = size.split("x").map(Number);
        // The panel is hidden so that the stage, and with it the canvas, is the whole viewport; the
        // new size starts the run again, and that run is measured.
        const tab = await browser.page({ width, height, query: "start=1700000000&fps=30&frames=300" });
        await tab.addStyleTag({ content: "#panel { display: none; }" });
        await tab.waitForFunction((w, h) => document.body.dataset.state === "stopped" && document.body.dataset.runs === "2"
            && document.getElementById("screen").width === w && document.getElementById("screen").height === h,
        { timeout: 600000 }, width, height);
        const stats = await tab.evaluate(() => ({ ...taluvexStats,
            canvas: `${document.getElementById("screen").width}x${document.getElementById("screen").height}` }));
        console.log(`${stats.canvas}: ${stats.frames} frames, ${(stats.frames / stats.wallMs * 1000).toFixed(1)} fps, `
            + `${(stats.workMs / stats.frames).toFixed(2)} ms of work a frame`);
        await tab.close();
    }
    await browser.close();
});
