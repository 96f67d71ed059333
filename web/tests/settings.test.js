// The settings panel: the dialog's values, labels and spin rule, stored in localStorage under the
// registry's value names, read back as the registry's values are, and used by the next run.
"use strict";

const assert = require("node:assert/strict");
const { open, runsDone, canvasPixels, rendererScreen, samePixels, main } = require("./lib.js");

const kSimulation = { start: 1600000000, fps: 25, frames: 6 };
const kQuery = `start=${kSimulation.start}&fps=${kSimulation.fps}&frames=${kSimulation.frames}`;

// What the dialog shows with nothing stored, in its order; the thread priority and the video mode,
// which mean nothing in a browser, are not in the panel.
const kDefaults = [
    ["Quality", "40", "Качество (10-300):"],
    ["Zoom", "80", "Коэффициент уменьшения картинки (10-100%):"],
    ["LifeTimeOneFig", "200", "Число деформаций одной фигуры (0-800):"],
    ["CountStepMorphing", "200", "Число шагов морфинга (0-800):"],
    ["IntensityDeformation", "5", "Интенсивность деформации фигуры (1 - 10):"],
    ["CountNotReplay", "5", "Не повторять последние … фигур (ы)"],
    ["Brightness", "250", "Яркость (10 - 250):"],
    ["on3D", "on", "Освещение"],
    ["onColor", "off", "Цвет"],
];

// Stored text, what the panel then shows: missing, broken or too long gives the default, other
// numbers arrive as they are, in range or not.
const kStored = [
    ["Quality", "abc", "40"],
    ["Zoom", "", "80"],
    ["Brightness", "12ab", "250"],
    ["LifeTimeOneFig", "99999", "200"],
    ["CountStepMorphing", "1.5", "200"],
    ["CountNotReplay", " 7", "7"],
    ["IntensityDeformation", "-3", "-3"],
    ["on3D", "0", "off"],
    ["onColor", "+5", "on"],
];

// Stored value, arrow, presses, shown and stored afterwards: a step never crosses a bound and
// nothing clamps a value off the grid or out of range.
const kSteps = [
    ["Brightness", "250", "up", 1, "250"],
    ["Brightness", "250", "down", 1, "240"],
    ["CountNotReplay", "0", "down", 1, "0"],
    ["IntensityDeformation", "1", "down", 1, "1"],
    ["Quality", "42", "up", 60, "297"],
    ["Quality", "42", "down", 10, "12"],
    ["Quality", "1000", "up", 1, "1000"],
    ["Quality", "1000", "down", 1, "995"],
    ["Quality", "3", "down", 1, "3"],
    ["Quality", "3", "up", 1, "8"],
    ["Quality", "40", "up", 52, "300"],
    ["Quality", "40", "down", 6, "10"],
    ["Zoom", "80", "up", 3, "100"],
    ["LifeTimeOneFig", "200", "down", 11, "0"],
    ["CountStepMorphing", "790", "up", 1, "790"],
];

// What each row of the panel shows now, by stored name.
function panel(tab) {
    return tab.evaluate(() => [...document.querySelectorAll("#settings .setting")].map((row) => {
        const input = row.querySelector("input");
        const shown = input ? (input.type === "checkbox" ? (input.checked ? "on" : "off") : input.value)
            : row.querySelector("output").value;
        return [row.dataset.setting, shown, row.querySelector("label").textContent];
    }));
}

function press(tab, name, direction, times) {
    return tab.evaluate((setting, arrow, count) => {
        const button = document.querySelector(`[data-setting="${setting}"] button[data-step="${arrow}"]`);
        for (let i = 0; i < count; i++)
            button.click();
    }, name, direction, times);
}

async function expectRun(tab, renderer, settings, what) {
    const shown = await canvasPixels(tab);
    const expected = rendererScreen(renderer, { ...kSimulation, settings }, shown.width, shown.height);
    assert.ok(samePixels(shown, expected, what) > 100, `${what}: a figure shows`);
}

main(async (folder, [renderer]) => {
    const browser = await open(folder);

    let tab = await browser.page({ storage: {}, query: kQuery });
    await runsDone(tab, 1);
    assert.deepEqual(await panel(tab), kDefaults, "the panel shows the dialog's defaults");
    assert.equal(await tab.evaluate(() => document.querySelectorAll('input[type="range"], [role="slider"]').length), 0,
        "no slider is offered");
    await tab.close();

    // The stored values the page ignores change nothing it draws, and a save keeps them.
    const ignored = { PriorityThread: "1", Res: "5" };
    tab = await browser.page({ storage: ignored, query: kQuery });
    await runsDone(tab, 1);
    await expectRun(tab, renderer, {}, "a stored priority and video mode");
    await press(tab, "Brightness", "down", 1);
    const kept = await tab.evaluate(() => [localStorage.getItem("PriorityThread"), localStorage.getItem("Res"),
        localStorage.getItem("Brightness")]);
    assert.deepEqual(kept, ["1", "5", "240"], "a save keeps the values the page ignores");
    await tab.close();

    tab = await browser.page({ storage: Object.fromEntries(kStored.map(([name, text]) => [name, text])) });
    const shown = new Map((await panel(tab)).map(([name, value]) => [name, value]));
    for (const [name, text, expected] of kStored)
        assert.equal(shown.get(name), expected, `${name} stored as ${JSON.stringify(text)}`);
    await tab.close();

    for (const [name, stored, direction, times, expected] of kSteps) {
        tab = await browser.page({ storage: { [name]: stored } });
        await press(tab, name, direction, times);
        const row = new Map((await panel(tab)).map(([setting, value]) => [setting, value]));
        const what = `${name} ${stored}, ${times} x ${direction}`;
        assert.equal(row.get(name), expected, `${what}: shown`);
        assert.equal(await tab.evaluate((n) => localStorage.getItem(n), name), expected, `${what}: stored`);
        await tab.close();
    }

    // A change takes effect in the next run, and in the next visit through the storage.
    tab = await browser.page({ storage: {}, query: kQuery });
    await runsDone(tab, 1);
    await press(tab, "Quality", "up", 2);
    await press(tab, "Zoom", "down", 3);
    await tab.click('[data-setting="onColor"] input');
    await tab.click("#inplace");
    await runsDone(tab, 2);
    const changed = { Quality: "50", Zoom: "50", onColor: "1" };
    await expectRun(tab, renderer, changed, "the run after the change");
    await tab.reload({ waitUntil: "load" });
    await runsDone(tab, 1);
    await expectRun(tab, renderer, changed, "the first run of the next visit");
    const stored = await tab.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
    for (const [name, value] of Object.entries(changed))
        assert.equal(stored[name], value, `${name} is stored under its registry name`);
    await tab.close();

    await browser.close();
});
