// The display's frames while the main event's lines flash, in headless
// Chromium at 1280x960: over two seconds of the flashing (from its first
// line), the display frames that showed a new picture, a second, and the
// share of display frames that showed exactly one; 10 runs, the worst and
// the median.
//   node display_frames_bench.mjs WEB_BUILD
// Chromium runs as the page's tests run it (tests/web/harness.js).

import path from 'node:path';

import {
    countPictures, flashingFrames, playToTheMainEvent, startBrowser, startServer,
} from '../../tests/web/harness.js';

const kRuns = 10;
const build = path.resolve(process.argv[2] || 'build-web');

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
            await playToTheMainEvent(page);
            // Two seconds from the first display frame that shows the lines.
            const frames = await flashingFrames(page, 120);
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
