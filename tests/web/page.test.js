// The game on its web page at a desktop's keyboard, in headless Chromium:
// the pictures of both presentations, a whole run typed at the keyboard to
// its defeat, the record stored in the browser and shown after a reload, the
// tune handed to WebAudio, a waiting game that leaves the browser idle, and
// typing that reaches the game once a key. Each test starts from a page of
// its own, so one that fails leaves the others to tell their own result.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
    answer,
    canvasShot,
    gamesForTheseTests,
    hex,
    kColours,
    keyWait,
    kFixedDate,
    lastRow,
    playRun,
    replaceStoredRecord,
    screenRows,
    storedRecord,
    waitForText,
} from './harness.js';

const { withGame } = gamesForTheseTests();

// The outlines of the title, (x, y) corners in their console colours.
const kVgaOutlines = [
    { left: 1, top: 1, right: 601, bottom: 451, colour: 12 },
    { left: 25, top: 20, right: 575, bottom: 420, colour: 15 },
    { left: 50, top: 40, right: 550, bottom: 390, colour: 9 },
];
// Mode 1 as the title leaves it: colour 3 of palette 1, light grey.
const kCgaOutlines = [
    { left: 1, top: 1, right: 311, bottom: 191, colour: 7 },
    { left: 10, top: 10, right: 300, bottom: 180, colour: 7 },
    { left: 20, top: 20, right: 290, bottom: 170, colour: 7 },
];

// Each outline's four corners in its colour, with nothing drawn just
// outside them (diagonally, where no side of the outline runs).
function checkOutlines(picture, outlines) {
    for (const outline of outlines) {
        for (const [x, y, dx, dy] of [
            [outline.left, outline.top, -1, -1],
            [outline.right, outline.top, 1, -1],
            [outline.left, outline.bottom, -1, 1],
            [outline.right, outline.bottom, 1, 1],
        ]) {
            assert.equal(hex(picture.pixel(x, y)), hex(kColours[outline.colour]), `corner (${x}, ${y})`);
            assert.equal(hex(picture.pixel(x + dx, y + dy)), hex(kColours[0]), `outside the corner (${x}, ${y})`);
        }
    }
}

// The run to its end at the keyboard: typed moves, and a Space for the
// rest.
function playToTheEnd(page) {
    return playRun(page, {
        async move(number) {
            await page.keyboard.type(String(number));
            await page.keyboard.press('Enter');
        },
        onwards: () => page.keyboard.type(' '),
    });
}

// The defeat's screen, not the blank start-up screen the console gives back
// at the end, stays on the canvas.
async function checkFinalScreen(page, size) {
    const picture = await canvasShot(page);
    assert.deepEqual(picture.size, size);
    assert.ok((await screenRows(page)).some((row) => row.includes('WINNER: ')), 'no winner on the last screen');
    let lit = 0;
    for (let y = 0; y < size.height; y += 2) {
        for (let x = 0; x < size.width; x += 2) {
            lit += picture.pixel(x, y) !== kColours[0] ? 1 : 0;
        }
    }
    assert.ok(lit > 100, 'the last screen is blank');
}

// Answers the first question and waits until the title is drawn.
async function toTheTitle(page, vga) {
    await page.keyboard.type(vga ? 'y' : 'n');
    await page.keyboard.press('Enter');
    await waitForText(page, 'HIGHEST SCORER');
}

describe('the page at its first question', () => {
    it('leaves the browser idle while it waits', () =>
        withGame(async (page) => {
            assert.deepEqual(lastRow(await screenRows(page)), 'Do you have a VGA monitor?');
            const client = await page.createCDPSession();
            await client.send('Performance.enable');
            const busy = async () => {
                const { metrics } = await client.send('Performance.getMetrics');
                return metrics.find((metric) => metric.name === 'TaskDuration').value;
            };
            const callbacksBefore = await page.evaluate(() => window.rqpaWatch.callbacks);
            const busyBefore = await busy();
            await new Promise((resolve) => setTimeout(resolve, 2000));
            const busyAfter = await busy();
            const callbacksAfter = await page.evaluate(() => window.rqpaWatch.callbacks);
            assert.equal(callbacksAfter - callbacksBefore, 0, 'timer or frame callbacks ran while the game waited');
            // Chromium's own work for the page over the two seconds: a page
            // that polled would be busy for a good part of them.
            assert.ok(busyAfter - busyBefore < 0.05, `the page was busy ${busyAfter - busyBefore} s of 2 s`);
            await client.detach();
        }));

    it('takes the keyboard focus on load and makes no sound before the first key', () =>
        withGame(async (page) => {
            assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
            assert.equal(await page.evaluate(() => window.rqpaWatch.audioContexts), 0);
        }));

    it('follows the size of the page, with square pixels', () =>
        withGame(async (page) => {
            // The text screen (640x400) at the largest whole factor of 640x480.
            for (const [width, height, shownWidth] of [
                [800, 600, 640],
                [2000, 1600, 1920],
                [1400, 1100, 1280],
            ]) {
                await page.setViewport({ width, height, deviceScaleFactor: 1 });
                await page.waitForFunction(
                    (wanted) => document.getElementById('screen').getBoundingClientRect().width === wanted, {},
                    shownWidth);
            }
        }, undefined, '?square-pixels'));
});

// A click on the picture at the name's question brings the keys on the
// page, the answer field among them.
async function toTheAnswerField(page) {
    await page.click('#screen');
    await page.waitForSelector('#typing:not([hidden])');
}

describe('typing at a physical keyboard', () => {
    // Where the keys go in: the picture, as the page starts, or the element
    // the system keyboard types into, once a tap has focused it.
    for (const focused of ['screen', 'typing']) {
        it(`reaches the game once a key, with the ${focused} element focused`, () =>
            withGame(async (page) => {
                await page.focus('#screen');
                await page.keyboard.type('y');
                await page.keyboard.press('Enter');
                await waitForText(page, 'HIGHEST SCORER');
                await keyWait(page);
                if (focused === 'typing') {
                    await toTheAnswerField(page);
                }
                await page.focus(`#${focused}`);
                assert.equal(await page.evaluate(() => document.activeElement.id), focused);
                await page.keyboard.type('Ann Lee');
                await page.waitForFunction(() => window.rqpaPage.screenText().includes('Ann Lee'));
                await page.keyboard.press('Backspace');
                await page.keyboard.press('Backspace');
                await page.keyboard.type('x');
                await page.keyboard.press('Enter');
                await keyWait(page);
                const rows = await screenRows(page);
                assert.ok(rows.includes("What is your wrestler's name? Ann Lx"), rows.join('\n'));
                assert.equal(lastRow(rows), 'How many points for Hit Points?');
            }));
    }

    it("erases one character at the system keyboard's deleteContentBackward", () =>
        withGame(async (page) => {
            await answer(page, 'n');
            await toTheAnswerField(page);
            await page.focus('#typing');
            for (const character of 'no') {
                await page.keyboard.sendCharacter(character);
            }
            await page.waitForFunction(() => window.rqpaPage.screenText().includes('name? no'));
            const inputTypes = await page.evaluate(() => {
                const seen = [];
                document.getElementById('typing').addEventListener('input', (event) => seen.push(event.inputType));
                document.execCommand('delete');
                return seen;
            });
            assert.deepEqual(inputTypes, ['deleteContentBackward']);
            await page.waitForFunction(() => window.rqpaPage.screenText().split('\n').includes(
                "What is your wrestler's name? n"));
            await page.keyboard.press('Enter');
            await keyWait(page);
            assert.ok((await screenRows(page)).includes("What is your wrestler's name? n"));
            assert.equal(lastRow(await screenRows(page)), 'How many points for Hit Points?');
        }));
});

describe('the 16-colour presentation', () => {
    it('shows the title outlines and the title line in their colours, square pixels at a whole scale', () =>
        withGame(async (page) => {
            await toTheTitle(page, true);
            const picture = await canvasShot(page);
            assert.deepEqual(picture.size, { width: 640, height: 480 });
            // 1400x1100 holds the 640x480 screen twice over, in the middle.
            assert.equal(picture.shot.width, 1280);
            assert.equal(picture.shot.height, 960);
            assert.equal(picture.box.x, (1400 - 1280) / 2);
            checkOutlines(picture, kVgaOutlines);
            // Every pixel of the screen's corner stands whole, two by two.
            for (const [x, y] of [[2, 2], [3, 2], [2, 3], [3, 3]]) {
                assert.equal(hex(picture.shot.rgb(x, y)), hex(kColours[12]));
            }
            // Row 4, columns 13 to 64: the title line, yellow on black only.
            let lit = 0;
            for (let y = 48; y < 64; ++y) {
                for (let x = 96; x < 512; ++x) {
                    const shown = picture.pixel(x, y);
                    if (shown !== kColours[0]) {
                        assert.equal(hex(shown), hex(kColours[14]), `title line pixel (${x}, ${y})`);
                        ++lit;
                    }
                }
            }
            assert.ok(lit > 1000, `only ${lit} pixels of the title line are lit`);
        }, undefined, '?square-pixels'));

    it('hands the title tune to WebAudio, 25 square notes, 7.5 s in all, then pauses the audio device', () =>
        withGame(async (page) => {
            await toTheTitle(page, true);
            // The first key let the page sound: the audio device runs the tune.
            await page.waitForFunction(() => window.rqpaWatch.context?.state === 'running');
            await keyWait(page); // creation asks for the name once the tune has played
            const notes = await page.evaluate(() => window.rqpaWatch.oscillators);
            assert.equal(notes.length, 25);
            let total = 0;
            notes.forEach((note, index) => {
                assert.equal(note.type, 'square');
                assert.ok(note.keysBefore > 0, 'a note before the first key');
                // Equal temperament: a whole number of semitones from C of octave 4.
                const semitones = 12 * Math.log2(note.frequency / (4186 / 4));
                assert.ok(Math.abs(semitones - Math.round(semitones)) < 1e-3, `note ${index} at ${note.frequency} Hz`);
                if (index > 0) {
                    assert.ok(Math.abs(note.start - notes[index - 1].stop) < 1e-6, `a gap before note ${index}`);
                }
                total += note.stop - note.start;
            });
            assert.ok(Math.abs(total - 7.5) < 1e-6, `the tune lasts ${total} s`);
            await page.waitForFunction(() => window.rqpaWatch.context.state === 'suspended');
        }));

    it('plays a whole typed run to the defeat, stores it, and shows it on the title of another game', () =>
        withGame(async (page) => {
            await toTheTitle(page, true);
            await keyWait(page);
            assert.equal(lastRow(await screenRows(page)), "What is your wrestler's name?");
            await answer(page, '"Doe, John"');
            assert.equal(lastRow(await screenRows(page)), 'How many points for Hit Points?');
            await answer(page, 'ten');
            const rows = await screenRows(page);
            assert.equal(rows.filter((row) => row.trim() !== '').at(-2), 'Redo from start');
            assert.equal(lastRow(rows), 'How many points for Hit Points?');
            await answer(page, '10');
            const summary = await screenRows(page);
            assert.ok(summary.includes('Wrestler  : Doe, John'), summary.join('\n'));
            assert.ok(summary.includes('Hit Points: 10'));
            assert.ok(summary.includes('Dexterity : 20'));
            assert.equal(lastRow(summary), 'Is this correct?');
            await page.keyboard.type('y');
            await page.keyboard.press('Enter');

            assert.ok((await playToTheEnd(page)) > 0, 'the player had no turn');
            await checkFinalScreen(page, { width: 640, height: 480 });
            const record = await storedRecord(page);
            assert.ok(record, 'nothing stored');
            const lines = Buffer.from(record).toString('latin1').split('\r\n');
            // A name with a comma is stored in quotes, which keep it whole.
            assert.equal(lines[0], '"Doe, John"');
            assert.equal(lines[2], kFixedDate);
            assert.equal(lines[3], ' 0 ');
            assert.equal(lines[4], '');
            assert.ok(lines[1].length > 0);

            // The line under the picture offers another game: a reload. It
            // stands below the picture, or over its foot where the page has
            // no room below it.
            const picture = await (await page.$('#screen')).boundingBox();
            const offer = await (await page.$('#status')).boundingBox();
            assert.ok(offer.y + offer.height <= page.viewport().height + 0.5, 'the offer is off the page');
            assert.ok(offer.y + offer.height >= picture.y + picture.height - 0.5, 'the offer is above the foot');
            // The game's line exactly, then the note on a line of its own.
            const below = await page.$$eval('#status > div', (elements) => elements.map((row) => row.textContent));
            assert.equal(below[0], `WINNER: ${lines[1]}!!!`);
            assert.ok(below[1].startsWith('The score record now holds your run. Play again'), below.join('|'));
            await Promise.all([page.waitForNavigation(), page.click('#play-again')]);
            await keyWait(page);
            await toTheTitle(page, true);
            await waitForText(page, `On ${kFixedDate}`);
            const title = await screenRows(page);
            // Row 14: the name from column 20, the opponent from column 50.
            assert.equal(title[13].slice(19, 35), 'Doe, John got to');
            assert.equal(title[13].slice(49), lines[1]);
            assert.equal(title[15].slice(29), `On ${kFixedDate}`);
        }));
});

describe('the 4-colour presentation', () => {
    it('shows the title outlines in the mode-1 palette and the starter record, with square pixels', () =>
        withGame(async (page) => {
            await toTheTitle(page, false);
            const picture = await canvasShot(page);
            assert.deepEqual(picture.size, { width: 320, height: 200 });
            // Square pixels at the same whole factor as the 16-colour screen:
            // 1280x800, with bars above and below.
            assert.equal(picture.shot.width, 1280);
            assert.equal(picture.shot.height, 800);
            checkOutlines(picture, kCgaOutlines);
            for (let y = 4; y < 8; ++y) {
                for (let x = 4; x < 8; ++x) {
                    assert.equal(hex(picture.shot.rgb(x, y)), hex(kColours[7]), `(${x}, ${y}) of the corner's pixel`);
                }
            }
            const rows = await screenRows(page);
            assert.ok(rows[13].includes('got to'), rows.join('\n'));
        }, undefined, '?square-pixels'));

    it('plays to the defeat, whose screen stays, and stores it', () =>
        withGame(async (page) => {
            await toTheTitle(page, false);
            await keyWait(page);
            await answer(page, 'Ann');
            await answer(page, '10');
            await page.keyboard.type('y');
            await page.keyboard.press('Enter');
            await playToTheEnd(page);
            await checkFinalScreen(page, { width: 320, height: 200 });
            const lines = Buffer.from(await storedRecord(page)).toString('latin1').split('\r\n');
            assert.deepEqual([lines[0], lines[2], lines[3]], ['Ann', kFixedDate, ' 0 ']);
        }));
});

describe('a display of 1.5 pixels to the page pixel', () => {
    it('shows the 16-colour title with square pixels at a whole factor of the display pixels', () =>
        withGame(async (page) => {
            await toTheTitle(page, true);
            // 1500x1200 display pixels hold 640x480 twice over.
            const picture = await canvasShot(page);
            assert.equal(picture.shot.width, 1280);
            assert.equal(picture.shot.height, 960);
            checkOutlines(picture, kVgaOutlines);
        }, { width: 1000, height: 800, deviceScaleFactor: 1.5 }, '?square-pixels'));
});

describe('a stored record that ends too soon', () => {
    it('ends the run with the console report, which stays on the screen', () =>
        withGame(async (page) => {
            assert.ok(await storedRecord(page), 'the first visit stored no starter record');
            await replaceStoredRecord(page, 'Only a name\r\n');
            await Promise.all([page.waitForNavigation(), page.reload()]);
            await keyWait(page);
            await answer(page, 'y');
            const rows = await screenRows(page);
            assert.ok(rows.some((row) => row.startsWith('Input past end of file in module RQPA')), rows.join('\n'));
            assert.equal(lastRow(rows), 'Hit any key to return to system');
            await page.keyboard.type(' ');
            await page.waitForSelector('#play-again');
            assert.deepEqual((await canvasShot(page)).size, { width: 640, height: 480 });
            assert.ok((await screenRows(page)).some((row) => row.startsWith('Input past end of file')));
        }));
});
