// The page's picture in headless Chromium: where it goes on pages of every
// shape, from a desktop to a phone, in both presentations, and how it looks
// there: pixel-exact at an exact multiple, every outline row of the 4-colour
// screen as thick as the next, the text screen's rows all alike.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
    answer,
    canvasShot,
    hex,
    kColours,
    keyWait,
    screenRows,
    gamesForTheseTests,
    tapKey,
    waitForText,
} from './harness.js';

// Pages in CSS pixels, and their display's pixels to a CSS pixel; the
// phones as a phone's browser shows them.
const kPages = [
    { width: 1280, height: 960, ratio: 1 },
    { width: 1920, height: 969, ratio: 1 },
    { width: 1366, height: 657, ratio: 1 },
    { width: 390, height: 844, ratio: 3, mobile: true },
    { width: 844, height: 390, ratio: 3, mobile: true },
    { width: 500, height: 400, ratio: 1 },
];

// The screens the table visits, by the answer to the display question:
// the question itself on the text screen, then either title.
const kText = { width: 640, height: 400 };
const kVga = { width: 640, height: 480 };
const kCga = { width: 320, height: 200 };

// The largest area of the shape width:height in the output.
function largestOfShape(outputWidth, outputHeight, width, height) {
    if (outputWidth * height <= outputHeight * width) {
        return { width: outputWidth, height: Math.floor((outputWidth * height) / width) };
    }
    return { width: Math.floor((outputHeight * width) / height), height: outputHeight };
}

// Where a picture goes on a page, in the display's pixels. By default the
// largest 4:3 area, centred. With square pixels, the picture as on a
// 640-pixel-wide screen (200-row pictures doubled in height) at the largest
// whole factor of 640x480 that fits, centred; below 640x480, or where that
// factor fills less than two thirds of the width the shape could take, the
// largest area of its shape.
//
// On a touch screen the keys on the page take their room, and the picture
// is where the eye is: in portrait at the top, the keys below it; in
// landscape at the left, the keys beside it.
const kKeysHeight = 300;
const kKeysWidth = 260;

function expectedArea(page, picture, squarePixels) {
    const portrait = page.width <= page.height;
    const keysHeight = page.mobile && portrait ? kKeysHeight : 0;
    const keysWidth = page.mobile && !portrait ? kKeysWidth : 0;
    const width = Math.round((page.width - keysWidth) * page.ratio);
    const height = Math.round((page.height - keysHeight) * page.ratio);
    let area;
    if (!squarePixels) {
        area = largestOfShape(width, height, 4, 3);
    } else {
        const shown = picture.height <= 240 ? 2 * picture.height : picture.height;
        const factor = Math.min(Math.floor(width / 640), Math.floor(height / 480));
        const shape = largestOfShape(width, height, 640, shown);
        // Where the whole factor fills less than two thirds of the shape's
        // width (a phone), the shape's largest area.
        area = factor >= 1 && 3 * 640 * factor >= 2 * shape.width ? { width: 640 * factor, height: shown * factor }
            : shape;
    }
    return {
        ...area,
        x: keysWidth > 0 ? 0 : Math.floor((width - area.width) / 2),
        y: keysHeight > 0 ? 0 : Math.floor((height - area.height) / 2),
    };
}

// The canvas's area on the page in the display's pixels, its own size, and
// whether the page scrolls.
async function shownArea(page, ratio) {
    const box = await (await page.$('#screen')).boundingBox();
    const canvas = await page.$eval('#screen', (element) => ({
        width: element.width,
        height: element.height,
        picture: { width: Number(element.dataset.pictureWidth), height: Number(element.dataset.pictureHeight) },
        scrolls:
            document.documentElement.scrollWidth > document.documentElement.clientWidth ||
            document.documentElement.scrollHeight > document.documentElement.clientHeight ||
            document.documentElement.clientWidth !== window.innerWidth ||
            document.documentElement.clientHeight !== window.innerHeight,
    }));
    return {
        ...canvas,
        x: box.x * ratio,
        y: box.y * ratio,
        shownWidth: box.width * ratio,
        shownHeight: box.height * ratio,
    };
}

// The canvas's own size: the picture at the sharp step's factors, the
// smallest whole ones that reach the area (at least 1); where that is the
// area itself, the picture at its own size, which the browser scales by
// whole pixels.
function canvasSize(area, picture) {
    const factor = (shown, own) => Math.max(1, Math.ceil(shown / own));
    const sharp = [picture.width * factor(area.width, picture.width), picture.height * factor(area.height, picture.height)];
    return sharp[0] === area.width && sharp[1] === area.height ? [picture.width, picture.height] : sharp;
}

function checkArea(shown, expected, what) {
    assert.equal(shown.scrolls, false, `${what}: the page scrolls`);
    assert.deepEqual([shown.width, shown.height], canvasSize(expected, shown.picture), `${what}: the canvas's size`);
    for (const [measured, wanted, name] of [
        [shown.x, expected.x, 'left'],
        [shown.y, expected.y, 'top'],
        [shown.shownWidth, expected.width, 'width'],
        [shown.shownHeight, expected.height, 'height'],
    ]) {
        assert.ok(Math.abs(measured - wanted) <= 0.5, `${what}: ${name} ${measured}, not ${wanted}`);
    }
}

const { withGame } = gamesForTheseTests();

function viewportOf(page) {
    return {
        width: page.width,
        height: page.height,
        deviceScaleFactor: page.ratio,
        isMobile: page.mobile === true,
        hasTouch: page.mobile === true,
    };
}

for (const squarePixels of [false, true]) {
    const query = squarePixels ? '?square-pixels' : '';
    const presentation = squarePixels
        ? 'with square pixels, whole factors and bars'
        : 'by default, the largest 4:3 area';
    describe(`where the picture goes, ${presentation}`, () => {
        for (const size of kPages) {
            const name = `${size.width}x${size.height}${size.ratio !== 1 ? ` at ratio ${size.ratio}` : ''}`;
            it(`${name}: the text screen and both titles`, async () => {
                for (const display of ['y', 'n']) {
                    await withGame(async (page) => {
                        if (display === 'y') {
                            const shown = await shownArea(page, size.ratio);
                            assert.deepEqual(shown.picture, kText);
                            checkArea(shown, expectedArea(size, kText, squarePixels), `${name}, the text screen`);
                        }
                        if (size.mobile) {
                            await tapKey(page, display.toUpperCase());
                        } else {
                            await page.keyboard.type(display);
                            await page.keyboard.press('Enter');
                        }
                        await waitForText(page, 'HIGHEST SCORER');
                        const picture = display === 'y' ? kVga : kCga;
                        const shown = await shownArea(page, size.ratio);
                        assert.deepEqual(shown.picture, picture);
                        checkArea(shown, expectedArea(size, picture, squarePixels), `${name}, title ${display}`);
                    }, viewportOf(size), query);
                }
            });
        }
    });
}

// Whether a shown colour is the console colour at half its intensity or
// more, in every channel it has.
function atHalfOrMore(shown, colour) {
    for (const shift of [16, 8, 0]) {
        const wanted = (colour >> shift) & 0xff;
        if (wanted > 0 && ((shown >> shift) & 0xff) < wanted / 2) {
            return false;
        }
    }
    return true;
}

// Whether a pixel of the page lies under what the page lays over the
// picture (the page's own keys, in its corner), or next to it.
async function coveredBy(page) {
    const over = await page.$$eval('#page-keys button, #status', (elements) =>
        elements
            .map((element) => element.getBoundingClientRect())
            .filter((box) => box.width > 0)
            .map(({ left, right, top, bottom }) => ({ left, right, top, bottom })));
    return (x, y) =>
        over.some((box) => x >= box.left - 1 && x < box.right + 1 && y >= box.top - 1 && y < box.bottom + 1);
}

describe('the 16-colour title at 1280x960, twice its size', () => {
    it('is pixel-exact: every pixel a two-by-two block of a console colour', async () => {
        await withGame(async (page) => {
            await page.keyboard.type('y');
            await page.keyboard.press('Enter');
            await waitForText(page, 'HIGHEST SCORER');
            const { shot, size } = await canvasShot(page);
            assert.deepEqual(size, kVga);
            assert.deepEqual([shot.width, shot.height], [1280, 960]);
            const covered = await coveredBy(page);
            const palette = new Set(kColours);
            const seen = new Set();
            let shownPixels = 0;
            for (let y = 0; y < 960; ++y) {
                for (let x = 0; x < 1280; ++x) {
                    if (covered(x, y) || covered(x & ~1, y & ~1)) {
                        continue;
                    }
                    ++shownPixels;
                    const shown = shot.rgb(x, y);
                    if (shown !== shot.rgb(x & ~1, y & ~1)) {
                        assert.fail(`(${x}, ${y}) is ${hex(shown)}, its block ${hex(shot.rgb(x & ~1, y & ~1))}`);
                    }
                    if (!palette.has(shown)) {
                        assert.fail(`(${x}, ${y}) is ${hex(shown)}, no console colour`);
                    }
                    seen.add(shown);
                }
            }
            assert.ok(shownPixels > 0.95 * 1280 * 960, `only ${shownPixels} pixels not covered`);
            // The outer outline's corner, the title line's yellow, black.
            assert.equal(hex(shot.rgb(2, 2)), hex(kColours[12]));
            for (const colour of [0, 12, 14, 15, 9]) {
                assert.ok(seen.has(kColours[colour]), `no ${hex(kColours[colour])} on the title`);
            }
        }, viewportOf(kPages[0]));
    });
});

describe('the 4-colour title at 1280x960, 4.8 page rows a pixel row', () => {
    // The outlines' one-pixel rows and columns: (left, top) to (right,
    // bottom) of each, in the mode's pixels.
    const kOutlines = [
        { left: 1, top: 1, right: 311, bottom: 191 },
        { left: 10, top: 10, right: 300, bottom: 180 },
        { left: 20, top: 20, right: 290, bottom: 170 },
    ];
    const kInk = kColours[7];

    let shot;
    let covered;
    before(async () => {
        await withGame(async (page) => {
            await page.keyboard.type('n');
            await page.keyboard.press('Enter');
            await waitForText(page, 'HIGHEST SCORER');
            const picture = await canvasShot(page);
            assert.deepEqual(picture.size, kCga);
            shot = picture.shot;
            covered = await coveredBy(page);
        }, viewportOf(kPages[0]));
    });

    it('fills the 4:3 area: the outer outline runs from the top to the foot, no bars', () => {
        assert.deepEqual([shot.width, shot.height], [1280, 960]);
        // Inked rows of the middle column, from the top and from the foot.
        const inked = (y) => atHalfOrMore(shot.rgb(640, y), kInk);
        let top = 0;
        while (!inked(top)) {
            ++top;
        }
        let foot = 959;
        while (!inked(foot)) {
            --foot;
        }
        // Row 1 starts at 4.8 page rows; row 191 ends at 192 * 4.8.
        assert.ok(top >= 4 && top <= 6, `the outline's top at ${top}`);
        assert.ok(foot >= 920 && foot <= 922, `the outline's foot at ${foot}`);
    });

    it('shows every one-pixel outline row 4 or 5 rows thick, all along its length', () => {
        for (const outline of kOutlines) {
            for (const row of [outline.top, outline.bottom]) {
                // The row's page columns, its ends left out where the
                // outline's columns cross it.
                for (let x = (outline.left + 1) * 4; x < outline.right * 4; ++x) {
                    let thick = 0;
                    let shown = true;
                    for (let y = Math.floor(row * 4.8) - 3; y <= Math.ceil((row + 1) * 4.8) + 3; ++y) {
                        thick += atHalfOrMore(shot.rgb(x, y), kInk) ? 1 : 0;
                        shown &&= !covered(x, y);
                    }
                    if (!shown) {
                        continue;
                    }
                    if (thick < 4 || thick > 5) {
                        assert.fail(`row ${row} at page column ${x} is ${thick} rows thick`);
                    }
                }
            }
            for (const column of [outline.left, outline.right]) {
                // 320 columns to 1280: exactly four a column.
                let wide = 0;
                for (let x = column * 4 - 2; x < (column + 1) * 4 + 2; ++x) {
                    wide += atHalfOrMore(shot.rgb(x, Math.round(((outline.top + outline.bottom) / 2) * 4.8)), kInk)
                        ? 1
                        : 0;
                }
                assert.equal(wide, 4, `column ${column}`);
            }
        }
    });
});

describe('a text screen at 1920x969, 38.76 page rows a text row', () => {
    it('shows its rows of glyphs all of one height, each where 25 equal rows put it', async () => {
        await withGame(async (page) => {
            // Creation, the announcement, then the bout's text screen,
            // filled by refused moves.
            await answer(page, 'y');
            await answer(page, 'Ann');
            await answer(page, '10');
            await page.keyboard.type('y');
            await page.keyboard.press('Enter');
            let rows = [];
            for (let tries = 0; tries < 40; ++tries) {
                await keyWait(page);
                rows = (await screenRows(page)).slice(0, 25);
                if (rows.filter((row) => row.trim() !== '').length >= 20) {
                    break;
                }
                const last = rows.filter((row) => row.trim() !== '').at(-1);
                await page.keyboard.type(last === 'Which move?' ? '100\n' : ' ');
            }
            const { shot, size } = await canvasShot(page);
            assert.deepEqual(size, kText);
            assert.deepEqual([shot.width, shot.height], [1292, 969]);
            const rowHeight = 969 / 25;
            const columnWidth = 1292 / 80;
            // Ink of any colour on the black background, at half the
            // intensity of the dimmer console colours or more.
            const inked = (rgb) => Math.max(rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff) >= 0x55;
            // Each glyph's top and foot: its first and last page rows with
            // ink, within its cell.
            const glyphs = new Map();
            rows.forEach((text, row) => {
                [...text].forEach((character, column) => {
                    // Letters and digits, whose ink keeps off their cell's
                    // edges; the cell's edge pixels, which the smooth step
                    // shares with the next cell's, are left out.
                    if (!/[A-Za-z0-9]/.test(character) || column >= 80) {
                        return;
                    }
                    let top = null;
                    let foot = null;
                    for (let y = Math.ceil(row * rowHeight) + 1; y < Math.floor((row + 1) * rowHeight) - 1; ++y) {
                        const left = Math.ceil(column * columnWidth) + 1;
                        for (let x = left; x < Math.floor((column + 1) * columnWidth) - 1; ++x) {
                            if (inked(shot.rgb(x, y))) {
                                top ??= y;
                                foot = y;
                                break;
                            }
                        }
                    }
                    assert.ok(top !== null, `no ink for ${character} at row ${row + 1}, column ${column + 1}`);
                    if (!glyphs.has(character)) {
                        glyphs.set(character, []);
                    }
                    glyphs.get(character).push({ row, top, height: foot - top + 1 });
                });
            });
            const rowsSeen = new Set();
            for (const [character, seen] of glyphs) {
                for (const glyph of seen) {
                    rowsSeen.add(glyph.row);
                    const first = seen[0];
                    const offset = glyph.top - first.top - (glyph.row - first.row) * rowHeight;
                    assert.ok(Math.abs(offset) <= 1, `${character} of row ${glyph.row + 1} is ${offset} rows off`);
                    assert.ok(Math.abs(glyph.height - first.height) <= 1,
                        `${character} is ${glyph.height} rows high on row ${glyph.row + 1}, ${first.height} on ` +
                            `row ${first.row + 1}`);
                }
            }
            assert.ok(rowsSeen.size >= 20, `glyphs on only ${rowsSeen.size} rows`);
            assert.ok(rowsSeen.has(0) && rowsSeen.has(23), 'the glyphs do not reach from the top row to the 24th');
        }, viewportOf(kPages[1]));
    });
});
