// The page's runs (app/web_run.cpp asks): the run in progress kept in
// IndexedDB a line at a time as it is played (console/run.h has the lines),
// so that a page that comes back (a reload, a tab the browser discarded)
// plays it on from the wait where it stopped; a finished run is forgotten,
// and the New game key abandons one. A run is shared by a link, the page's
// address and "#run=" and the run's text compressed (zlib, as
// CompressionStream's "deflate" writes it) in URL-safe base64 without
// padding, which the terminal's --replay takes too; opening it plays the
// run back at its pace and keeps nothing.
//
// One page at a time keeps the run in progress: the one holding the Web
// Lock on it. Another page of the game in the same browser meanwhile plays
// a game of its own that is not kept.

var rqpaRun = (() => {
    const kDatabase = 'rqpa-run';
    const kStore = 'lines';
    const kLock = 'rqpa-run';
    const kLinkMark = '#run=';
    // How long a page waits for the run's lock before it plays alone: the
    // page before a reload gives it back as it goes.
    const kLockPatience = 3000;
    // What the page plays (app/web_run.cpp's numbers).
    const kNewGame = 0;
    const kRunInProgress = 1;
    const kSharedRun = 2;

    let chosen = kNewGame;
    // The run's lines: those stored, or the link's, then those played.
    const lines = [];
    let text = '';
    let db = null;
    let stored = 0;
    // The last write given to the storage, settled once it is done.
    let written = Promise.resolve();
    let ended = false;
    let ending = null;
    let fasterKey = 0;
    let keys = null;

    const settle = (request) =>
        new Promise((resolve, reject) => {
            request.onsuccess = () => resolve(request.result);
            request.onerror = () => reject(request.error);
        });

    async function openStorage() {
        const open = indexedDB.open(kDatabase, 1);
        open.onupgradeneeded = () => open.result.createObjectStore(kStore);
        return settle(open);
    }

    // One change of the stored run, in a transaction of its own; the
    // storage orders them as they are made. One that fails stops the
    // keeping: the run goes on, and is not kept.
    function change(work) {
        if (db === null) {
            return;
        }
        try {
            const transaction = db.transaction(kStore, 'readwrite');
            work(transaction.objectStore(kStore));
            written = new Promise((resolve) => {
                transaction.oncomplete = () => resolve();
                transaction.onabort = () => {
                    db = null;
                    resolve();
                };
            });
        } catch {
            db = null;
        }
    }

    // Holds the run's lock for the page's life; false when another page
    // holds it.
    function holdRun() {
        if (!navigator.locks) {
            return Promise.resolve(true);
        }
        const patience = new AbortController();
        const timer = setTimeout(() => patience.abort(), kLockPatience);
        return new Promise((resolve) => {
            navigator.locks
                .request(kLock, { signal: patience.signal }, () => {
                    clearTimeout(timer);
                    resolve(true);
                    return new Promise(() => {}); // never given back while the page lives
                })
                .catch(() => resolve(false));
        });
    }

    function base64url(bytes) {
        let binary = '';
        for (let i = 0; i < bytes.length; i += 0x8000) {
            binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        }
        return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    }

    function unbase64url(payload) {
        const binary = atob(payload.replace(/-/g, '+').replace(/_/g, '/'));
        return Uint8Array.from(binary, (character) => character.charCodeAt(0));
    }

    async function through(stream, bytes) {
        const response = new Response(new Blob([bytes]).stream().pipeThrough(stream));
        return new Uint8Array(await response.arrayBuffer());
    }

    // The largest run a link may hold, as the game reads one (console/run.h's
    // kMostRunBytes): a link that would inflate past it is no run.
    const kMostRunBytes = 64 << 20;

    // The run's text in a link's fragment; '' where it holds none.
    async function unpack(fragment) {
        try {
            const payload = fragment.slice(kLinkMark.length).split(/[&#]/)[0];
            const inflated = new Blob([unbase64url(payload)]).stream().pipeThrough(new DecompressionStream('deflate'));
            const reader = inflated.getReader();
            const parts = [];
            let size = 0;
            for (;;) {
                const { done, value } = await reader.read();
                if (done) {
                    break;
                }
                size += value.length;
                if (size > kMostRunBytes) {
                    reader.cancel();
                    return '';
                }
                parts.push(value);
            }
            return new TextDecoder().decode(await new Blob(parts).arrayBuffer());
        } catch {
            return '';
        }
    }

    async function link() {
        const bytes = await through(new CompressionStream('deflate'), new TextEncoder().encode(lines.join('')));
        const address = new URL(location.href);
        address.hash = '';
        return address.href.replace(/#$/, '') + kLinkMark + base64url(bytes);
    }

    function button(label, id, onPress) {
        const key = document.createElement('button');
        key.type = 'button';
        key.id = id;
        key.textContent = label;
        key.addEventListener('click', onPress);
        keys.appendChild(key);
        return key;
    }

    // The keys of the run beside the page's own: New game while a game is
    // played; Pause and Faster while a shared run plays.
    function showKeys(deliver) {
        keys = document.getElementById('run-keys');
        if (chosen === kSharedRun) {
            button('Pause', 'replay-pause', () => deliver(' '.codePointAt(0)));
            button('Speed 1\u00d7', 'replay-faster', () => deliver(-fasterKey));
        } else {
            button('New game', 'new-game', async () => {
                if (ended || !window.confirm('Leave this run and start a new game?')) {
                    return;
                }
                await rqpaRun.forget();
                location.reload();
            });
        }
        keys.hidden = false;
    }

    // Whether a run is in progress, known at once: the page that finds none
    // starts a new game without waiting for its storage, and keeps the run
    // once the storage is open. The page's shell reads the mark while the
    // program comes (Module.runInProgress), as the first reading of the
    // local storage takes a while; the mark is written only when it changes.
    const kInProgress = 'rqpa-run-in-progress';
    let marked = null;
    const inProgress = () => {
        if (typeof Module.runInProgress === 'boolean') {
            return Module.runInProgress;
        }
        try {
            return localStorage.getItem(kInProgress) !== null;
        } catch {
            return true; // no way to know at once: the storage tells
        }
    };
    const mark = (playing) => {
        if (playing === marked) {
            return;
        }
        marked = playing;
        try {
            if (playing) {
                localStorage.setItem(kInProgress, '1');
            } else {
                localStorage.removeItem(kInProgress);
            }
        } catch {
            // the storage's own answer stands
        }
    };
    // The lines played before the storage was open, stored once it is.
    let waiting = [];
    // Whether this page keeps the run (it holds the run's lock).
    let keeper = false;

    // The storage for a new game: the run's lock, then an empty store.
    async function keepNewRun() {
        try {
            keeper = await holdRun();
            if (!keeper) {
                rqpaLines.say('The game is played in another page of this browser: this one is not kept.');
                waiting = null;
                return;
            }
            db = await openStorage();
            await new Promise((resolve, reject) => {
                const transaction = db.transaction(kStore, 'readwrite');
                transaction.objectStore(kStore).clear();
                transaction.oncomplete = resolve;
                transaction.onabort = () => reject(transaction.error);
            });
        } catch {
            db = null; // the browser keeps nothing for the page
        }
        const played = waiting;
        waiting = null;
        played.forEach((line, at) => change((store) => store.put(line, at)));
    }

    return {
        // A new game where that is known at once (no link, no run in
        // progress), the run then kept once the page has drawn its first
        // frame; -1 where `choose` must tell.
        chooseAtOnce(theFasterKey, deliver = rqpaKeys.deliver) {
            if (location.hash.startsWith(kLinkMark) || (window.indexedDB && inProgress())) {
                return -1;
            }
            fasterKey = theFasterKey;
            if (window.indexedDB) {
                setTimeout(keepNewRun, 0);
            } else {
                waiting = null;
            }
            showKeys(deliver);
            return kNewGame;
        },

        // What the page plays where chooseAtOnce cannot tell: a shared run
        // where the address holds one, else the run in progress where one
        // is stored, else a new game. `theFasterKey` is the key code Faster
        // sends.
        async choose(theFasterKey, deliver = rqpaKeys.deliver) {
            fasterKey = theFasterKey;
            if (location.hash.startsWith(kLinkMark)) {
                chosen = kSharedRun;
                waiting = null;
                text = await unpack(location.hash);
                lines.push(text);
                rqpaLines.say('A run played back from its link: Pause (or any key) stops it, Speed plays it faster.');
            } else if ((keeper = await holdRun())) {
                try {
                    db = await openStorage();
                    const kept = await settle(db.transaction(kStore).objectStore(kStore).getAll());
                    stored = kept.length;
                    waiting = null;
                    if (stored > 0 && !kept.some((line) => line.startsWith('end '))) {
                        chosen = kRunInProgress;
                        lines.push(...kept);
                        text = kept.join('');
                    } else {
                        stored = 0;
                        change((store) => store.clear());
                    }
                } catch {
                    db = null;
                    waiting = null;
                }
            } else {
                waiting = null;
                rqpaLines.say('The game is played in another page of this browser: this one is not kept.');
            }
            showKeys(deliver);
            return chosen;
        },

        text() {
            return text;
        },

        // A line of the run, as the console writes it.
        append(line) {
            lines.push(line);
            if (line.startsWith('end ')) {
                ended = true;
                ending = line;
                // A finished run is forgotten.
                if (keeper) {
                    mark(false);
                }
                waiting = null;
                change((store) => store.clear());
                db = null;
                return;
            }
            mark(true);
            const at = stored++;
            if (waiting !== null) {
                waiting.push(line);
            } else {
                change((store) => store.put(line, at));
            }
        },

        // Until every line given so far is stored: the record is written
        // after the keys that led to it.
        settled() {
            return written;
        },

        // The stored run goes: abandoned, finished, or one the game cannot
        // play on.
        async forget() {
            if (keeper) {
                mark(false);
            }
            waiting = null;
            change((store) => store.clear());
            db = null;
            lines.length = 0;
            await written;
        },

        refused(why) {
            rqpaLines.say('The link holds no run the game can play (' + why + ').');
        },

        // How the shared run plays.
        replaying(paused, speed) {
            const pause = document.getElementById('replay-pause');
            const faster = document.getElementById('replay-faster');
            if (pause && faster) {
                pause.textContent = paused ? 'Play' : 'Pause';
                faster.textContent = 'Speed ' + speed + '\u00d7';
            }
        },

        // The run is over, its last words said in `status`: the run's keys
        // go, and a run that the game ended offers its link. A shared run,
        // watched, leaves the address of a game of the player's own.
        async finished(status) {
            keys.hidden = true;
            if (chosen === kSharedRun) {
                history.replaceState(null, '', location.pathname + location.search);
                return;
            }
            if (ending !== 'end 0\n' || status.lastChild === null) {
                return;
            }
            const address = await link();
            // On the offer's line, after the offer of another game.
            const row = status.lastChild;
            row.appendChild(document.createTextNode(' \u00b7 '));
            const share = document.createElement('a');
            share.id = 'share-run';
            share.href = address;
            share.textContent = 'A link to this run';
            row.appendChild(share);
            if (navigator.clipboard && window.isSecureContext) {
                row.appendChild(document.createTextNode(' '));
                const copy = document.createElement('button');
                copy.type = 'button';
                copy.id = 'copy-run';
                copy.textContent = 'Copy';
                copy.addEventListener('click', () =>
                    navigator.clipboard.writeText(address).then(
                        () => {
                            copy.textContent = 'Copied';
                        },
                        () => {},
                    ));
                row.appendChild(copy);
            }
            rqpaPicture.layout();
        },
    };
})();
