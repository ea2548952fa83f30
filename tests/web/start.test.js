// The page at its start, in headless Chromium: the first question is drawn
// while the browser's storage is still opening, the game takes no answer
// before the record is open, and a typed character the console's set lacks
// comes as its nearest one, as the build machine's C library has it.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { gamesForTheseTests, keyWait, lastRow, screenRows, waitForText } from './harness.js';

const { withGame, served } = gamesForTheseTests();


// Runs in the page before its scripts: the page's storage opens only when
// the test calls window.openStorage(), however soon the browser has it.
function holdStorage() {
    const held = [];
    let open = false;
    window.openStorage = () => {
        open = true;
        held.splice(0).forEach((settle) => settle());
    };
    window.storageAsked = 0;
    window.keysSeen = 0;
    document.addEventListener('keydown', () => window.keysSeen++, true);
    const ask = IDBFactory.prototype.open;
    IDBFactory.prototype.open = function (...given) {
        window.storageAsked++;
        const request = ask.apply(this, given);
        let handler = null;
        let succeeded = false;
        const settle = () => handler?.call(request, { target: request });
        request.addEventListener('success', () => {
            succeeded = true;
            if (open) {
                settle();
            } else {
                held.push(settle);
            }
        });
        Object.defineProperty(request, 'onsuccess', {
            set(value) {
                handler = value;
                if (succeeded && open) {
                    settle();
                }
            },
            get: () => handler,
        });
        return request;
    };
}

async function newPage(init) {
    const context = await served().browser.createBrowserContext();
    const page = await context.newPage();
    page.setDefaultTimeout(60000);
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewport({ width: 1280, height: 960, deviceScaleFactor: 1 });
    if (init) {
        await page.evaluateOnNewDocument(init);
    }
    await page.goto(served().url);
    return { page, context, problems };
}

describe('a browser whose storage is slow to open', () => {
    let game;
    before(async () => {
        game = await newPage(holdStorage);
    });
    after(async () => {
        await game?.context.close();
    });

    it('draws the first question before the storage opens', async () => {
        await keyWait(game.page);
        assert.equal(lastRow(await screenRows(game.page)), 'Do you have a VGA monitor?');
        assert.ok(await game.page.evaluate(() => window.storageAsked) > 0, 'the page never asked for its storage');
    });

    it('takes the answer only once the record is open, and shows the stored record', async () => {
        await game.page.keyboard.type('y');
        await game.page.keyboard.press('Enter');
        // The answer waits for the record: once the page has had both keys
        // and drawn two frames since, the question stands unanswered, its
        // answer not even echoed.
        await game.page.waitForFunction(() => window.keysSeen === 2);
        await game.page.evaluate(
            () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        assert.equal(lastRow(await screenRows(game.page)), 'Do you have a VGA monitor?');
        await game.page.evaluate(() => window.openStorage());
        await waitForText(game.page, 'HIGHEST SCORER');
        assert.ok((await screenRows(game.page))[13].includes('got to'), 'the title shows no record');
        assert.deepEqual(game.problems, []);
    });
});

describe('a character the console lacks, typed', () => {
    it('comes as its nearest character, or ? where there is no one', () =>
        withGame(async (page) => {
            const client = await page.createCDPSession();
            const typed = [
                ['\u0141', 'L'],
                ['\u0151', 'o'],
                ['\u015B', 's'],
                ['\u201C', '"'],
                ['\u20AC', '?'],
                ['\u4E2D', '?'],
            ];
            for (const [character] of typed) {
                await client.send('Input.dispatchKeyEvent', { type: 'keyDown', key: character, text: character });
                await client.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character });
            }
            const shown = 'Do you have a VGA monitor? ' + typed.map(([, nearest]) => nearest).join('');
            await waitForText(page, shown);
            assert.equal(lastRow(await screenRows(page)), shown);
            await client.detach();
        }));
});
