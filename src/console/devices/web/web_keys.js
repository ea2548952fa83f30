// The page's key queue and waits (web_page.js starts it): every key the
// page takes, from the keyboard, the system keyboard or the keys on the
// page, comes here, and the game takes them from here. A wait is one
// promise that the next key or one timer settles, so a waiting game leaves
// the browser idle.

var rqpaKeys = (() => {
    // Keys the page holds until the game asks; a flood beyond is dropped.
    const kMaxKeys = 4096;
    // A timed wait ends at a display frame, the first less than the
    // device's `early` before its end, so the game's paced frames come one
    // a display frame, in step with the display; one that is already that
    // near its end ends at once, so the game keeps its own pace (sixteen
    // milliseconds a step, a little faster than the display's frames)
    // rather than the display's. A long wait sleeps on a timer until
    // kFramesAhead before its end. A page out of sight has no frames: a
    // timer ends the wait kNoFrameAfter after its end there.
    const kFramesAhead = 40;
    const kNoFrameAfter = 100;

    const keys = [];
    let wake = null;
    // Where the page marks that the game waits for a key (data-waiting).
    let marked = null;
    let onKey = () => {};
    // Once the run is over, Enter is the offer of another game.
    let ended = false;

    return {
        // `theOnKey()` runs at each key the game takes (the speaker starts
        // at the first: a page may sound only after a gesture).
        start(theMarked, theOnKey) {
            marked = theMarked;
            onKey = theOnKey;
        },

        // A key for the game: a character's code, Enter, Backspace and
        // Escape as their control characters, or minus the console's code of
        // a key that types none. Says whether it was taken.
        deliver(code) {
            if (ended) {
                if (code === 13) {
                    location.reload();
                    return true;
                }
                return false;
            }
            onKey();
            if (keys.length < kMaxKeys) {
                keys.push(code);
            }
            if (wake !== null) {
                wake();
            }
            return true;
        },

        hasKey() {
            return keys.length > 0;
        },

        takeKey() {
            return keys.length > 0 ? keys.shift() : 0;
        },

        // Until a key comes (`forKey`) or performance.now() comes to `until`
        // (never, when negative), at a display frame less than `early`
        // milliseconds before the end; true when it ends by its time.
        wait(until, early, forKey) {
            return new Promise((resolve) => {
                const endsAt = until;
                const milliseconds = until < 0 ? -1 : Math.max(0, until - performance.now());
                const timers = [];
                let frame = null;
                const finish = (ranOut) => {
                    timers.forEach(clearTimeout);
                    if (frame !== null) {
                        cancelAnimationFrame(frame);
                    }
                    wake = null;
                    delete marked.dataset.waiting;
                    resolve(ranOut);
                };
                const atFrame = () => {
                    frame = requestAnimationFrame(() => {
                        frame = null;
                        if (performance.now() >= endsAt - early) {
                            finish(true);
                        } else {
                            atFrame();
                        }
                    });
                };
                if (milliseconds >= 0 && milliseconds <= early) {
                    resolve(true);
                    return;
                }
                wake = () => finish(false);
                if (milliseconds >= 0) {
                    if (milliseconds > kFramesAhead) {
                        timers.push(setTimeout(atFrame, milliseconds - kFramesAhead));
                    } else {
                        atFrame();
                    }
                    timers.push(setTimeout(() => finish(true), milliseconds + kNoFrameAfter));
                }
                if (forKey) {
                    marked.dataset.waiting = 'key';
                }
            });
        },

        end() {
            ended = true;
        },
    };
})();
