// The page's figures in headless Chromium, each beside a reference measured
// in the same run (bench/web/reference_page.cpp, an empty page built with
// every flag of the page, its file system, storage and embedded record
// included; for the first frame also the same empty page without those):
//   - from the navigation to the end of the first drawing on the shown
//     canvas, the page against the references, which draw the same
//     1280x1200 canvas (20 runs each, in turn);
//   - while the main event's lines flash (16 colours, at 1280x960 and at
//     1920x969): the frames drawn a second and the main thread's busy time a
//     second, against the reference drawing one band of rows a frame at the
//     display's rate;
//   - the page's files, gzipped (each at level 9), against the reference's.
//   node page_bench.mjs WEB_BUILD
// Chromium runs as the page's tests run it (tests/web/harness.js).

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { startBrowser, startServer } from '../../tests/web/harness.js';

import { firstDrawing, watchFirstDrawing } from './first_drawing.mjs';

const kRuns = 20;
const kFlashRuns = 3;
const kViewport = { width: 1280, height: 960, deviceScaleFactor: 1 };
// The flashing lines also on a maximised browser window of a 1920x1080
// desktop, where the 16-colour screen is no exact multiple and goes through
// the sharp step.
const kWideViewport = { width: 1920, height: 969, deviceScaleFactor: 1 };
// How long the reference animates for its figures.
const kReferenceSeconds = 2.4;

const build = path.resolve(process.argv[2] || 'build-web');
const reference = path.join(build, 'bench-reference');
const bareReference = path.join(build, 'bench-reference-bare');
for (const folder of [build, reference, bareReference]) {
    if (!fs.existsSync(path.join(folder, 'index.html'))) {
        throw new Error(`no page in ${folder}: build the web page with its benchmark reference first`);
    }
}

// Runs in the page before its scripts: the frames, each frame the game's
// device shows (a call of the page's show, whether it draws rows or none
// changed) or each one the reference draws.
function countFrames() {
    const watch = { frames: 0 };
    window.rqpaBench = watch;
    let game;
    Object.defineProperty(window, 'rqpaPage', {
        configurable: true,
        get: () => game,
        set(page) {
            const show = page.show;
            page.show = function (...given) {
                watch.frames++;
                return show.apply(this, given);
            };
            game = page;
        },
    });
    const draw = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...given) {
        if (game === undefined) {
            watch.frames++;
        }
        return draw.apply(this, given);
    };
}

async function openPage(browser, url, viewport = kViewport) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    page.setDefaultTimeout(120000);
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument(countFrames);
    await page.evaluateOnNewDocument(watchFirstDrawing);
    await page.goto(url);
    return { page, context };
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function summary(values, digits = 1) {
    const sorted = [...values].sort((a, b) => a - b);
    return `${median(values).toFixed(digits)} (${sorted[0].toFixed(digits)} to ${sorted.at(-1).toFixed(digits)})`;
}

async function firstFrame(browser, url) {
    const { page, context } = await openPage(browser, url);
    const time = await firstDrawing(page);
    await context.close();
    return time;
}

async function busySeconds(client) {
    const { metrics } = await client.send('Performance.getMetrics');
    return metrics.find((metric) => metric.name === 'TaskDuration').value;
}

async function keyWait(page) {
    await page.waitForSelector('#screen[data-waiting="key"]');
}

async function answer(page, text) {
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
    await keyWait(page);
}

// The game to the main event, then its flashing lines measured: frames shown
// and main-thread time, from the first frame with the announcement to the
// key wait after it.
async function flashing(browser, url, viewport) {
    const { page, context } = await openPage(browser, url, viewport);
    await keyWait(page);
    await answer(page, 'y');
    await answer(page, 'Bench Presser');
    await answer(page, '10');
    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    await page.keyboard.type('y');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('MAIN EVENT:'),
        { polling: 'mutation' });
    const busyBefore = await busySeconds(client);
    const [start, framesBefore] = await page.evaluate(() => [performance.now(), window.rqpaBench.frames]);
    await keyWait(page);
    const busyAfter = await busySeconds(client);
    const [end, framesAfter] = await page.evaluate(() => [performance.now(), window.rqpaBench.frames]);
    await context.close();
    const seconds = (end - start) / 1000;
    return { fps: (framesAfter - framesBefore) / seconds, busy: ((busyAfter - busyBefore) * 1000) / seconds, seconds };
}

async function animating(browser, url, viewport) {
    const { page, context } = await openPage(browser, url + '?frames', viewport);
    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    await page.waitForFunction(() => window.rqpaBench.frames > 10);
    const busyBefore = await busySeconds(client);
    const [start, framesBefore] = await page.evaluate(() => [performance.now(), window.rqpaBench.frames]);
    await new Promise((resolve) => setTimeout(resolve, kReferenceSeconds * 1000));
    const busyAfter = await busySeconds(client);
    const [end, framesAfter] = await page.evaluate(() => [performance.now(), window.rqpaBench.frames]);
    await context.close();
    const seconds = (end - start) / 1000;
    return { fps: (framesAfter - framesBefore) / seconds, busy: ((busyAfter - busyBefore) * 1000) / seconds };
}

function gzipSizes(folder) {
    const sizes = {};
    for (const name of fs.readdirSync(folder).sort()) {
        if (/^index\.(html|js|wasm)$/.test(name)) {
            sizes[name] = zlib.gzipSync(fs.readFileSync(path.join(folder, name)), { level: 9 }).length;
        }
    }
    return sizes;
}

const server = await startServer(build);
const chromium = await startBrowser();
try {
    const game = [];
    const empty = [];
    const bare = [];
    for (let run = 0; run < kRuns; ++run) {
        game.push(await firstFrame(chromium.browser, server.url));
        empty.push(await firstFrame(chromium.browser, server.url + 'bench-reference/'));
        bare.push(await firstFrame(chromium.browser, server.url + 'bench-reference-bare/'));
    }
    console.log('navigation to the first frame drawn, ms (median, min to max of %d):', kRuns);
    console.log(`  page                 ${summary(game)}`);
    console.log(`  reference            ${summary(empty)}`);
    console.log(`  ratio                ${(median(game) / median(empty)).toFixed(2)}`);
    console.log(`  bare reference       ${summary(bare)}`);
    console.log(`  ratio to the bare    ${(median(game) / median(bare)).toFixed(2)}`);

    for (const viewport of [kViewport, kWideViewport]) {
        const flashes = [];
        for (let run = 0; run < kFlashRuns; ++run) {
            flashes.push(await flashing(chromium.browser, server.url, viewport));
        }
        const references = [];
        for (let run = 0; run < kFlashRuns; ++run) {
            references.push(await animating(chromium.browser, server.url + 'bench-reference/', viewport));
        }
        console.log('while the lines flash, %dx%d (median, min to max of %d):', viewport.width, viewport.height,
            kFlashRuns);
        console.log(`  page frames a second         ${summary(flashes.map((run) => run.fps))}` +
            ` over ${summary(flashes.map((run) => run.seconds), 2)} s`);
        console.log(`  page main thread, ms a second ${summary(flashes.map((run) => run.busy))}`);
        console.log(`  reference frames a second    ${summary(references.map((run) => run.fps))}`);
        console.log(`  reference main thread, ms/s  ${summary(references.map((run) => run.busy))}`);
    }

    const page = gzipSizes(build);
    const referenceFiles = gzipSizes(reference);
    const total = (sizes) => Object.values(sizes).reduce((sum, size) => sum + size, 0);
    console.log('the files, gzipped at level 9, bytes:');
    console.log(`  page       ${total(page)} (${JSON.stringify(page)})`);
    console.log(`  reference  ${total(referenceFiles)} (${JSON.stringify(referenceFiles)})`);
} finally {
    await chromium.close();
    server.stop();
}
