// The page as Lighthouse 12.2.3 judges it with its mobile preset (a
// mid-range phone on a slow 4G network), served compressed as a web server
// or a CDN serves it: each file gzipped, with its type. Three runs, each
// in a browser profile of its own (a first visit); the scores of the four
// categories and the figures behind Performance. Also the first visit's
// bytes fetched, against the bytes of the page's files.
//   node lighthouse_bench.mjs WEB_BUILD
// Chromium runs as the page's tests run it (tests/web/harness.js); the
// tools come from tests/web's npm lock file.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

import { startBrowser } from '../../tests/web/harness.js';

const require = createRequire(new URL('../../tests/web/package.json', import.meta.url));
const lighthouse = (await import(require.resolve('lighthouse'))).default;

const kRuns = 3;
const build = path.resolve(process.argv[2] || 'build-web');
const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
};
const kFiles = ['index.html', 'index.js', 'index.wasm', 'sw.js', 'manifest.webmanifest', 'icon-192.png',
    'icon-512.png'];

// The page's files, each gzipped once (PNGs as they are), served on
// 127.0.0.1 with what a static server says of them; counts the bytes sent.
function serveCompressed() {
    const files = new Map();
    for (const file of kFiles) {
        const bytes = fs.readFileSync(path.join(build, file));
        const squeezed = file.endsWith('.png') ? null : zlib.gzipSync(bytes, { level: 9 });
        files.set('/' + file, { bytes, squeezed, type: kTypes[path.extname(file)] });
    }
    files.set('/', files.get('/index.html'));
    const sent = { bytes: 0 };
    const server = http.createServer((request, response) => {
        const file = files.get(new URL(request.url, 'http://here').pathname);
        if (!file) {
            response.writeHead(404).end();
            return;
        }
        const gzip = file.squeezed !== null && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
        const body = gzip ? file.squeezed : file.bytes;
        response.writeHead(200, {
            'Content-Type': file.type,
            'Content-Length': body.length,
            'Cache-Control': 'no-cache',
            ...(gzip ? { 'Content-Encoding': 'gzip', Vary: 'Accept-Encoding' } : {}),
        });
        response.end(body);
        sent.bytes += body.length;
    });
    return new Promise((resolve) =>
        server.listen(0, '127.0.0.1', () => resolve({ server, sent, port: server.address().port, files })));
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

const served = await serveCompressed();
const url = `http://127.0.0.1:${served.port}/`;
const runs = [];
try {
    for (let run = 0; run < kRuns; ++run) {
        const chromium = await startBrowser();
        try {
            const port = Number(new URL(chromium.browser.wsEndpoint()).port);
            const result = await lighthouse(url, {
                port,
                output: 'json',
                logLevel: 'error',
                onlyCategories: ['performance', 'accessibility', 'best-practices', 'seo'],
            });
            const { categories, audits } = result.lhr;
            runs.push({
                scores: Object.fromEntries(Object.entries(categories).map(([name, category]) =>
                    [name, Math.round(category.score * 100)])),
                lcp: audits['largest-contentful-paint'].numericValue,
                fcp: audits['first-contentful-paint'].numericValue,
                cls: audits['cumulative-layout-shift'].numericValue,
                tbt: audits['total-blocking-time'].numericValue,
            });
        } finally {
            await chromium.close();
        }
    }

    // One more first visit, outside Lighthouse: what the server sent until
    // the service worker holds every file, against the page's files.
    served.sent.bytes = 0;
    const chromium = await startBrowser();
    let firstVisit;
    try {
        const page = await (await chromium.browser.createBrowserContext()).newPage();
        await page.goto(url);
        await page.waitForFunction(() => navigator.serviceWorker?.controller != null, { timeout: 60000 });
        const pageBytes = kFiles.reduce((total, file) => {
            const { squeezed, bytes } = served.files.get('/' + file);
            return total + (squeezed ?? bytes).length;
        }, 0);
        firstVisit = served.sent.bytes / pageBytes;
    } finally {
        await chromium.close();
    }

    console.log('Lighthouse 12.2.3, mobile preset, the page served gzipped (median, min to max of %d):', kRuns);
    for (const name of ['performance', 'accessibility', 'best-practices', 'seo']) {
        const scores = runs.map((run) => run.scores[name]);
        console.log(`  ${name.padEnd(16)} ${median(scores)} (${Math.min(...scores)} to ${Math.max(...scores)})`);
    }
    for (const [name, unit] of [['fcp', 'ms'], ['lcp', 'ms'], ['tbt', 'ms'], ['cls', '']]) {
        const values = runs.map((run) => run[name]);
        const shown = (value) => (unit === 'ms' ? Math.round(value) : value.toFixed(3));
        console.log(`  ${name.padEnd(16)} ${shown(median(values))}${unit} (${shown(Math.min(...values))} to ` +
            `${shown(Math.max(...values))})`);
    }
    console.log(`first visit: bytes the server sent / the page's files (gzipped) ${firstVisit.toFixed(2)}`);
} finally {
    served.server.close();
}
