// What the page's tests share: the built page served on this machine only,
// headless Chromium driven by puppeteer-core (Debian's Chromium; nothing is
// downloaded), a fixed clock for the page, a record of what the page hands
// to WebAudio and of the timers it runs, the canvas read from screenshots,
// and the screen's text as the device hands it to the page.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import assert from 'node:assert/strict';
import { after, before } from 'node:test';

import puppeteer from 'puppeteer-core';

// The console's colours 0..15 as 0xRRGGBB, read from the game's own table
// (kConsoleColours, wherever in the sources and headers it stands), so the tests check
// the page against the colours the game means rather than a copy.
export const kColours = consoleColours();

function consoleColours() {
    const sources = fileURLToPath(new URL('../../src', import.meta.url));
    for (const name of fs.readdirSync(sources, { recursive: true })) {
        if (!name.endsWith('.cpp') && !name.endsWith('.h')) {
            continue;
        }
        const text = fs.readFileSync(path.join(sources, name), 'utf8');
        const table = /kConsoleColours\s*=\s*\{([^}]*)\}/.exec(text);
        if (table) {
            const colours = [...table[1].matchAll(/0x([0-9a-f]{6})/gi)].map((hex) => parseInt(hex[1], 16));
            if (colours.length !== 16) {
                throw new Error(`the console's colour table in ${name} holds ${colours.length} colours`);
            }
            return colours;
        }
    }
    throw new Error(`no console colour table (kConsoleColours) under ${sources}`);
}

// The moment the page's clock shows (local time): the game seeds its random
// source from it, so every run of a test plays the same game, and dates the
// record with it.
export const kFixedClock = { year: 2026, month: 1, day: 2, hour: 3, minute: 4, second: 5, millisecond: 6 };
export const kFixedDate = '01-02-2026';

// A step of the page that does not come within this long is a failure.
const kStepTimeout = 60000;

export function webBuild() {
    const folder = process.env.RQPA_WEB_BUILD || fileURLToPath(new URL('../../build-web', import.meta.url));
    if (!fs.existsSync(path.join(folder, 'index.html'))) {
        throw new Error(`no built page in ${folder}: run make web first`);
    }
    return folder;
}

// python3's http.server on 127.0.0.1 at `port`, or one the system picks.
export async function startServer(folder, port = 0) {
    const server = spawn('python3', ['-u', '-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory',
        folder], {
        stdio: ['ignore', 'pipe', 'pipe'],
    });
    const served = await new Promise((resolve, reject) => {
        let seen = '';
        server.stdout.on('data', (chunk) => {
            seen += chunk;
            const found = /port (\d+)/.exec(seen);
            if (found) {
                resolve(Number(found[1]));
            }
        });
        server.on('exit', (code) => reject(new Error(`the web server ended (${code}) before it served`)));
        setTimeout(() => reject(new Error('the web server did not start')), 10000);
    });
    // Its request log: the paths asked for, in order.
    const asked = [];
    let logged = '';
    server.stderr.on('data', (chunk) => {
        logged += chunk;
        const lines = logged.split('\n');
        logged = lines.pop();
        for (const line of lines) {
            const request = /"GET (\S+) HTTP/.exec(line);
            if (request) {
                asked.push(request[1]);
            }
        }
    });
    return {
        url: `http://127.0.0.1:${served}/`,
        port: served,
        asked: () => [...asked],
        // Resolves once the server has gone and its port is free.
        stop() {
            const gone = new Promise((resolve) => server.once('exit', resolve));
            server.kill();
            return gone;
        },
    };
}

export async function startBrowser() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rqpa-chromium-'));
    const args = [
        '--disable-gpu',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        `--user-data-dir=${profile}`,
    ];
    if (process.getuid && process.getuid() === 0) {
        args.push('--no-sandbox'); // Chromium's sandbox refuses to run as root
    }
    const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args,
    });
    return {
        browser,
        async close() {
            await browser.close();
            fs.rmSync(profile, { recursive: true, force: true });
        },
    };
}

// Runs in the page before its own scripts, at every load.
function instrumentPage(clock) {
    const watch = { oscillators: [], audioContexts: 0, callbacks: 0, keys: 0, printableKeys: 0, clicks: 0 };
    window.rqpaWatch = watch;

    // The clock the game reads (a new Date) shows the fixed moment; Date.now
    // keeps running for the rest of the page, the file system's timestamps
    // included, by which the stored record's changes are found.
    const fixed = new Date(clock.year, clock.month - 1, clock.day, clock.hour, clock.minute, clock.second,
        clock.millisecond).getTime();
    const RealDate = Date;
    window.Date = class extends RealDate {
        constructor(...given) {
            if (given.length === 0) {
                super(fixed);
            } else {
                super(...given);
            }
        }
    };

    for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame', 'requestIdleCallback']) {
        const schedule = window[name];
        if (schedule) {
            window[name] = function (callback, ...rest) {
                return schedule.call(window, function (...values) {
                    watch.callbacks++;
                    return callback.apply(this, values);
                }, ...rest);
            };
        }
    }

    document.addEventListener('click', () => watch.clicks++, true);
    document.addEventListener('keydown', (event) => {
        watch.keys++;
        if ([...event.key].length === 1) {
            watch.printableKeys++;
        }
    }, true);

    const RealContext = window.AudioContext;
    if (RealContext) {
        window.AudioContext = class extends RealContext {
            constructor(...given) {
                super(...given);
                watch.audioContexts++;
                watch.context = this;
            }
        };
        const create = RealContext.prototype.createOscillator;
        RealContext.prototype.createOscillator = function () {
            const oscillator = create.call(this);
            const note = { keysBefore: watch.keys };
            watch.oscillators.push(note);
            const start = oscillator.start;
            const stop = oscillator.stop;
            oscillator.start = function (when) {
                note.frequency = oscillator.frequency.value;
                note.type = oscillator.type;
                note.start = when;
                return start.call(oscillator, when);
            };
            oscillator.stop = function (when) {
                note.stop = when;
                return stop.call(oscillator, when);
            };
            return oscillator;
        };
    }
}

// A page of its own storage (a fresh browser context) with the game loaded
// and waiting for the first answer.
export async function openGame(browser, url, viewport = { width: 1400, height: 1100, deviceScaleFactor: 1 }) {
    return openPage(await browser.createBrowserContext(), url, viewport);
}

// Another page of the game in `context`, which shares its storage with the
// context's other pages, as a browser's tabs of one site do.
export async function openPage(context, url, viewport = { width: 1400, height: 1100, deviceScaleFactor: 1 }) {
    const page = await context.newPage();
    page.setDefaultTimeout(kStepTimeout);
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument(instrumentPage, kFixedClock);
    await page.goto(url);
    await keyWait(page);
    return { page, context, problems };
}

// Until the game waits for a key with every key typed so far taken.
export async function keyWait(page) {
    await page.waitForSelector('#screen[data-waiting="key"]');
}

// The server and the browser for the tests of one file: started before
// them, stopped after. `withGame(steps, viewport)` runs `steps(page, game)`
// on a game in a page of its own storage, waiting at its first question,
// and checks that the page raised no error meanwhile; each test starts from
// its own, so one that fails leaves the others to tell their own result.
export function gamesForTheseTests() {
    let server;
    let chromium;
    before(async () => {
        server = await startServer(webBuild());
        chromium = await startBrowser();
    });
    after(async () => {
        await chromium?.close();
        server?.stop();
    });
    return {
        // Runs `steps` on a game of its own, at the page's address with
        // `query` (?square-pixels: the whole factors and bars beside the
        // 4:3 default).
        async withGame(steps, viewport, query = '') {
            const game = await openGame(chromium.browser, server.url + query, viewport);
            game.url = server.url + query;
            try {
                await steps(game.page, game);
                assert.deepEqual(game.problems, []);
            } finally {
                await game.context.close();
            }
        },
        // The server and the browser, for tests that open a page their own
        // way.
        served: () => ({ url: server.url, browser: chromium.browser }),
    };
}

// The last row with something on it: the prompt while the game asks.
export function lastRow(rows) {
    return rows.filter((row) => row.trim() !== '').at(-1) ?? '';
}

// Plays a run to its end: `move(number)` answers each move prompt with a
// move that is always blocked (100 and more, never the same twice running),
// `onwards()` every other wait, until the page offers another game. Gives
// the player's turns.
export async function playRun(page, { move, onwards }) {
    let number = 100;
    let turns = 0;
    for (let waits = 0; ; ++waits) {
        assert.ok(waits < 2000, 'the run did not end');
        await Promise.race([keyWait(page), page.waitForSelector('#play-again')]);
        if (await page.$('#play-again')) {
            return turns;
        }
        if (lastRow(await screenRows(page)) === 'Which move?') {
            await move(number);
            number = number === 100 ? 101 : 100;
            ++turns;
        } else {
            await onwards();
        }
    }
}

// Runs in the page before its own scripts (evaluateOnNewDocument): counts
// at each display frame the pictures put on the canvas since the last one,
// once `flashingFrames` starts it.
export function countPictures() {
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

// Answers a new game's questions at the keyboard (a VGA monitor, a name, 10
// hit points) until the main event's lines flash.
export async function playToTheMainEvent(page) {
    for (const line of ['y', 'Ann', '10', 'y']) {
        await keyWait(page);
        await page.keyboard.type(line);
        await page.keyboard.press('Enter');
    }
    await waitForText(page, 'MAIN EVENT:');
}

// The display frames of a page that counts its pictures (countPictures),
// `count` of them from the first that shows a new one on: each with its
// time and the pictures it got.
export async function flashingFrames(page, count) {
    await page.evaluate(() => {
        window.rqpaPictures.counting = true;
    });
    await page.waitForFunction((wanted) => {
        const frames = window.rqpaPictures.frames;
        const first = frames.findIndex((frame) => frame.pictures > 0);
        return first >= 0 && frames.length - first >= wanted;
    }, {}, count);
    const frames = await page.evaluate(() => window.rqpaPictures.frames);
    const first = frames.findIndex((frame) => frame.pictures > 0);
    return frames.slice(first, first + count);
}

// What a phone and a tablet show: CSS pixels, display pixels to each, touch
// and no physical keyboard.
export const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const kTablet = { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// A tap in the middle of the picture, once the page has had its click.
export async function tapPicture(page) {
    const box = await (await page.$('#screen')).boundingBox();
    const clicks = await page.evaluate(() => window.rqpaWatch.clicks);
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction((before) => window.rqpaWatch.clicks > before, {}, clicks);
}

// A tap on the page's key named `name` (its accessible name) once it is
// there and in use, and once the page has had its click.
export async function tapKey(page, name) {
    const key = await page.waitForFunction((wanted) => [...document.querySelectorAll('#answer-keys button')].find(
        (button) => !button.disabled && (button.getAttribute('aria-label') ?? button.textContent) === wanted), {}, name);
    const box = await key.boundingBox();
    const clicks = await page.evaluate(() => window.rqpaWatch.clicks);
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction((before) => window.rqpaWatch.clicks > before, {}, clicks);
}

// What the game waits for, as the device told the page.
export async function awaited(page) {
    return page.$eval('#screen', (element) => element.dataset.awaiting);
}

// Types the text as keys, then Enter, and waits for the next key wait.
export async function answer(page, text) {
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
    await keyWait(page);
}

// The screen's rows, as the device last handed the page the screen's text.
export async function screenRows(page) {
    const text = await page.evaluate(() => window.rqpaPage.screenText());
    return text.split('\n');
}

export async function waitForText(page, words) {
    await page.waitForFunction((wanted) => window.rqpaPage.screenText().includes(wanted), {}, words);
}

// The canvas as Chromium shows it, from a screenshot of the page in the
// display's own pixels.
export async function canvasShot(page) {
    const box = await (await page.$('#screen')).boundingBox();
    const ratio = page.viewport().deviceScaleFactor;
    const whole = decodePng(await page.screenshot({ type: 'png' }));
    const left = Math.round(box.x * ratio);
    const top = Math.round(box.y * ratio);
    const shot = {
        width: Math.round(box.width * ratio),
        height: Math.round(box.height * ratio),
        rgb: (x, y) => whole.rgb(left + x, top + y),
    };
    // The picture's own size, which the page keeps beside the canvas.
    const size = await page.$eval('#screen', (element) => ({
        width: Number(element.dataset.pictureWidth),
        height: Number(element.dataset.pictureHeight),
    }));
    return {
        box,
        shot,
        // The colour shown for pixel (x, y) of the screen model: the middle
        // of the area it covers on the display.
        pixel(x, y) {
            return shot.rgb(Math.floor(((x + 0.5) * shot.width) / size.width),
                Math.floor(((y + 0.5) * shot.height) / size.height));
        },
        size,
    };
}

// The record as the browser stores it (Emscripten's IDBFS database of the
// record's folder).
export async function storedRecord(page) {
    return page.evaluate(
        () =>
            new Promise((resolve, reject) => {
                const open = indexedDB.open('/record');
                open.onerror = () => reject(new Error('no record database'));
                open.onsuccess = () => {
                    const store = open.result.transaction('FILE_DATA').objectStore('FILE_DATA');
                    const read = store.get('/record/highscor.rqp');
                    read.onerror = () => reject(new Error('no stored record'));
                    read.onsuccess = () =>
                        resolve(read.result ? Array.from(read.result.contents) : null);
                };
            }),
    );
}

// Replaces the stored record's bytes, as another program sharing the
// browser's storage might; the page reads them at its next load.
export async function replaceStoredRecord(page, text) {
    await page.evaluate(
        (bytes) =>
            new Promise((resolve, reject) => {
                const open = indexedDB.open('/record');
                open.onerror = () => reject(new Error('no record database'));
                open.onsuccess = () => {
                    const store = open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
                    const read = store.get('/record/highscor.rqp');
                    read.onsuccess = () => {
                        const entry = read.result;
                        entry.contents = new Uint8Array(bytes);
                        entry.timestamp = new Date(entry.timestamp.getTime() + 1000);
                        const write = store.put(entry, '/record/highscor.rqp');
                        write.onsuccess = () => resolve();
                        write.onerror = () => reject(new Error('the record was not replaced'));
                    };
                    read.onerror = () => reject(new Error('no stored record'));
                };
            }),
        Array.from(Buffer.from(text, 'latin1')),
    );
}

export function hex(rgb) {
    return '#' + rgb.toString(16).padStart(6, '0');
}

// An 8-bit RGB or RGBA PNG, as Chromium's screenshots are.
export function decodePng(buffer) {
    let offset = 8;
    let width = 0;
    let height = 0;
    let colourType = 0;
    const data = [];
    while (offset < buffer.length) {
        const length = buffer.readUInt32BE(offset);
        const type = buffer.toString('ascii', offset + 4, offset + 8);
        const body = buffer.subarray(offset + 8, offset + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            colourType = body[9];
            if (body[8] !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0) {
                throw new Error('a PNG of a kind the tests do not read');
            }
        } else if (type === 'IDAT') {
            data.push(body);
        } else if (type === 'IEND') {
            break;
        }
        offset += 12 + length;
    }
    const channels = colourType === 6 ? 4 : 3;
    const stride = width * channels;
    const raw = zlib.inflateSync(Buffer.concat(data));
    const pixels = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = pixels.subarray(y * stride, (y + 1) * stride);
        const above = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
        for (let i = 0; i < stride; ++i) {
            const a = i >= channels ? out[i - channels] : 0;
            const b = above[i];
            const c = i >= channels ? above[i - channels] : 0;
            let predicted = 0;
            if (filter === 1) {
                predicted = a;
            } else if (filter === 2) {
                predicted = b;
            } else if (filter === 3) {
                predicted = (a + b) >> 1;
            } else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a);
                const pb = Math.abs(p - b);
                const pc = Math.abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out[i] = (line[i] + predicted) & 0xff;
        }
    }
    return {
        width,
        height,
        rgb(x, y) {
            const at = y * stride + x * channels;
            return (pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2];
        },
    };
}
