// The page's keys (web_page.js starts it): the physical keyboard's key
// events, the text that a phone's or tablet's own keyboard types into a
// hidden editable element, and taps on the picture. Each key reaches the
// game once: a key event the page takes types nothing into the element, and
// a key event that carries no key (code 229, as phone keyboards send) is
// left to the element, whose input events bring its text.

var rqpaInput = (() => {
    // Keys that type a control character, which the console's rule for
    // typed characters makes Enter, Backspace and Escape.
    const kControlCharacters = { Enter: 13, Backspace: 8, Escape: 27 };
    // The keys that type no character, by the page's names, with the
    // console's codes: the device names them before the page starts.
    const namedKeys = {};

    let deliver = null;
    let canvas = null;
    let typing = null;
    // What the game waits for, as the device tells it: "nothing",
    // "any-key", or a typed answer: "yes-no", "text", "number" or "choice".
    let awaited = 'nothing';
    const typedAnswer = (what) => ['yes-no', 'text', 'number', 'choice'].includes(what);
    // The element's text as the game has been told it: each input event
    // takes back what is gone from it and types what is new.
    let told = [];

    // Backspaces for what the element lost since the game was last told,
    // then the characters it gained (a line break is Enter). A keyboard's
    // deleteContentBackward, a composition that grows or is corrected, a
    // paste: all come to the same.
    function takeInput() {
        const now = [...typing.value];
        let same = 0;
        while (same < told.length && same < now.length && told[same] === now[same]) {
            ++same;
        }
        for (let gone = told.length - same; gone > 0; --gone) {
            deliver(kControlCharacters.Backspace);
        }
        for (const character of now.slice(same)) {
            deliver(character === '\n' || character === '\r' ? kControlCharacters.Enter : character.codePointAt(0));
        }
        told = now;
    }

    // A new answer starts with an empty element (never in the middle of a
    // composition, which the keyboard still holds).
    function emptyTyping(event) {
        if (typing.value !== '' && !(event && event.isComposing)) {
            typing.value = '';
        }
        told = [...typing.value];
    }

    function onKeyDown(event) {
        // The browser's own shortcuts (Ctrl or Alt with a key) stay the
        // browser's; Ctrl with Alt is AltGr, which types characters.
        if (event.metaKey || event.ctrlKey !== event.altKey) {
            return;
        }
        // A key the keyboard does not name: its text comes as input.
        if (event.isComposing || event.keyCode === 229 || event.key === 'Unidentified' || event.key === 'Process') {
            return;
        }
        // Enter and Space on the page's own controls work them.
        const target = event.target;
        if (target instanceof Element && target.closest('button, a') && (event.key === 'Enter' || event.key === ' ')) {
            return;
        }
        let code = 0;
        if (kControlCharacters[event.key] !== undefined) {
            code = kControlCharacters[event.key];
        } else if (namedKeys[event.key] !== undefined) {
            code = -namedKeys[event.key];
        } else if ([...event.key].length === 1) {
            code = event.key.codePointAt(0);
        } else {
            return; // Shift alone, function keys and the like
        }
        if (deliver(code)) {
            event.preventDefault(); // and so the element types nothing
        }
    }

    // The system keyboard takes the lower part of the visual viewport.
    function keyboardShown() {
        return window.visualViewport !== undefined && window.visualViewport.height < window.innerHeight * 0.9;
    }

    // A tap on the picture: a key where any key goes on; where the game
    // waits for a typed answer, the system keyboard, in the answer's layout.
    function onTap() {
        if (awaited === 'any-key') {
            awaited = 'nothing'; // a second tap is not the next wait's key
            deliver(' '.codePointAt(0));
        } else if (typedAnswer(awaited)) {
            if (document.activeElement === typing) {
                if (keyboardShown()) {
                    return;
                }
                typing.blur(); // focused with its keyboard put away: out again
            }
            typing.focus({ preventScroll: true });
        } else if (document.activeElement !== typing) {
            canvas.focus({ preventScroll: true });
        }
    }

    return {
        nameKey(name, code) {
            namedKeys[name] = code;
        },

        // `deliver(code)` queues a key for the game (a character, or minus
        // a named key's code) and says whether the page took it.
        start(theCanvas, theTyping, theDeliver) {
            canvas = theCanvas;
            typing = theTyping;
            deliver = theDeliver;
            document.addEventListener('keydown', onKeyDown);
            typing.addEventListener('input', takeInput);
            typing.addEventListener('compositionend', takeInput);
            canvas.addEventListener('click', onTap);
            // A tap on the picture leaves the focus where it is, so an open
            // system keyboard stays open.
            canvas.addEventListener('mousedown', (event) => {
                if (document.activeElement === typing) {
                    event.preventDefault();
                }
            });
            emptyTyping();
        },

        awaiting(what) {
            if (typedAnswer(what)) {
                // Numbers in the number layout; words without the
                // keyboard's corrections, capitals or suggestions.
                typing.inputMode = what === 'number' || what === 'choice' ? 'numeric' : 'text';
            }
            if (what !== awaited) {
                emptyTyping();
            }
            awaited = what;
            canvas.dataset.awaiting = what;
        },

        awaited() {
            return awaited;
        },

        typedAnswer,
    };
})();
