// The score record in the browser's storage, in headless Chromium: it is
// stored by the game's own flushes alone, a storage that fails is said
// once, and pages of one origin that end their runs in either order or
// together keep the better run, each saying only what it did.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { gamesForTheseTests, keyWait, openPage, playRun, screenRows, storedRecord } from './harness.js';

const { withGame } = gamesForTheseTests();

// Answers the questions up to the first bout at the keyboard: the
// 4-colour presentation (the shortest screens), `name`, 10 hit points.
// "bimzek" meets the champion first, and a defeat there is a better run
// (level 6) than any defeat of an ordinary name in the first bout (0).
async function toTheBout(page, name) {
    for (const line of ['n', name, '10', 'y']) {
        await page.keyboard.type(line);
        await page.keyboard.press('Enter');
        await keyWait(page);
    }
}

// The run to its end at the keyboard; gives the lines under the picture.
async function toTheEnd(page) {
    await playRun(page, {
        async move(number) {
            await page.keyboard.type(String(number));
            await page.keyboard.press('Enter');
        },
        onwards: () => page.keyboard.type(' '),
    });
    return page.$$eval('#status > div', (rows) => rows.map((row) => row.textContent));
}

// Counts the page's reads of its storage and writes to it (FS.syncfs).
function countSyncs(page) {
    return page.evaluate(() => {
        window.syncs = { reads: 0, writes: 0 };
        const sync = FS.syncfs;
        FS.syncfs = (populate, callback) => {
            window.syncs[populate ? 'reads' : 'writes']++;
            return sync(populate, callback);
        };
    });
}

describe('the record stored', () => {
    it("is read again once and written at the game's two flushes, the file's and its rename", () =>
        withGame(async (page) => {
            await countSyncs(page);
            await toTheBout(page, 'Ann');
            const lines = await toTheEnd(page);
            assert.ok(lines.at(-1).startsWith('The score record now holds your run.'), lines.join('|'));
            assert.deepEqual(await page.evaluate(() => window.syncs), { reads: 1, writes: 2 });
            const stored = Buffer.from(await storedRecord(page)).toString('latin1');
            assert.ok(stored.startsWith('Ann\r\n'), stored);
        }));

    it('says once that the browser failed to store it', () =>
        withGame(async (page) => {
            await toTheBout(page, 'Ann');
            // From now on the browser refuses every write to its storage.
            await page.evaluate(() => {
                IDBObjectStore.prototype.put = () => {
                    throw new DOMException('The quota is used up', 'QuotaExceededError');
                };
            });
            // The console's report, on the screen and once more as the
            // last words under it, and no word of the page's own.
            const lines = await toTheEnd(page);
            const screen = (await screenRows(page)).join('\n');
            assert.equal(screen.match(/Device I\/O error/g)?.length, 1, screen);
            assert.equal(lines.length, 1, lines.join('|'));
            assert.match(lines[0], /^Device I\/O error in module RQPA {5}at address [0-9A-F:]+ Play again/);
        }));
});

// The stored record's name and level.
async function storedRun(page) {
    const lines = Buffer.from(await storedRecord(page)).toString('latin1').split('\r\n');
    return [lines[0], lines[3]];
}

const kRecorded = 'The score record now holds your run.';

describe('two pages of one site, each a run', () => {
    // The worse run (Ann's) and the better (bimzek's), each in a page of
    // its own in one browser's storage, both opened before either ends.
    async function twoPages(game) {
        const worse = game.page;
        const better = (await openPage(game.context, game.url)).page;
        await toTheBout(worse, 'Ann');
        await toTheBout(better, 'bimzek');
        return { worse, better };
    }

    it('keep the better run when it ends first; the later page does not say it holds its own', () =>
        withGame(async (page, game) => {
            const { worse, better } = await twoPages(game);
            assert.ok((await toTheEnd(better)).at(-1).startsWith(kRecorded));
            const lines = await toTheEnd(worse);
            assert.ok(!lines.join('\n').includes(kRecorded), lines.join('|'));
            assert.deepEqual(await storedRun(worse), ['bimzek', ' 6 ']);
        }));

    it('keep the better run when it ends last', () =>
        withGame(async (page, game) => {
            const { worse, better } = await twoPages(game);
            assert.ok((await toTheEnd(worse)).at(-1).startsWith(kRecorded));
            assert.deepEqual(await storedRun(worse), ['Ann', ' 0 ']);
            assert.ok((await toTheEnd(better)).at(-1).startsWith(kRecorded));
            assert.deepEqual(await storedRun(worse), ['bimzek', ' 6 ']);
        }));

    it('keep the better run when both end at once', () =>
        withGame(async (page, game) => {
            const { worse, better } = await twoPages(game);
            // Whichever decides first, the better run is written last or
            // kept: had the worse said it holds the record, it wrote before
            // the better one replaced it.
            const [, betterLines] = await Promise.all([toTheEnd(worse), toTheEnd(better)]);
            assert.ok(betterLines.at(-1).startsWith(kRecorded), betterLines.join('|'));
            assert.deepEqual(await storedRun(worse), ['bimzek', ' 6 ']);
        }));
});
