// The page's resume in headless Chromium: from the navigation to the first
// frame drawn, a page that opens on a run in progress of 200 keys (played
// back at once to its last wait, whose picture is that first frame), beside
// the first frame of a new run, measured in turn in the same run.
//   node resume_bench.mjs WEB_BUILD
// Chromium runs as the page's tests run it (tests/web/harness.js).

import path from 'node:path';

import { openGame, keyWait, lastRow, screenRows, startBrowser, startServer } from '../../tests/web/harness.js';

import { firstDrawing, watchFirstDrawing } from './first_drawing.mjs';

const kRuns = 15;
const kKeys = 200;
const kTarget = 1.5;

const build = path.resolve(process.argv[2] || 'build-web');

// The stored run's lines.
function storedLines(page) {
    return page.evaluate(
        () =>
            new Promise((resolve) => {
                const open = indexedDB.open('rqpa-run', 1);
                open.onsuccess = () => {
                    const read = open.result.transaction('lines').objectStore('lines').getAll();
                    read.onsuccess = () => resolve(read.result);
                };
            }),
    );
}

const keysOf = (lines) => lines.filter((line) => line.startsWith('key ')).length;

// A run played at the keyboard to its first wait after `kKeys` keys: the
// 4-colour presentation, 24 hit points for a long bout, moves that are always
// blocked.
async function runOfKeys(browser, url) {
    const { page, context } = await openGame(browser, url);
    const answers = ['n', 'Bench Presser', '24', 'y'];
    let move = 100;
    for (;;) {
        const lines = await storedLines(page);
        const row = lastRow(await screenRows(page));
        if (keysOf(lines) >= kKeys) {
            await context.close();
            return { lines, row };
        }
        const kind = await page.$eval('#screen', (element) => element.dataset.awaiting);
        if (row === 'Which move?') {
            await page.keyboard.type(String(move));
            await page.keyboard.press('Enter');
            move = move === 100 ? 101 : 100;
        } else if (answers.length > 0 && kind !== 'any-key') {
            await page.keyboard.type(answers.shift());
            await page.keyboard.press('Enter');
        } else {
            await page.keyboard.type(' ');
        }
        await Promise.race([keyWait(page), page.waitForSelector('#play-again')]);
        if (await page.$('#play-again')) {
            throw new Error(`the run ended before ${kKeys} keys`);
        }
    }
}

// Navigation to the first frame, in a browser context of its own, with the
// run of `lines` stored in progress (none: a new run).
async function firstFrame(browser, url, lines) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    page.setDefaultTimeout(120000);
    await page.setViewport({ width: 1280, height: 960, deviceScaleFactor: 1 });
    if (lines) {
        // The origin's storage, written from a page of it with none of the
        // game: the lines, and the mark that a run is in progress.
        await page.goto(url + 'bench-reference/');
        await page.evaluate(
            (kept) =>
                new Promise((resolve, reject) => {
                    localStorage.setItem('rqpa-run-in-progress', '1');
                    const open = indexedDB.open('rqpa-run', 1);
                    open.onupgradeneeded = () => open.result.createObjectStore('lines');
                    open.onsuccess = () => {
                        const transaction = open.result.transaction('lines', 'readwrite');
                        kept.forEach((line, at) => transaction.objectStore('lines').put(line, at));
                        transaction.oncomplete = () => {
                            open.result.close();
                            resolve();
                        };
                        transaction.onerror = () => reject(transaction.error);
                    };
                }),
            lines,
        );
    }
    await page.evaluateOnNewDocument(watchFirstDrawing);
    await page.goto(url);
    const time = await firstDrawing(page);
    const row = lastRow(await screenRows(page));
    await context.close();
    return { time, row };
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function summary(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return `${median(values).toFixed(1)} (${sorted[0].toFixed(1)} to ${sorted.at(-1).toFixed(1)})`;
}

const server = await startServer(build);
const chromium = await startBrowser();
let status = 0;
try {
    const { lines, row: stoppedAt } = await runOfKeys(chromium.browser, server.url);
    const fresh = [];
    const resumed = [];
    let resumedRow = '';
    for (let run = 0; run < kRuns; ++run) {
        fresh.push((await firstFrame(chromium.browser, server.url)).time);
        const resume = await firstFrame(chromium.browser, server.url, lines);
        resumed.push(resume.time);
        resumedRow = resume.row;
        if (resume.row !== stoppedAt) {
            throw new Error(`the run resumed at "${resume.row}", not at its last wait, "${stoppedAt}"`);
        }
    }
    const ratio = median(resumed) / median(fresh);
    console.log('navigation to the first frame drawn, ms (median, min to max of %d):', kRuns);
    console.log(`  a new run                       ${summary(fresh)}`);
    console.log(`  a run of ${keysOf(lines)} keys resumed       ${summary(resumed)} (at "${resumedRow}")`);
    console.log(`  ratio                           ${ratio.toFixed(2)} (target <= ${kTarget})`);
    if (ratio > kTarget) {
        status = 1;
    }
} finally {
    await chromium.close();
    await server.stop();
}
process.exit(status);
