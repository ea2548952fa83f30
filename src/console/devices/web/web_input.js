// The page's keys (web_page.js starts it): the physical keyboard's key
// events, the text that a phone's or tablet's own keyboard types into the
// answer field, and taps on the page. Each key reaches the game once: a key
// event the page takes types nothing into the field, and a key event that
// carries no key (code 229, as phone keyboards send) is left to the field,
// whose input events bring its text. The keys on the page (web_keypad.js)
// come through the same queue.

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
    // Runs at a key of a physical keyboard, not at the system keyboard's.
    let physicalKey = () => {};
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
        // Enter and Space on the page's own controls work them, and Tab
        // goes from one to the next.
        const target = event.target;
        const onControl = target instanceof Element && target.closest('button, a') !== null;
        if ((onControl && (event.key === 'Enter' || event.key === ' ')) || event.key === 'Tab') {
            return;
        }
        // Keys a system keyboard sends with its text (some do) come from
        // the answer field; any other is a physical keyboard's.
        if (target !== typing) {
            physicalKey();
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

    // A tap anywhere on the page but its controls: a key where any key goes
    // on; where the game waits for words, the answer field with the system
    // keyboard. The other answers have their keys on the page.
    function onTap(event) {
        if (event.target instanceof Element && event.target.closest('button, a, textarea')) {
            return;
        }
        if (awaited === 'any-key') {
            awaited = 'nothing'; // a second tap is not the next wait's key
            deliver(' '.codePointAt(0));
        } else if (awaited === 'text' && !typing.hidden) {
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
        // a named key's code) and says whether the page took it;
        // `thePhysicalKey()` runs at each key of a physical keyboard.
        start(theCanvas, theTyping, theDeliver, thePhysicalKey) {
            canvas = theCanvas;
            typing = theTyping;
            deliver = theDeliver;
            physicalKey = thePhysicalKey;
            document.addEventListener('keydown', onKeyDown);
            typing.addEventListener('input', takeInput);
            typing.addEventListener('compositionend', takeInput);
            document.addEventListener('click', onTap);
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
