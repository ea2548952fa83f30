// The page installable and offline, in headless Chromium: its manifest and
// the icons it names, the service worker that keeps its files, a game that
// starts and plays with the server gone, and a new build's files served at
// the next visit once the server is back. The page is served from a copy of
// the build, which the tests change as a new build would.

import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
    decodePng,
    kColours,
    keyWait,
    lastRow,
    openGame,
    screenRows,
    startBrowser,
    startServer,
    waitForText,
    webBuild,
} from './harness.js';

let folder;
let server;
let chromium;

before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'rqpa-page-'));
    fs.cpSync(webBuild(), folder, { recursive: true, filter: (file) => !file.includes('CMakeFiles') });
    server = await startServer(folder);
    chromium = await startBrowser();
});

after(async () => {
    await chromium?.close();
    await server?.stop();
    fs.rmSync(folder, { recursive: true, force: true });
});

// Until the service worker has kept the page's files and controls the page.
async function controlled(page) {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    return page.evaluate(async () => ({
        script: navigator.serviceWorker.controller.scriptURL,
        kept: await caches.keys(),
    }));
}

describe('the page installed', () => {
    it('names its manifest, whose icons are drawn from the title at their sizes', async () => {
        const { page, context, problems } = await openGame(chromium.browser, server.url);
        try {
            const link = await page.$eval('link[rel="manifest"]', (element) => element.href);
            const manifest = JSON.parse(await (await fetch(link)).text());
            assert.equal(manifest.name, 'RQPA');
            assert.equal(manifest.display, 'standalone');
            assert.equal(manifest.orientation, 'any');
            assert.equal(manifest.theme_color, '#000000');
            assert.equal(manifest.background_color, '#000000');
            assert.equal(new URL(manifest.start_url, link).href, server.url);
            // The largest once more, for a launcher that masks its corners:
            // the title's words stand well inside its safe circle.
            assert.deepEqual(manifest.icons.map((icon) => [icon.sizes, icon.purpose ?? 'any']),
                [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]);
            for (const icon of manifest.icons) {
                const response = await fetch(new URL(icon.src, link));
                assert.equal(response.headers.get('content-type'), 'image/png');
                const png = decodePng(Buffer.from(await response.arrayBuffer()));
                const side = Number(icon.sizes.split('x')[0]);
                assert.deepEqual([png.width, png.height], [side, side]);
                // The title's three outlines, outermost first, a unit of
                // 1/64 of the side in from each other's place.
                const unit = side / 64;
                for (const [inset, colour] of [[2, 12], [7, 15], [12, 9]]) {
                    assert.equal(png.rgb(inset * unit, side / 2), kColours[colour], `${side}: outline at ${inset}`);
                    assert.equal(png.rgb(inset * unit - 1, side / 2), kColours[0], `${side}: inside ${inset}`);
                }
            }
            assert.deepEqual(problems, []);
        } finally {
            await context.close();
        }
    });
});

describe('the first visit', () => {
    it('asks the server once for each file, the service worker keeping what the page fetched', async () => {
        const before = server.asked().length;
        const { page, context, problems } = await openGame(chromium.browser, server.url);
        try {
            await controlled(page);
            const asked = server.asked().slice(before);
            const counts = {};
            asked.forEach((file) => {
                counts[file] = (counts[file] ?? 0) + 1;
            });
            assert.deepEqual(Object.entries(counts).filter(([, count]) => count > 1), [], asked.join(' '));
            for (const file of ['/', '/index.js', '/index.wasm', '/sw.js']) {
                assert.equal(counts[file], 1, `${file}: ${asked.join(' ')}`);
            }
            assert.equal(counts['/index.html'], undefined, asked.join(' '));
            // Every file is kept, the page's own address for index.html.
            const kept = await page.evaluate(async () => {
                const cache = await caches.open((await caches.keys())[0]);
                return (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
            });
            assert.deepEqual(kept, ['/', '/icon-192.png', '/icon-512.png', '/index.js', '/index.wasm',
                '/manifest.webmanifest']);
            assert.deepEqual(problems, []);
        } finally {
            await context.close();
        }
    });
});

describe('the page with the network gone, then a new build', () => {
    it('starts and plays offline after one visit, and serves a new build at the next visit online', async () => {
        const { page, context, problems } = await openGame(chromium.browser, server.url);
        try {
            const first = await controlled(page);
            assert.equal(first.script, new URL('sw.js', server.url).href);
            assert.equal(first.kept.length, 1);
            assert.match(first.kept[0], /^rqpa-\d+\.\d+-[0-9a-f]{12}$/);

            // No network at all: the browser offline and the server gone.
            const port = server.port;
            await server.stop();
            server = null;
            await page.setOfflineMode(true);
            await Promise.all([page.waitForNavigation(), page.reload()]);
            await keyWait(page);
            assert.equal(lastRow(await screenRows(page)), 'Do you have a VGA monitor?');
            await page.keyboard.type('y');
            await page.keyboard.press('Enter');
            await waitForText(page, 'HIGHEST SCORER');
            await keyWait(page);
            assert.equal(lastRow(await screenRows(page)), "What is your wrestler's name?");

            // A new build: its page says so, and its service worker keeps
            // its files under a new name.
            const html = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
            const nextHtml = html.replace('<title>', '<meta name="build" content="the next">\n<title>');
            fs.writeFileSync(path.join(folder, 'index.html'), nextHtml);
            const digest = (text) => crypto.createHash('sha256').update(text).digest('hex');
            const worker = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8');
            const nextName = 'rqpa-0.0-000000000000';
            fs.writeFileSync(path.join(folder, 'sw.js'),
                worker.replace(first.kept[0], nextName).replace(digest(html), digest(nextHtml)));
            server = await startServer(folder, port);
            await page.setOfflineMode(false);
            await Promise.all([page.waitForNavigation(), page.reload()]);
            await keyWait(page);
            assert.equal(await page.$eval('meta[name="build"]', (element) => element.content), 'the next');
            await page.waitForFunction((name) => caches.keys().then((names) => names.join() === name), {}, nextName);

            // Offline again: the new build's files are the ones kept.
            await server.stop();
            server = null;
            await page.setOfflineMode(true);
            await Promise.all([page.waitForNavigation(), page.reload()]);
            await keyWait(page);
            assert.equal(await page.$eval('meta[name="build"]', (element) => element.content), 'the next');
            await page.setOfflineMode(false);
            assert.deepEqual(problems, []);
        } finally {
            await context.close();
        }
    });
});
