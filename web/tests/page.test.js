// The page is self-contained: it loads only the files of its own folder, names no address
// elsewhere, and logs no error while it runs in place, as the saver, and in place again.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { open, runsDone, main } = require("./lib.js");

main(async (folder) => {
    const files = fs.readdirSync(folder).sort();
    assert.deepEqual(files, ["index.html", "page.css", "page.js", "taluvex.js", "taluvex.wasm"], "the folder's files");
    for (const file of files.filter((name) => !name.endsWith(".wasm"))) {
        const text = fs.readFileSync(path.join(folder, file), "utf8");
        assert.doesNotMatch(text, /\b(https?|wss?|ftp):\/\//, `${file} names no address elsewhere`);
    }

    const browser = await open(folder);
    const tab = await browser.page({ width: 900, height: 600, scale: 1.5, storage: { onColor: "1" } });
    await tab.waitForFunction(() => taluvexStats.frames > 10);
    await tab.click("#saver");
    await tab.waitForFunction(() => document.body.dataset.state === "saver" && taluvexStats.frames > 10);
    await tab.keyboard.press("Space");
    await runsDone(tab, 2);
    await tab.click("#inplace");
    await tab.waitForFunction(() => document.body.dataset.state === "inplace" && taluvexStats.frames > 10);
    await tab.click("#stop");
    await runsDone(tab, 3);
    const asked = new Set(browser.requests.map((url) => url.replace(/\?.*$/, "")));
    assert.deepEqual([...asked].sort(), ["/page/", "/page/page.css", "/page/page.js", "/page/taluvex.js",
        "/page/taluvex.wasm"], "the page asked for its own files only");
    await browser.close(); // fails on any console error, page error or request outside the folder
});
