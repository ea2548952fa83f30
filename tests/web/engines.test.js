// One whole game by the page's keys in the other engines: Firefox ESR
// (puppeteer over WebDriver BiDi) and WebKitGTK, the engine of every
// browser on an iPhone or iPad (Debian's WebKitWebDriver, driven by
// webkit_game.py with Debian's python3-selenium, under Xvfb). Clicks stand
// in for taps, which neither driver gives here.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import puppeteer from 'puppeteer-core';

import { startServer, webBuild } from './harness.js';

const kFirefox = process.env.FIREFOX || '/usr/bin/firefox-esr';
const kWebKitDriver = '/usr/bin/WebKitWebDriver';

let server;
before(async () => {
    server = await startServer(webBuild());
});
after(async () => {
    await server?.stop();
});

// A click on the page's key named `name`, once it is there and in use.
async function clickKey(page, name) {
    const key = await page.waitForFunction((wanted) => [...document.querySelectorAll('#answer-keys button')].find(
        (button) => !button.disabled && (button.getAttribute('aria-label') ?? button.textContent) === wanted), {}, name);
    await key.click();
}

async function keyWait(page) {
    await page.waitForSelector('#screen[data-waiting="key"]');
}

describe('Firefox ESR', { skip: !fs.existsSync(kFirefox) && `no ${kFirefox}` }, () => {
    it("plays a whole run to the defeat by the page's keys, and stores it", async () => {
        const browser = await puppeteer.launch({ browser: 'firefox', executablePath: kFirefox, headless: true });
        try {
            const page = await browser.newPage();
            page.setDefaultTimeout(60000);
            const problems = [];
            page.on('pageerror', (error) => problems.push(error.message));
            await page.setViewport({ width: 390, height: 844 });
            await page.goto(server.url);
            await keyWait(page);
            await page.click('#screen'); // the keys come at the first press
            await clickKey(page, 'Y');
            await page.waitForSelector('#typing:not([hidden])');
            await keyWait(page);
            await page.click('#typing');
            await page.keyboard.type('Ann');
            await clickKey(page, 'Enter');
            for (const key of ['1', '0', 'Enter']) {
                await clickKey(page, key);
            }
            await clickKey(page, 'Y');
            let move = 17;
            for (let waits = 0; !(await page.$('#play-again')); ++waits) {
                assert.ok(waits < 2000, 'the run did not end');
                await Promise.race([keyWait(page), page.waitForSelector('#play-again')]);
                if (await page.$('#play-again')) {
                    break;
                }
                const what = await page.$eval('#screen', (canvas) => canvas.dataset.awaiting);
                if (what === 'choice') {
                    await clickKey(page, String(move));
                    move = move === 17 ? 1 : 17;
                } else {
                    await clickKey(page, 'Continue');
                }
            }
            const lines = await page.$$eval('#status > div', (rows) => rows.map((row) => row.textContent));
            assert.ok(lines.at(-1).startsWith('The score record now holds your run.'), lines.join('|'));
            assert.deepEqual(problems, []);
        } finally {
            await browser.close();
        }
    });
});

describe('WebKitGTK', { skip: !fs.existsSync(kWebKitDriver) && `no ${kWebKitDriver}` }, () => {
    it("plays a whole run to the defeat by the page's keys, and stores it", async () => {
        const script = fileURLToPath(new URL('webkit_game.py', import.meta.url));
        // WebKitGTK draws on a display even for a driver: a virtual one.
        const run = spawn('xvfb-run', ['-a', '/usr/bin/python3', script, server.url], {
            stdio: ['ignore', 'pipe', 'pipe'],
        });
        let said = '';
        run.stdout.on('data', (chunk) => {
            said += chunk;
        });
        run.stderr.on('data', (chunk) => {
            said += chunk;
        });
        const status = await new Promise((resolve) => run.on('exit', resolve));
        assert.equal(status, 0, said);
        assert.match(said, /^The score record now holds your run\./m, said);
    });
});
