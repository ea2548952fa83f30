// The game in a hand with no keyboard, in headless Chromium with touch:
// phones and a tablet play whole runs by the page's keys (the name typed by
// the system keyboard), the picture at the top or the side with the keys
// beside it, what the system keyboard leaves visible, the sound switch, and
// what a screen reader hears. Each test starts from a page of its own.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
    answer,
    awaited,
    gamesForTheseTests,
    keyWait,
    kFixedDate,
    kPhone,
    kTablet,
    lastRow,
    replaceStoredRecord,
    screenRows,
    storedRecord,
    tapKey,
    tapPicture,
    waitForText,
} from './harness.js';

const { withGame } = gamesForTheseTests();

// Phones and a tablet as a hand holds them: CSS pixels, display pixels to
// each, touch and no physical keyboard.
const kHands = [
    ['a 390x844 phone', kPhone],
    ['a 360x640 phone', { ...kPhone, width: 360, height: 640 }],
    ['a phone on its side', { ...kPhone, width: 844, height: 390 }],
    ['a tablet', kTablet],
];

// The answer field, tapped: the system keyboard comes up in it.
async function tapTyping(page) {
    const box = await (await page.waitForSelector('#typing:not([hidden])')).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(() => document.activeElement.id === 'typing');
}

// Types `text` as a phone's keyboard does: its characters come as input
// events (no key events). With `unnamedKey`, the first comes after a key
// event that names no key (code 229), as Android keyboards send.
async function typeBySystemKeyboard(page, text, { unnamedKey = false } = {}) {
    for (const [index, character] of [...text].entries()) {
        if (index === 0 && unnamedKey) {
            const client = await page.createCDPSession();
            await client.send('Input.dispatchKeyEvent', {
                type: 'rawKeyDown', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229, key: 'Unidentified',
            });
            await page.keyboard.sendCharacter(character);
            await client.send('Input.dispatchKeyEvent', {
                type: 'keyUp', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229, key: 'Unidentified',
            });
            await client.detach();
        } else {
            await page.keyboard.sendCharacter(character);
        }
    }
}

// The page's keys and switches, and the picture's rows that hold lit text:
// each key is at least 48x48 CSS pixels, and none is over a lit row.
async function checkKeys(page) {
    const seen = await page.evaluate(() => {
        const canvas = document.getElementById('screen').getBoundingClientRect();
        const rows = window.rqpaPage.screenText().split('\n');
        const rowHeight = canvas.height / (rows.length - 1);
        const lit = rows.flatMap((row, index) => row.trim() !== ''
            ? [{ top: canvas.top + index * rowHeight, bottom: canvas.top + (index + 1) * rowHeight }] : []);
        const keys = [...document.querySelectorAll('button, #typing, #play-again')]
            .map((key) => ({ name: key.getAttribute('aria-label') ?? key.textContent, box: key.getBoundingClientRect() }))
            .filter(({ box }) => box.width > 0 && box.height > 0);
        return { canvas: canvas.toJSON(), lit, keys: keys.map(({ name, box }) => ({ name, box: box.toJSON() })) };
    });
    assert.ok(seen.keys.length > 0, 'no key on the page');
    for (const { name, box } of seen.keys) {
        assert.ok(box.width >= 48 && box.height >= 48, `the key ${name} is ${box.width}x${box.height}`);
        const overPicture = box.left < seen.canvas.right && box.right > seen.canvas.left;
        for (const row of seen.lit) {
            assert.ok(!(overPicture && box.top < row.bottom && box.bottom > row.top),
                `the key ${name} is over a row of text`);
        }
    }
}

// Until the game waits for a key with the keys for `kind` on show.
async function keysFor(page, kind) {
    await page.waitForSelector(`#answer-keys[data-kind="${kind}"]`);
    await keyWait(page);
}

// A whole run by the page's keys: the moves 17 and 1 in turn (the
// finishing move too soon is blocked), Continue at every pause.
async function playByKeys(page) {
    let move = 17;
    let turns = 0;
    for (let waits = 0; ; ++waits) {
        assert.ok(waits < 2000, 'the run did not end');
        await Promise.race([keyWait(page), page.waitForSelector('#play-again')]);
        await checkKeys(page);
        if (await page.$('#play-again')) {
            return turns;
        }
        const what = await awaited(page);
        if (what === 'choice') {
            await tapKey(page, String(move));
            move = move === 17 ? 1 : 17;
            ++turns;
        } else {
            assert.equal(what, 'any-key', lastRow(await screenRows(page)));
            await tapKey(page, 'Continue');
        }
    }
}

for (const [hand, viewport] of kHands) {
    describe(`${hand} with no keyboard`, () => {
        for (const [presentation, vga] of [['16-colour', true], ['4-colour', false]]) {
            it(`plays a whole ${presentation} run to the defeat by the page's keys, and keeps it`, () =>
                withGame(async (page) => {
                    assert.equal(await page.$eval('#hint', (hint) => hint.textContent), 'Tap a key to answer');
                    await checkKeys(page);
                    await tapKey(page, vga ? 'Y' : 'N');
                    await keysFor(page, 'text');
                    assert.equal(await page.$eval('#hint', (hint) => hint.hidden), true);
                    assert.equal(lastRow(await screenRows(page)), "What is your wrestler's name?");
                    await checkKeys(page);
                    await tapTyping(page);
                    await typeBySystemKeyboard(page, 'Ann Lee', { unnamedKey: true });
                    await waitForText(page, "What is your wrestler's name? Ann Lee");
                    await tapKey(page, 'Enter');
                    await keysFor(page, 'number');
                    await checkKeys(page);
                    // A slip taken back: 1, 5, Backspace, 0.
                    for (const key of ['1', '5', 'Backspace', '0', 'Enter']) {
                        await tapKey(page, key);
                    }
                    await keysFor(page, 'yes-no');
                    assert.ok((await screenRows(page)).includes('Hit Points: 10'));
                    assert.equal(lastRow(await screenRows(page)), 'Is this correct?');
                    await tapKey(page, 'Y');
                    assert.ok((await playByKeys(page)) > 0, 'the player had no turn');
                    assert.equal(await page.evaluate(() => window.rqpaWatch.keys), 1, 'keys other than the one 229');
                    const lines = Buffer.from(await storedRecord(page)).toString('latin1').split('\r\n');
                    assert.deepEqual([lines[0], lines[2]], ['Ann Lee', kFixedDate]);

                    await Promise.all([page.waitForNavigation(), page.reload()]);
                    await keyWait(page);
                    await tapKey(page, vga ? 'Y' : 'N');
                    await waitForText(page, 'Ann Lee got to');
                }, viewport));
        }
    });
}

describe('where the picture and the keys go', () => {
    for (const [hand, viewport] of kHands) {
        it(`on ${hand}: the picture at the top and the full width, or the full height, the keys beside it`, () =>
            withGame(async (page) => {
                const shown = await page.evaluate(() => {
                    const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
                    return { picture: box('screen'), keys: box('answer-keys'), page: box('stage') };
                });
                if (viewport.width <= viewport.height) {
                    assert.equal(shown.picture.top, 0);
                    assert.ok(Math.abs(shown.picture.width - viewport.width) <= 0.5, JSON.stringify(shown.picture));
                    assert.ok(shown.keys.top >= shown.picture.bottom, JSON.stringify(shown));
                } else {
                    assert.equal(shown.picture.left, 0);
                    assert.ok(Math.abs(shown.picture.height - viewport.height) <= 0.5, JSON.stringify(shown.picture));
                    assert.ok(shown.keys.left >= shown.picture.right, JSON.stringify(shown));
                }
            }, viewport));
    }

    it('puts the keys away at a physical key, and brings them back at the next tap', () =>
        withGame(async (page) => {
            assert.equal(await page.$eval('#stage', (stage) => 'keys' in stage.dataset), true);
            await page.keyboard.press('y');
            await page.waitForFunction(() => !('keys' in document.getElementById('stage').dataset));
            await tapPicture(page);
            await page.waitForFunction(() => 'keys' in document.getElementById('stage').dataset);
            // The typed y stands: N answers after it, "yn" asks again.
            await tapKey(page, 'N');
            await page.waitForFunction(() => window.rqpaPage.screenText().includes('monitor? yn'));
        }, kPhone));
});

describe('the picture and the system keyboard', () => {
    // The phones with the keyboard up: what stays visible of their height.
    for (const [viewport, visible] of [[kPhone, 400], [{ ...kPhone, width: 360, height: 640 }, 330]]) {
        it(`keeps the picture and the answer field in the ${visible} pixels left visible on a ${viewport.width}x${
            viewport.height} phone`, () =>
            withGame(async (page) => {
                await tapKey(page, 'Y');
                await keysFor(page, 'text');
                await tapTyping(page);
                const full = await page.$eval('#screen', (element) => element.getBoundingClientRect().height);
                // The keyboard takes the lower part: the visual viewport shrinks,
                // the layout viewport stays.
                await page.evaluate((height) => {
                    Object.defineProperty(window.visualViewport, 'height', { configurable: true, get: () => height });
                    window.visualViewport.dispatchEvent(new Event('resize'));
                }, visible);
                await page.waitForFunction(
                    (height) => document.getElementById('typing').getBoundingClientRect().bottom <= height, {}, visible);
                const shown = await page.evaluate(() => {
                    const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
                    return { picture: box('screen'), typing: box('typing') };
                });
                assert.ok(shown.picture.top >= 0 && shown.picture.height > full * 0.75, JSON.stringify(shown));
                assert.ok(shown.picture.bottom <= shown.typing.top, JSON.stringify(shown));
                assert.ok(shown.typing.height >= 48, JSON.stringify(shown));
            }, viewport));
    }
});

// The switch's state as the accessibility tree gives it.
async function soundSwitch(page) {
    const tree = await page.accessibility.snapshot({ root: await page.$('#sound') });
    return { role: tree.role, name: tree.name, checked: tree.checked };
}

describe('the sound switch', () => {
    it('turns the sound off at a tap; the title schedules no note and keeps its 7.5 s; a reload keeps it off', () =>
        withGame(async (page) => {
            assert.deepEqual(await soundSwitch(page), { role: 'switch', name: 'Sound', checked: true });
            const box = await (await page.$('#sound')).boundingBox();
            await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
            assert.deepEqual(await soundSwitch(page), { role: 'switch', name: 'Sound', checked: false });
            await Promise.all([page.waitForNavigation(), page.reload()]);
            await keyWait(page);
            assert.deepEqual(await soundSwitch(page), { role: 'switch', name: 'Sound', checked: false });

            await tapKey(page, 'Y');
            await waitForText(page, 'HIGHEST SCORER');
            const drawn = Date.now();
            await keyWait(page); // the name is asked once the tune has had its time
            const lasted = (Date.now() - drawn) / 1000;
            // 7.5 s, less what a busy machine takes to see the title drawn.
            assert.ok(lasted >= 7.0, `the title lasted ${lasted} s`);
            assert.equal(lastRow(await screenRows(page)), "What is your wrestler's name?");
            assert.equal(await page.evaluate(() => window.rqpaWatch.oscillators.length), 0);
        }, kPhone));

    it('is reached with Tab and worked with Space, which the game does not take', () =>
        withGame(async (page) => {
            for (let presses = 0; (await page.evaluate(() => document.activeElement.id)) !== 'sound'; ++presses) {
                assert.ok(presses < 10, 'Tab does not reach the sound switch');
                await page.keyboard.press('Tab');
            }
            await page.keyboard.press('Space');
            assert.deepEqual(await soundSwitch(page), { role: 'switch', name: 'Sound', checked: false });
            await page.keyboard.press('Enter');
            assert.deepEqual(await soundSwitch(page), { role: 'switch', name: 'Sound', checked: true });
            assert.equal(lastRow(await screenRows(page)), 'Do you have a VGA monitor?');
            assert.equal(await awaited(page), 'yes-no');
        }));
});

// The text of the page's live region as the accessibility tree holds it,
// a line a child.
async function liveRegion(page) {
    const tree = await page.accessibility.snapshot({ interestingOnly: false });
    const regions = [];
    const visit = (node) => {
        if (node.role === 'log') {
            regions.push(node);
        }
        (node.children ?? []).forEach(visit);
    };
    visit(tree);
    assert.equal(regions.length, 1, 'one live region');
    const lines = [];
    const text = (node) => {
        if (node.role === 'StaticText') {
            lines.push(node.name);
        } else {
            (node.children ?? []).forEach(text);
        }
    };
    text(regions[0]);
    return lines;
}

describe('what a screen reader hears', () => {
    it('the live region is polite and holds what is new, line by line, without blank lines', () =>
        withGame(async (page) => {
            const politeness = await page.$eval('#screen-text', (element) => [element.getAttribute('role'),
                element.getAttribute('aria-live')]);
            assert.deepEqual(politeness, ['log', 'polite']);
            // The question is heard as it appears.
            assert.deepEqual(await liveRegion(page), ['Do you have a VGA monitor?']);
            await page.keyboard.type('y');
            await page.keyboard.press('Enter');
            await keyWait(page);
            // The creation's screen: its lines, the question last; the title
            // before it is gone from the region.
            const creation = await liveRegion(page);
            assert.equal(creation.at(-1), "What is your wrestler's name?");
            assert.ok(creation.every((line) => line.trim() !== '' && line === line.trim()), creation.join('|'));
            const shown = (await screenRows(page)).filter((row) => row.trim() !== '').map((row) => row.trim());
            assert.deepEqual(creation, shown.map((row) => row.replace(/ {2,}/g, ' ')));

            // Typed answers are not read back as they are typed.
            await answer(page, 'Ann');
            await answer(page, '10');
            const summary = await liveRegion(page);
            assert.ok(!summary.some((line) => line === 'Ann' || line === '10'), summary.join('|'));
            assert.equal(summary.at(-1), 'Is this correct?');
            await page.keyboard.type('y');
            await page.keyboard.press('Enter');

            // The announcement: its four lines, each once, for all its flashing.
            await waitForText(page, 'MAIN EVENT:');
            await page.waitForFunction(() => window.rqpaPage.screenText().split('\n')[19].includes('Ann'));
            const rows = await screenRows(page);
            const opponent = rows[9].trim();
            const heard = await liveRegion(page);
            assert.deepEqual(heard, ['MAIN EVENT:', opponent, 'vs.', 'Ann']);
        }));
});

describe('taps where the game waits for no answer', () => {
    it('are no key while the game runs, and the key the error report waits for', () =>
        withGame(async (page) => {
            // A tap while the title plays: the name typed next stands alone
            // after its question, no blank before it.
            await tapKey(page, 'Y');
            await waitForText(page, 'HIGHEST SCORER');
            assert.equal(await awaited(page), 'nothing');
            await tapPicture(page);
            await keysFor(page, 'text');
            await tapTyping(page);
            await typeBySystemKeyboard(page, 'Ann');
            await waitForText(page, "What is your wrestler's name? Ann");
            await tapKey(page, 'Enter');
            await keysFor(page, 'number');

            // The report of a record that ends too soon goes at a tap: a
            // new game reads it (a reload would play on the run in progress,
            // with the record it read).
            await replaceStoredRecord(page, 'Only a name\r\n');
            page.once('dialog', (dialog) => dialog.accept());
            await Promise.all([page.waitForNavigation(), page.click('#new-game')]);
            await keyWait(page);
            await tapKey(page, 'Y');
            await keyWait(page);
            assert.equal(lastRow(await screenRows(page)), 'Hit any key to return to system');
            await tapPicture(page);
            await page.waitForSelector('#play-again');
        }, kPhone));
});
