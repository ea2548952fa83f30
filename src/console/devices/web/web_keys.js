// The page's key queue and waits (web_page.js starts it): every key the
// page takes, from the keyboard, the system keyboard or the keys on the
// page, comes here, and the game takes them from here. A wait is one
// promise that the next key or one timer settles, so a waiting game leaves
// the browser idle.

var rqpaKeys = (() => {
    // Keys the page holds until the game asks; a flood beyond is dropped.
    const kMaxKeys = 4096;
    // How long a wait that has run its time waits for the display's frame.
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

        // Until a key comes (`forKey`) or `milliseconds` pass (never, when
        // negative). A wait that runs its time ends at the display's next
        // frame: the game's paced frames then come one a display frame, in
        // step with it. A page out of sight has no frames; a timer ends
        // the wait there.
        wait(milliseconds, forKey) {
            return new Promise((resolve) => {
                let timer = null;
                let frame = null;
                wake = () => {
                    if (timer !== null) {
                        clearTimeout(timer);
                    }
                    if (frame !== null) {
                        cancelAnimationFrame(frame);
                    }
                    wake = null;
                    delete marked.dataset.waiting;
                    resolve();
                };
                if (milliseconds >= 0) {
                    timer = setTimeout(() => {
                        frame = requestAnimationFrame(wake);
                        timer = setTimeout(wake, kNoFrameAfter);
                    }, milliseconds);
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
