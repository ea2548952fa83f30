// The game in a hand with no keyboard, in headless Chromium with touch: a
// phone and a tablet play whole runs with taps and the system keyboard's
// text alone, the picture follows what the keyboard leaves visible, the
// sound switch, and what a screen reader hears. Each test starts from a page
// of its own.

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
    playRun,
    replaceStoredRecord,
    screenRows,
    storedRecord,
    tapPicture,
    waitForText,
} from './harness.js';

const { withGame } = gamesForTheseTests();

// The system keyboard's layout for each question: numbers in the number
// layout, words in the text one.
const kLayouts = {
    'Do you have a VGA monitor?': 'text',
    "What is your wrestler's name?": 'text',
    'How many points for Hit Points?': 'numeric',
    'Is this correct?': 'text',
    'Which move?': 'numeric',
};

// Answers as a phone's keyboard does: a tap on the picture raises it in the
// answer's layout, its characters come as input events (no key events), and
// Enter from its Enter key. With `unnamedKey`, the first character comes
// after a key event that names no key (code 229), as Android keyboards send.
async function typeByTouch(page, text, { unnamedKey = false, thenWait = true } = {}) {
    const question = lastRow(await screenRows(page));
    assert.ok(question in kLayouts, `not a question: "${question}"`);
    await tapPicture(page);
    const typing = await page.evaluate(() => ({
        focused: document.activeElement.id,
        inputMode: document.activeElement.inputMode,
        autocorrect: ['autocomplete', 'autocorrect', 'autocapitalize', 'spellcheck'].map((name) =>
            document.activeElement.getAttribute(name)),
    }));
    assert.deepEqual(typing, {
        focused: 'typing',
        inputMode: kLayouts[question],
        autocorrect: ['off', 'off', 'off', 'false'],
    }, question);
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
    // Each character reaches the game once.
    await page.waitForFunction(
        (wanted) => window.rqpaPage.screenText().split('\n').filter((row) => row.trim() !== '').at(-1) === wanted, {},
        `${question} ${text}`);
    await page.keyboard.press('Enter');
    if (thenWait) {
        await keyWait(page);
    }
}

// The run to its end by touch: typed moves, and a tap where any key goes on.
function playByTouch(page) {
    return playRun(page, {
        move: (number) => typeByTouch(page, String(number)),
        async onwards() {
            assert.equal(await awaited(page), 'any-key', lastRow(await screenRows(page)));
            await tapPicture(page);
        },
    });
}

for (const [hand, viewport] of [['a phone', kPhone], ['a tablet', kTablet]]) {
    describe(`${hand} with no keyboard`, () => {
        for (const [presentation, vga] of [['16-colour', true], ['4-colour', false]]) {
            it(`plays a whole ${presentation} run to the defeat by taps and typed text, and keeps it`, () =>
                withGame(async (page) => {
                    await typeByTouch(page, vga ? 'y' : 'n', { unnamedKey: true });
                    assert.equal(lastRow(await screenRows(page)), "What is your wrestler's name?");
                    await typeByTouch(page, 'Ann Lee');
                    await typeByTouch(page, '10');
                    assert.equal(lastRow(await screenRows(page)), 'Is this correct?');
                    await typeByTouch(page, 'y');
                    assert.ok((await playByTouch(page)) > 0, 'the player had no turn');
                    assert.equal(await page.evaluate(() => window.rqpaWatch.printableKeys), 0);
                    const lines = Buffer.from(await storedRecord(page)).toString('latin1').split('\r\n');
                    assert.deepEqual([lines[0], lines[2]], ['Ann Lee', kFixedDate]);

                    await Promise.all([page.waitForNavigation(), page.reload()]);
                    await keyWait(page);
                    await typeByTouch(page, vga ? 'y' : 'n', { thenWait: false });
                    await waitForText(page, 'Ann Lee got to');
                }, viewport));
        }
    });
}

describe('the picture and the system keyboard', () => {
    it('refits the picture into what stays visible when the keyboard opens', () =>
        withGame(async (page) => {
            await tapPicture(page);
            const full = await page.$eval('#screen', (element) => element.getBoundingClientRect().height);
            // The keyboard takes the lower part: the visual viewport shrinks,
            // the layout viewport stays.
            const visible = 300;
            await page.evaluate((height) => {
                Object.defineProperty(window.visualViewport, 'height', { configurable: true, get: () => height });
                window.visualViewport.dispatchEvent(new Event('resize'));
            }, visible);
            await page.waitForFunction(
                (height) => document.getElementById('sound').getBoundingClientRect().bottom <= height, {}, visible);
            const shown = await page.$eval('#screen', (element) => {
                const { top, bottom, height } = element.getBoundingClientRect();
                return { top, bottom, height };
            });
            assert.ok(shown.top >= 0 && shown.height > 0 && shown.height <= full, JSON.stringify(shown));
            assert.ok(shown.bottom <= visible, JSON.stringify(shown));
        }, kPhone));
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

            await typeByTouch(page, 'y', { thenWait: false });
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
            await typeByTouch(page, 'y', { thenWait: false });
            await waitForText(page, 'HIGHEST SCORER');
            assert.equal(await awaited(page), 'nothing');
            await tapPicture(page);
            await keyWait(page);
            await typeByTouch(page, 'Ann');

            // The report of a record that ends too soon goes at a tap.
            await replaceStoredRecord(page, 'Only a name\r\n');
            await Promise.all([page.waitForNavigation(), page.reload()]);
            await keyWait(page);
            await typeByTouch(page, 'y');
            assert.equal(lastRow(await screenRows(page)), 'Hit any key to return to system');
            await tapPicture(page);
            await page.waitForSelector('#play-again');
        }, kPhone));
});
