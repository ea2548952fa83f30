// The page judged as a whole, in headless Chromium: axe-core finds no
// violation on the title, a question, a bout and the end, on a phone and on
// a desktop, nothing moves at load, and the flashing lines bring the display
// one new picture a frame.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { AxePuppeteer } from '@axe-core/puppeteer';

import {
    countPictures, flashingFrames, gamesForTheseTests, keyWait, kPhone, playRun, playToTheMainEvent, tapKey,
    waitForText,
} from './harness.js';

const { withGame, served } = gamesForTheseTests();

async function violations(page, where) {
    const results = await new AxePuppeteer(page).analyze();
    return results.violations.map((violation) => `${where}: ${violation.id} (${violation.nodes.length})`);
}

// Answers a question at the keyboard or by the page's keys.
async function answerBy(page, phone, keys, typed) {
    if (phone) {
        for (const key of keys) {
            await tapKey(page, key);
        }
    } else {
        await page.keyboard.type(typed);
        await page.keyboard.press('Enter');
    }
}

describe('axe-core', () => {
    for (const [where, viewport] of [['a phone', kPhone], ['a desktop', undefined]]) {
        it(`finds no violation on ${where}: the question, the title, a bout, the end`, () =>
            withGame(async (page) => {
                const phone = viewport !== undefined;
                const found = await violations(page, 'the question');
                await answerBy(page, phone, ['Y'], 'y');
                await waitForText(page, 'HIGHEST SCORER');
                found.push(...(await violations(page, 'the title')));
                await keyWait(page);
                if (phone) {
                    await page.waitForSelector('#typing:not([hidden])');
                    await page.focus('#typing');
                    await page.keyboard.sendCharacter('Ann');
                    await tapKey(page, 'Enter');
                } else {
                    await page.keyboard.type('Ann');
                    await page.keyboard.press('Enter');
                }
                await keyWait(page);
                await answerBy(page, phone, ['1', '0', 'Enter'], '10');
                await keyWait(page);
                await answerBy(page, phone, ['Y'], 'y');
                await page.waitForFunction(() => window.rqpaPage.screenText().includes('Which move?'));
                await keyWait(page);
                found.push(...(await violations(page, 'a bout')));
                let move = 17;
                await playRun(page, {
                    async move() {
                        await answerBy(page, phone, [String(move)], String(move));
                        move = move === 17 ? 1 : 17;
                    },
                    onwards: () => (phone ? tapKey(page, 'Continue') : page.keyboard.type(' ')),
                });
                found.push(...(await violations(page, 'the end')));
                assert.deepEqual(found, []);
            }, viewport));
    }
});

// Runs in the page before its scripts: the layout shifts the browser sees.
function watchShifts() {
    window.rqpaShifts = [];
    new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
            const moved = entry.sources.map((source) => source.node?.id || source.node?.nodeName).join(' ');
            window.rqpaShifts.push(`${entry.value} (${moved})`);
        }
    }).observe({ type: 'layout-shift', buffered: true });
}

describe('the page at load', () => {
    for (const [where, viewport] of [['a phone', kPhone], ['a desktop', { width: 1400, height: 1100 }]]) {
        it(`moves nothing once shown, on ${where}`, async () => {
            const { browser, url } = served();
            const context = await browser.createBrowserContext();
            try {
                const page = await context.newPage();
                await page.setViewport(viewport);
                await page.evaluateOnNewDocument(watchShifts);
                await page.goto(url);
                await keyWait(page);
                // Two frames more, for any shift the first drawing brings.
                await page.evaluate(() => new Promise((resolve) =>
                    requestAnimationFrame(() => requestAnimationFrame(resolve))));
                assert.deepEqual(await page.evaluate(() => window.rqpaShifts), []);
            } finally {
                await context.close();
            }
        });
    }
});

// The main event's lines flash at the game's paced steps: each display
// frame is to show the newest of them, none twice and none skipped, in
// every run however the page's timers fall against the display's frames;
// and the flashing keeps the game's pace (2.40 s), not the display's, nor
// half of it.
const kFlashSeconds = 2.4;

describe('the flashing lines', () => {
    it('bring one new picture at nearly every display frame at the game\'s pace, in each of 5 runs', async () => {
        const { browser, url } = served();
        for (let run = 0; run < 5; ++run) {
            const context = await browser.createBrowserContext();
            try {
                const page = await context.newPage();
                await page.setViewport({ width: 1280, height: 960, deviceScaleFactor: 1 });
                await page.evaluateOnNewDocument(countPictures);
                await page.goto(url);
                await playToTheMainEvent(page);
                const frames = await flashingFrames(page, 120);
                const once = frames.filter((frame) => frame.pictures === 1).length;
                assert.ok(once >= 0.95 * frames.length,
                    `run ${run}: ${once} of ${frames.length} display frames had one new picture: ` +
                    frames.map((frame) => frame.pictures).join(''));
                await keyWait(page);
                const seconds = (await page.evaluate(() => performance.now()) - frames[0].time) / 1000;
                assert.ok(seconds >= kFlashSeconds - 0.1 && seconds < kFlashSeconds * 1.6,
                    `run ${run}: the lines flashed for ${seconds.toFixed(2)} s`);
            } finally {
                await context.close();
            }
        }
    });
});
