// The page's runs, in headless Chromium: the run in progress kept in the
// browser's storage as it is played, so that a reload at any wait gives back
// the same picture and the run goes on to the same end; a finished run
// forgotten, New game abandoning one; and a run shared by its link, played
// back at its pace and keeping nothing.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { describe, it } from 'node:test';

import {
    awaited,
    gamesForTheseTests,
    keyWait,
    lastRow,
    openGame,
    screenRows,
    startServer,
    storedRecord,
    webBuild,
} from './harness.js';

const { withGame, served } = gamesForTheseTests();

// The canvas's pixels, as the page drew them (the keys laid over the
// picture's foot are no part of them).
async function picture(page) {
    // Once the page has drawn its newest frame (it draws at the display's).
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    return page.$eval('#screen', (canvas) => ({ width: canvas.width, height: canvas.height, png: canvas.toDataURL() }));
}

// The lines of the run kept in the browser's storage.
function storedRun(page) {
    return page.evaluate(
        () =>
            new Promise((resolve) => {
                const open = indexedDB.open('rqpa-run', 1);
                open.onupgradeneeded = () => open.result.createObjectStore('lines');
                open.onsuccess = () => {
                    const read = open.result.transaction('lines').objectStore('lines').getAll();
                    read.onsuccess = () => resolve(read.result);
                };
            }),
    );
}

// The stored record's bytes, read under the page's Web Lock of the record
// (web_record.js), so that no game's update of it is half seen.
function lockedRecord(page) {
    return page.evaluate(() =>
        navigator.locks.request(
            'rqpa-record',
            () =>
                new Promise((resolve, reject) => {
                    const open = indexedDB.open('/record');
                    open.onerror = () => reject(new Error('no record database'));
                    open.onsuccess = () => {
                        const read = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/record/highscor.rqp');
                        read.onerror = () => reject(new Error('no stored record'));
                        read.onsuccess = () => resolve(read.result ? Array.from(read.result.contents) : null);
                    };
                }),
        ),
    );
}

async function reload(page) {
    await Promise.all([page.waitForNavigation(), page.reload()]);
    await keyWait(page);
}

// The waits of one run at the keyboard: the 4-colour presentation, Ann, 10
// hit points, then moves that are always blocked, to the defeat. `at(wait)`
// runs at each wait, with what it is: `{ number, row, moves, kind }`, and
// says whether it answered a question itself; `answered(wait)` runs once
// the keys of a wait it left to the run are sent.
async function playRun(page, at = async () => {}, answered = async () => {}) {
    const answers = ['n', 'Ann', '10', 'y'];
    let move = 100;
    let moves = 0;
    let bout = [];
    let waits = 0;
    for (let number = 0; ; ++number) {
        assert.ok(number < 2000, 'the run did not end');
        await Promise.race([keyWait(page), page.waitForSelector('#play-again')]);
        if (await page.$('#play-again')) {
            break;
        }
        const row = lastRow(await screenRows(page));
        if (await at({ number, row, moves, kind: await awaited(page) })) {
            // The step answered the question itself.
            answers.shift();
            continue;
        }
        if (row === 'Which move?') {
            bout = await screenRows(page);
            await page.keyboard.type(String(move));
            await page.keyboard.press('Enter');
            move = move === 100 ? 101 : 100;
            ++moves;
        } else if (answers.length > 0 && (await awaited(page)) !== 'any-key') {
            await page.keyboard.type(answers.shift());
            await page.keyboard.press('Enter');
        } else {
            await page.keyboard.type(' ');
        }
        await answered({ number, row, moves });
        waits = number + 1;
    }
    await page.waitForSelector('#share-run');
    return {
        waits,
        lines: await page.$$eval('#status > div', (rows) => rows.map((row) => row.textContent)),
        screen: await screenRows(page),
        record: await storedRecord(page),
        link: await page.$eval('#share-run', (link) => link.href),
        bout,
    };
}

// The end that matters: the words, the screen and the record.
const endOf = ({ lines, screen, record }) => ({ lines, screen, record });

// Where the reloads come: a predicate on the wait.
const kReloads = [
    ['at the title', (wait) => wait.number === 0],
    ['at a question', (wait) => wait.row === "What is your wrestler's name?"],
    ['in a pause', (wait) => wait.kind === 'any-key' && wait.moves === 1],
    ['at a move', (wait) => wait.row === 'Which move?' && wait.moves === 1],
];

let unbroken = null;
async function runWithoutReload() {
    if (unbroken === null) {
        await withGame(async (page) => {
            unbroken = await playRun(page);
        });
    }
    return unbroken;
}

describe('the run in progress', () => {
    for (const [where, here] of kReloads) {
        it(`reloaded ${where} gives back the same picture, and the run the same end`, async () => {
            const expected = await runWithoutReload();
            await withGame(async (page) => {
                let reloaded = false;
                const end = await playRun(page, async (wait) => {
                    if (!reloaded && here(wait)) {
                        reloaded = true;
                        const before = await picture(page);
                        const kept = await storedRun(page);
                        assert.match(kept[0], /^rqpa-run 1\n/);
                        await reload(page);
                        assert.deepEqual(await picture(page), before);
                        assert.equal(lastRow(await screenRows(page)), wait.row);
                    }
                });
                assert.ok(reloaded);
                assert.deepEqual(endOf(end), endOf(expected));
                // The finished run is forgotten: a reload starts a new game.
                assert.deepEqual(await storedRun(page), []);
                await reload(page);
                assert.equal(lastRow(await screenRows(page)), 'Do you have a VGA monitor?');
                assert.deepEqual(await storedRecord(page), expected.record);
            });
        });
    }

    it('reloaded in the celebration of its defeat, its last key kept, writes the record once', async () => {
        const expected = await runWithoutReload();
        const run = zlib.inflateSync(Buffer.from(expected.link.split('#run=')[1], 'base64url')).toString('latin1');
        const keys = run.split('\n').filter((line) => line.startsWith('key ')).length;
        await withGame(async (page) => {
            const starter = await lockedRecord(page);
            assert.notDeepEqual(starter, expected.record);
            let reloaded = false;
            const end = await playRun(page, undefined, async (wait) => {
                if (wait.number !== expected.waits - 1) {
                    return;
                }
                // The last key is stored, and the defeat's record not yet.
                await page.waitForFunction(
                    (count) =>
                        new Promise((resolve) => {
                            const open = indexedDB.open('rqpa-run', 1);
                            open.onupgradeneeded = () => open.result.createObjectStore('lines');
                            open.onsuccess = () => {
                                const read = open.result.transaction('lines').objectStore('lines').getAll();
                                read.onsuccess = () =>
                                    resolve(read.result.filter((line) => line.startsWith('key ')).length >= count);
                            };
                        }),
                    { polling: 50 },
                    keys,
                );
                assert.deepEqual(await lockedRecord(page), starter);
                await Promise.all([page.waitForNavigation(), page.reload()]);
                reloaded = true;
            });
            assert.ok(reloaded);
            assert.deepEqual(endOf(end), endOf(expected));
            assert.deepEqual(await lockedRecord(page), expected.record);
            assert.deepEqual(await storedRun(page), []);
        });
    });

    it('reloaded while an answer is typed gives back the same picture, and the rest of it goes on', async () => {
        const expected = await runWithoutReload();
        await withGame(async (page) => {
            let reloaded = false;
            const end = await playRun(page, async (wait) => {
                if (reloaded || wait.row !== "What is your wrestler's name?") {
                    return false;
                }
                reloaded = true;
                await page.keyboard.type('An');
                await page.waitForFunction(() => window.rqpaPage.screenText().includes("name? An\n"));
                const before = await picture(page);
                await reload(page);
                assert.deepEqual(await picture(page), before);
                await page.keyboard.type('n');
                await page.keyboard.press('Enter');
                return true;
            });
            assert.ok(reloaded);
            assert.deepEqual(endOf(end), endOf(expected));
        });
    });

    it('reloaded offline at a move goes on as it was', async () => {
        const expected = await runWithoutReload();
        const server = await startServer(webBuild());
        let serving = true;
        const { page, context, problems } = await openGame(served().browser, server.url);
        try {
            await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
            let reloaded = false;
            const end = await playRun(page, async (wait) => {
                if (!reloaded && wait.row === 'Which move?' && wait.moves === 1) {
                    reloaded = true;
                    const before = await picture(page);
                    await server.stop();
                    serving = false;
                    await page.setOfflineMode(true);
                    await reload(page);
                    assert.deepEqual(await picture(page), before);
                }
            });
            assert.ok(reloaded);
            assert.deepEqual(endOf(end), endOf(expected));
            assert.deepEqual(problems, []);
        } finally {
            await context.close();
            if (serving) {
                await server.stop();
            }
        }
    });

    it('is abandoned by New game, and a new game starts at the title', () =>
        withGame(async (page) => {
            page.on('dialog', (dialog) => dialog.accept());
            for (const line of ['n', 'Ann']) {
                await page.keyboard.type(line);
                await page.keyboard.press('Enter');
                await keyWait(page);
            }
            assert.ok((await storedRun(page)).length > 4);
            await Promise.all([page.waitForNavigation(), page.click('#new-game')]);
            await keyWait(page);
            assert.equal(lastRow(await screenRows(page)), 'Do you have a VGA monitor?');
            // The new game's own beginning, and nothing of the one left.
            const kept = await storedRun(page);
            assert.ok(kept.length <= 4 && !kept.some((line) => line.startsWith('key ')), kept.join(''));
        }));
});

// A run that wins its first bout: 24 hit points (the opponent's moves seldom
// land), moves 1 and 17 in turn; played to the next bout's first move. The
// picture and the screen there; `atVictory()` runs at the wait after the win.
async function toTheSecondBout(page, atVictory = async () => {}) {
    const answers = ['n', 'Ann', '24', 'y'];
    const moves = [1, 17];
    let won = false;
    for (let waits = 0; ; ++waits) {
        assert.ok(waits < 2000, 'the first bout did not end');
        await Promise.race([keyWait(page), page.waitForSelector('#play-again')]);
        assert.equal(await page.$('#play-again'), null, 'the run ended before its second bout');
        const rows = await screenRows(page);
        const row = lastRow(rows);
        if (!won && rows.join('\n').includes('next challenge')) {
            won = true;
            await atVictory();
        }
        if (row === 'Which move?') {
            if (won) {
                return { rows, picture: await picture(page) };
            }
            await page.keyboard.type(String(moves[waits % 2]));
            await page.keyboard.press('Enter');
        } else if (answers.length > 0 && (await awaited(page)) !== 'any-key') {
            await page.keyboard.type(answers.shift());
            await page.keyboard.press('Enter');
        } else {
            await page.keyboard.type(' ');
        }
    }
}

describe('the run in progress after a victory', () => {
    it('reloaded at the wait after the win gives back the same picture, and goes on to the same bout', async () => {
        let expected = null;
        await withGame(async (page) => {
            expected = await toTheSecondBout(page);
        });
        await withGame(async (page) => {
            let reloaded = false;
            const second = await toTheSecondBout(page, async () => {
                const before = await picture(page);
                await reload(page);
                assert.deepEqual(await picture(page), before);
                reloaded = true;
            });
            assert.ok(reloaded);
            assert.deepEqual(second, expected);
        });
    });
});

describe('a shared run', () => {
    it('plays back at its pace to the same end, with Pause and Faster, and keeps nothing', async () => {
        const expected = await runWithoutReload();
        assert.match(expected.link, /index\.html#run=[A-Za-z0-9_-]+$|\/#run=[A-Za-z0-9_-]+$/);
        await withGame(async (page) => {
            // A run in progress of this browser's own, which the link leaves be.
            await page.keyboard.type('n');
            await page.keyboard.press('Enter');
            await keyWait(page);
            const kept = await storedRun(page);
            const record = await storedRecord(page);
            // Opened in another page of the same browser, as a link is.
            const watching = await page.browserContext().newPage();
            const problems = [];
            watching.on('pageerror', (error) => problems.push(error.message));
            await watching.goto(expected.link);
            await watchLink(watching, expected);
            assert.deepEqual(problems, []);
            assert.deepEqual(await storedRun(page), kept);
            assert.deepEqual(await storedRecord(page), record);
        });
    });
});

describe('a link that holds no run', () => {
    const kLinks = [
        ['of bad letters', '#run=not*base64'],
        ['of no zlib stream', '#run=' + Buffer.from('plain words').toString('base64url')],
        ['of no run', '#run=' + zlib.deflateSync(Buffer.from('hello\n')).toString('base64url')],
        ['past the largest run', '#run=' + zlib.deflateSync(Buffer.alloc(65 << 20, 32)).toString('base64url')],
    ];
    for (const [what, fragment] of kLinks) {
        it(`is refused in a line when ${what}, and plays and keeps nothing`, () =>
            withGame(async (page) => {
                const kept = await storedRun(page);
                const watching = await page.browserContext().newPage();
                const problems = [];
                watching.on('pageerror', (error) => problems.push(error.message));
                await watching.goto(served().url + fragment);
                await watching.waitForFunction(() =>
                    document.getElementById('status').textContent.startsWith('The link holds no run the game can play'));
                assert.equal(await watching.evaluate(() => window.rqpaPage.screenText()), '');
                assert.deepEqual(problems, []);
                assert.ok(kept.length > 0);
                assert.deepEqual(await storedRun(page), kept);
            }));
    }
});

async function watchLink(page, expected) {
            await page.waitForSelector('#replay-pause');
            await page.click('#replay-pause');
            await page.waitForFunction(() => document.querySelector('#replay-pause').textContent === 'Play');
            await page.click('#replay-pause');
            for (let press = 0; press < 3; ++press) {
                await page.click('#replay-faster');
            }
            await page.waitForFunction(() => document.querySelector('#replay-faster').textContent === 'Speed 8\u00d7');
            await page.waitForSelector('#play-again', { timeout: 600000 });
            assert.deepEqual(await screenRows(page), expected.screen);
            const lines = await page.$$eval('#status > div', (rows) => rows.map((row) => row.textContent));
            assert.equal(lines[0], expected.lines[0]);
            assert.match(lines.at(-1), /a replay writes none|did not earn/);
            assert.equal(await page.$('#share-run'), null);
}

// The terminal game (the build of make build, or RQPA_BUILD's).
function terminalGame() {
    const folder = process.env.RQPA_BUILD || fileURLToPath(new URL('../../build', import.meta.url));
    const game = path.join(folder, 'rqpa');
    assert.ok(fs.existsSync(game), `no terminal game at ${game}: build it first (make build)`);
    return game;
}

// Runs the terminal game in a folder of its own with the starter record,
// its output redirected (the stream).
function streamGame(options, input = '') {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'rqpa-run-'));
    try {
        fs.copyFileSync(fileURLToPath(new URL('../../data/highscor.rqp', import.meta.url)),
            path.join(folder, 'highscor.rqp'));
        const played = spawnSync(terminalGame(), options, { cwd: folder, input, encoding: 'latin1', timeout: 60000 });
        const files = Object.fromEntries(fs.readdirSync(folder).map((name) =>
            [name, fs.readFileSync(path.join(folder, name), 'latin1')]));
        return { status: played.status, out: played.stdout, err: played.stderr, files };
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
}

describe('a run across devices', () => {
    it("the page's link plays on the terminal to the same screens", async () => {
        const expected = await runWithoutReload();
        const replay = streamGame(['--replay', expected.link]);
        assert.equal(replay.status, 0, replay.err);
        assert.match(replay.err, /the replay ends as the run did: the run earned the score record/);
        // The bout's screen at the page's last move, row by row, in the
        // terminal's words.
        let from = 0;
        for (const row of expected.bout.map((line) => line.trimEnd()).filter((line) => line !== '')) {
            const at = replay.out.indexOf(row, from);
            assert.ok(at >= 0, `the terminal's replay lacks "${row}"`);
            from = at + row.length;
        }
        assert.ok(replay.out.includes(expected.lines[0]), replay.out.slice(-400));
        // The replay wrote nothing: the record is the starter's still.
        assert.deepEqual(Object.keys(replay.files), ['highscor.rqp']);
    });

    it('a run recorded on the stream plays on the page to the same end', async () => {
        let keys = 'y\nBob\n15\ny\n';
        for (let turn = 1; turn <= 300; ++turn) {
            keys += `${(turn % 16) + 1}\n\n`;
        }
        const played = streamGame(['--record', 'game.rqrun'], keys);
        assert.equal(played.status, 0, played.err);
        const run = played.files['game.rqrun'];
        assert.match(run, /^rqpa-run 1\ngame .*\ninput lines\nperson no\n/);
        const winner = /WINNER: [^\r\n]*!!!/.exec(played.out);
        assert.ok(winner, played.out.slice(-400));
        const link = zlib.deflateSync(Buffer.from(run, 'latin1')).toString('base64url');
        await withGame(async (page) => {
            const watching = await page.browserContext().newPage();
            await watching.goto(served().url + 'index.html#run=' + link);
            await watching.waitForSelector('#replay-faster');
            for (let press = 0; press < 3; ++press) {
                await watching.click('#replay-faster');
            }
            await watching.waitForSelector('#play-again', { timeout: 600000 });
            const lines = await watching.$$eval('#status > div', (rows) => rows.map((row) => row.textContent));
            assert.equal(lines[0], winner[0]);
            assert.match(lines.at(-1), /^the replay ends as the run did: the run earned the score record/);
        });
    });
});
