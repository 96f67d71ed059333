// The panel for everyone, read from Chromium's accessibility tree: every control named in Russian
// and in English, the spins as spin buttons with their values and bounds, no slider; the Tab order;
// the keyboard alone steps the spins, ticks the boxes, runs, stops, starts the saver and ends it
// (Escape, Enter on the button that started it), and the page says how full screen ends.
"use strict";

const assert = require("node:assert/strict");
const { open, runsDone, main } = require("./lib.js");

// Role, name, value (a spin's) or ticked (a box's), bounds, in the panel's order.
const kControls = [
    ["button", "Во весь экран Full screen"],
    ["button", "Запустить Run here"],
    ["button", "Стоп Stop"],
    ["spinbutton", "Качество (10-300): Quality", 40, 10, 300],
    ["spinbutton", "Коэффициент уменьшения картинки (10-100%): Picture size, %", 80, 10, 100],
    ["spinbutton", "Число деформаций одной фигуры (0-800): Deformations of one figure", 200, 0, 800],
    ["spinbutton", "Число шагов морфинга (0-800): Morphing steps", 200, 0, 800],
    ["spinbutton", "Интенсивность деформации фигуры (1 - 10): Deformation strength", 5, 1, 10],
    ["spinbutton", "Не повторять последние … фигур (ы) Do not repeat the last … figures", 5, 0, 25],
    ["spinbutton", "Яркость (10 - 250): Brightness", 250, 10, 250],
    ["checkbox", "Освещение Lighting", true],
    ["checkbox", "Цвет Colour", false],
];

// Where Tab goes from the top of the page, by the element's id or its setting's name.
const kTabOrder = ["saver", "inplace", "stop", "Quality", "Zoom", "LifeTimeOneFig", "CountStepMorphing",
    "IntensityDeformation", "CountNotReplay", "Brightness", "on3D", "onColor"];

// Keys pressed on a spin, what it shows and stores afterwards.
const kSpinKeys = [
    ["Quality", ["ArrowUp", "ArrowUp"], "50"],
    ["Quality", ["ArrowRight", "ArrowDown", "ArrowLeft"], "35"],
    ["Brightness", ["ArrowUp"], "250"],
    ["Zoom", ["ArrowLeft", "ArrowLeft", "Home", "a"], "60"],
    ["CountNotReplay", ["ArrowDown", "ArrowRight"], "5"],
];

const flatten = (node) => [node, ...(node.children || []).flatMap(flatten)];
const kNamedRoles = new Set(["button", "spinbutton", "checkbox", "slider", "combobox", "textbox", "radio", "link", "img"]);

const focused = (tab) => tab.evaluate(() => {
    const element = document.activeElement;
    const row = element && element.closest(".setting");
    return row ? row.dataset.setting : element.id || element.tagName;
});

async function focusSetting(tab, name, selector) {
    await tab.focus(`[data-setting="${name}"] ${selector}`);
}

main(async (folder) => {
    const browser = await open(folder);
    const tab = await browser.page({ width: 1000, height: 900, storage: {} });
    await tab.waitForFunction(() => document.body.dataset.state === "inplace");

    const nodes = flatten(await tab.accessibility.snapshot());
    const controls = nodes.filter((node) => kNamedRoles.has(node.role));
    for (const node of controls) {
        assert.match(node.name || "", /\p{Script=Cyrillic}/u, `the ${node.role} "${node.name}" has a Russian name`);
        assert.match(node.name || "", /[A-Za-z]{2}/, `the ${node.role} "${node.name}" has an English name`);
    }
    assert.deepEqual(controls.filter((node) => ["slider", "combobox"].includes(node.role)), [], "no slider, no list");
    const shown = controls.filter((node) => ["button", "spinbutton", "checkbox"].includes(node.role)
        && !/: (меньше|больше) \//.test(node.name)).map((node) => {
        if (node.role === "spinbutton")
            return [node.role, node.name, Number(node.value), node.valuemin, node.valuemax];
        if (node.role === "checkbox")
            return [node.role, node.name, node.checked === true];
        return [node.role, node.name];
    });
    assert.deepEqual(shown, kControls, "the controls in the accessibility tree");
    const arrows = controls.filter((node) => /: (меньше|больше) \//.test(node.name)).map((node) => node.name);
    assert.equal(arrows.length, 14, "each spin has its two arrows");
    assert.ok(arrows.includes("Качество (10-300): меньше / Quality: less")
        && arrows.includes("Яркость (10 - 250): больше / Brightness: more"), "an arrow names its setting and its way");
    const saverButton = controls.find((node) => node.name === "Во весь экран Full screen");
    assert.match(saverButton.description || "", /Esc/, "the full-screen button says how full screen ends");
    assert.ok(await tab.evaluate(() => document.getElementById("howto").checkVisibility()), "and the page shows it");

    // Tab order, from the top.
    await tab.evaluate(() => document.activeElement.blur());
    const order = [];
    for (let i = 0; i < kTabOrder.length; i++) {
        await tab.keyboard.press("Tab");
        order.push(await focused(tab));
    }
    assert.deepEqual(order, kTabOrder, "Tab goes through every control once, in order");

    // The spins and the boxes from the keyboard, stored at once.
    for (const [name, keys, expected] of kSpinKeys) {
        await tab.evaluate(() => localStorage.clear());
        await tab.reload({ waitUntil: "load" });
        await tab.waitForFunction(() => document.body.dataset.runs !== undefined);
        await focusSetting(tab, name, '[role="spinbutton"]');
        for (const key of keys)
            await tab.keyboard.press(key);
        const what = `${name} after ${keys.join(", ")}`;
        const [value, now, stored] = await tab.evaluate((n) => {
            const spin = document.querySelector(`[data-setting="${n}"] [role="spinbutton"]`);
            return [spin.value, spin.getAttribute("aria-valuenow"), localStorage.getItem(n)];
        }, name);
        assert.deepEqual([value, now, stored], [expected, expected, expected], `${what}: shown, told and stored`);
    }
    await focusSetting(tab, "onColor", "input");
    await tab.keyboard.press("Space");
    assert.equal(await tab.evaluate(() => localStorage.getItem("onColor")), "1", "Space ticks a box");

    // Stop, run, and the saver, by the keyboard alone.
    await tab.focus("#stop");
    await tab.keyboard.press("Enter");
    await runsDone(tab, 1);
    await tab.focus("#inplace");
    await tab.keyboard.press("Space");
    await tab.waitForFunction(async () => document.body.dataset.state === "inplace" && (await engineSide.stats()).frames > 3);
    for (const [start, end] of [["Enter", "Escape"], ["Space", "Enter"], ["Enter", "Space"]]) {
        const what = `the saver started by ${start} and ended by ${end}`;
        const runs = await tab.evaluate(() => Number(document.body.dataset.runs));
        await tab.focus("#saver");
        await tab.keyboard.press(start);
        await tab.waitForFunction(async () => document.body.dataset.state === "saver" && (await engineSide.stats()).frames > 3
            && document.fullscreenElement !== null, { timeout: 10000 });
        await tab.keyboard.press(end);
        await runsDone(tab, runs + 2, "inplace");
        await new Promise((resolve) => setTimeout(resolve, 500));
        const after = await tab.evaluate(() => [document.body.dataset.state, Number(document.body.dataset.runs)]);
        assert.deepEqual(after, ["inplace", runs + 2], `${what}: the page runs in place again and the saver stays ended`);
        assert.equal(await focused(tab), "saver", `${what}: the keyboard is back on the button`);
    }
    await tab.close();
    await browser.close();
});
