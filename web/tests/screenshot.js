// Takes the README's picture of the page: node screenshot.js PAGE_DIR OUT.png
"use strict";

const { open, main } = require("./lib.js");

main(async (folder, [out]) => {
    if (!out)
        throw new Error("usage: node screenshot.js PAGE_DIR OUT.png");
    const browser = await open(folder);
    const tab = await browser.page({ width: 1280, height: 720, storage: { onColor: "1", Quality: "120" },
        query: "start=1700000000&fps=30&frames=90" });
    await tab.waitForFunction(() => document.body.dataset.state === "stopped", { timeout: 60000 });
    await tab.screenshot({ path: out });
    await browser.close();
});
