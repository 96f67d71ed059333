// What a frame of the page costs in this Chromium, at the canvas sizes given:
// node measure.js PAGE_DIR [--no-webgl] [--set Name=value]... [WxH ...] (1920x1080 and 3840x2160
// by default). Per frame: the engine's drawing and its showing of the frame (its own time between two
// flips, split), all the work of the page's main thread (its scripts, its canvas, its layout and
// paint) and the processor time of the page's worker threads, where the engine runs when the browser
// can hand it the canvas; beside them the frames per second, and the processor time of all the
// browser's processes as a share of one core. The first frames of the run (the set-up, the first whole frames) are left
// out. Each size is measured in a browser of its own: a browser's second page reads low.
"use strict";

const fs = require("node:fs");
const { open, main } = require("./lib.js");

const kFrames = 600;     // frames of the run
const kSkipped = 30;     // frames before the measured ones
const kTicks = 100;      // clock ticks a second in /proc's times

// The fields of a /proc stat line after the command's name.
function statFields(file) {
    const text = fs.readFileSync(file, "utf8");
    return text.slice(text.lastIndexOf(")") + 2).split(" ");
}

// User and system time of a process and all its descendants, in seconds; of their worker threads
// alone with { workers: true }.
function treeSeconds(root, { workers = false } = {}) {
    const stats = new Map();
    for (const name of fs.readdirSync("/proc")) {
        if (!/^\d+$/.test(name))
            continue;
        try {
            const fields = statFields(`/proc/${name}/stat`);
            let ticks = Number(fields[11]) + Number(fields[12]);
            if (workers) {
                ticks = 0;
                for (const task of fs.readdirSync(`/proc/${name}/task`)) {
                    if (fs.readFileSync(`/proc/${name}/task/${task}/comm`, "utf8").startsWith("DedicatedWorker")) {
                        const thread = statFields(`/proc/${name}/task/${task}/stat`);
                        ticks += Number(thread[11]) + Number(thread[12]);
                    }
                }
            }
            stats.set(Number(name), { parent: Number(fields[1]), ticks });
        } catch (gone) {
            // The process ended while the list was read.
        }
    }
    const within = (pid) => {
        for (let at = pid, steps = 0; at > 1 && steps < 64; steps++) {
            if (at === root)
                return true;
            at = stats.has(at) ? stats.get(at).parent : 0;
        }
        return false;
    };
    let ticks = 0;
    for (const [pid, stat] of stats)
        ticks += within(pid) ? stat.ticks : 0;
    return ticks / kTicks;
}

async function sample(tab, session, pid) {
    const { metrics } = await session.send("Performance.getMetrics");
    const tasks = metrics.find((metric) => metric.name === "TaskDuration").value;
    const stats = await tab.evaluate(async () => ({ ...await engineSide.stats(), canvasKind: document.body.dataset.canvas || "2d" }));
    return { ...stats, tasks, cpu: treeSeconds(pid), worker: treeSeconds(pid, { workers: true }), at: performance.now() };
}

main(async (folder, args) => {
    const canvasKind = args.includes("--webgl2") ? "webgl2" : "2d";
    const webgl = !args.includes("--no-webgl");
    const storage = {};
    const sizes = [];
    for (let i = 0; i < args.length; i++) {
        if (args[i] === "--set") {
            const [name, value] = args[++i].split("=");
            storage[name] = value;
        } else if (/^\d+x\d+$/.test(args[i])) {
            sizes.push(args[i]);
        }
    }
    for (const size of sizes.length ? sizes : ["1920x1080", "3840x2160"]) {
        const browser = await open(folder, { webgl });
        const [width, height] = size.split("x").map(Number);
        // The panel is hidden so that the stage, and with it the canvas, is the whole viewport; the
        // new size starts the run again, and that run is measured.
        const tab = await browser.page({ width, height, storage, query: `start=1700000000&fps=30&frames=${kFrames}&canvas=${canvasKind}` });
        const session = await tab.createCDPSession();
        await session.send("Performance.enable");
        await tab.addStyleTag({ content: "#panel { display: none; }" });
        const inRun = (frames) => tab.waitForFunction(async (w, h, n) => document.body.dataset.runs === "1"
            && document.getElementById("screen").width === w && document.getElementById("screen").height === h
            && (await engineSide.stats()).frames >= n, { timeout: 600000, polling: 50 }, width, height, frames);
        await inRun(kSkipped);
        const first = await sample(tab, session, browser.pid);
        await inRun(kFrames - 10);
        const last = await sample(tab, session, browser.pid);
        const frames = last.frames - first.frames;
        const perFrame = (ms) => (ms / frames).toFixed(3);
        const wallMs = last.at - first.at;
        console.log(`${size} (${last.canvasKind}): ${frames} frames, ${(frames / wallMs * 1000).toFixed(1)} fps; a frame: `
            + `drawing ${perFrame(last.workMs - last.showMs - first.workMs + first.showMs)} ms, `
            + `showing ${perFrame(last.showMs - first.showMs)} ms, `
            + `main thread ${perFrame((last.tasks - first.tasks) * 1000)} ms, `
            + `worker ${perFrame((last.worker - first.worker) * 1000)} ms; `
            + `browser ${((last.cpu - first.cpu) / wallMs * 100000).toFixed(1)} % of a core`);
        await tab.close();
        await browser.close();
    }
});
