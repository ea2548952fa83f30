// The display's frames while the main event's lines flash, in headless
// Chromium at 1280x960: over two seconds of the flashing (from its first
// line), the display frames that showed a new picture, a second, and the
// share of display frames that showed exactly one; 10 runs, the worst and
// the median.
//   node display_frames_bench.mjs WEB_BUILD
// Chromium runs as the page's tests run it (tests/web/harness.js).

import path from 'node:path';

import { keyWait, startBrowser, startServer, waitForText } from '../../tests/web/harness.js';

const kRuns = 10;
const build = path.resolve(process.argv[2] || 'build-web');

// Runs in the page before its scripts: at each display frame, the
// pictures put on the canvas since the last, and the frame's time.
function countPictures() {
    window.rqpaPictures = { put: 0, frames: [] };
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...given) {
        window.rqpaPictures.put++;
        return put.apply(this, given);
    };
    let seen = 0;
    let counted = false;
    const frame = (time) => {
        const watch = window.rqpaPictures;
        if (watch.counting && counted) {
            watch.frames.push({ time, pictures: watch.put - seen });
        }
        counted = watch.counting === true;
        seen = watch.put;
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
}

const server = await startServer(build);
const chromium = await startBrowser();
const runs = [];
try {
    for (let run = 0; run < kRuns; ++run) {
        const context = await chromium.browser.createBrowserContext();
        try {
            const page = await context.newPage();
            page.setDefaultTimeout(60000);
            await page.setViewport({ width: 1280, height: 960, deviceScaleFactor: 1 });
            await page.evaluateOnNewDocument(countPictures);
            await page.goto(server.url);
            for (const line of ['y', 'Ann', '10', 'y']) {
                await keyWait(page);
                await page.keyboard.type(line);
                await page.keyboard.press('Enter');
            }
            await waitForText(page, 'MAIN EVENT:');
            await page.evaluate(() => {
                window.rqpaPictures.counting = true;
            });
            await page.waitForFunction(() => window.rqpaPictures.frames.length >= 120);
            const frames = await page.evaluate(() => window.rqpaPictures.frames);
            const seconds = (frames.at(-1).time - frames[0].time) / 1000;
            runs.push({
                changed: frames.filter((frame) => frame.pictures > 0).length / seconds,
                once: frames.filter((frame) => frame.pictures === 1).length / frames.length,
            });
        } finally {
            await context.close();
        }
    }
} finally {
    await chromium.close();
    await server.stop();
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const changed = runs.map((run) => run.changed);
const once = runs.map((run) => run.once * 100);
console.log('while the lines flash, 1280x960, %d runs (worst, median):', kRuns);
console.log(`  display frames with a new picture, a second   ${Math.min(...changed).toFixed(1)}, ` +
    `${median(changed).toFixed(1)}`);
console.log(`  display frames with exactly one new picture   ${Math.min(...once).toFixed(1)} %, ` +
    `${median(once).toFixed(1)} %`);
