// The keys on the page (web_page.js starts them): under or beside the
// picture, real buttons that answer the question at hand, shaped by what
// the console says it waits for. Each types what a keyboard would, through
// the same queue, so every answer rule stands as it is:
//   any key     Continue (a tap anywhere on the page goes on too)
//   yes or no   Y and N, each a whole answer
//   a choice    one key a number listed, each a whole answer
//   a number    a keypad: 0 to 9, Backspace and Enter
//   words       the answer field, which the system keyboard types into,
//               and Enter
// They show on a touch screen and once the player taps, and go when a
// physical keyboard is used, until the next tap.

var rqpaKeypad = (() => {
    const kEnter = 13;
    const kBackspace = 8;
    const kSpace = 32;

    let stage = null;
    let keys = null;
    let hint = null;
    let typing = null;
    let deliver = null;
    let changed = () => {};
    // What the keys on show answer: the kind and its choices.
    let built = '';
    let awaited = 'nothing';
    let choices = 0;
    let answered = false;

    const code = (character) => character.codePointAt(0);

    // A key named `name` for assistive technology (its visible `label`
    // where that is the same), typing `typed` at a press.
    function key(label, typed, { name = label } = {}) {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'key';
        button.textContent = label;
        if (name !== label) {
            button.setAttribute('aria-label', name);
        }
        button.addEventListener('click', () => {
            typed.forEach((typedCode) => deliver(typedCode));
            if (typed.includes(kEnter) || typed.includes(kSpace)) {
                sayAnswered();
            }
        });
        return button;
    }

    // The line that says how to answer stays until the first answer.
    function sayAnswered() {
        if (!answered) {
            answered = true;
            hint.hidden = true;
            changed();
        }
    }

    function keysFor(what, count) {
        switch (what) {
        case 'any-key':
            return [key('Continue', [kSpace])];
        case 'yes-no':
            return [key('Y', [code('y'), kEnter]), key('N', [code('n'), kEnter])];
        case 'choice': {
            const made = [];
            for (let number = 1; number <= count; ++number) {
                made.push(key(String(number), [...String(number)].map(code).concat(kEnter)));
            }
            return made;
        }
        case 'number':
            return [...'123456789'].map((digit) => key(digit, [code(digit)])).concat([
                key('\u232b', [kBackspace], { name: 'Backspace' }),
                key('0', [code('0')]),
                key('Enter', [kEnter]),
            ]);
        case 'text':
            return [typing, key('Enter', [kEnter])];
        default:
            return [];
        }
    }

    // The keys for what the game waits for now. While the game runs the
    // last ones stay, out of use, so nothing moves between a question and
    // the pause after it.
    function build() {
        const shape = awaited + ':' + choices;
        if (awaited === 'nothing') {
            keys.querySelectorAll('button').forEach((button) => {
                button.disabled = true;
            });
            typing.hidden = true;
            return;
        }
        if (shape !== built) {
            built = shape;
            if (awaited !== 'text' && keys.contains(typing)) {
                stage.appendChild(typing); // out of the keys, and hidden
            }
            keys.replaceChildren(...keysFor(awaited, choices));
            keys.dataset.kind = awaited;
        }
        keys.querySelectorAll('button').forEach((button) => {
            button.disabled = false;
        });
        typing.hidden = awaited !== 'text';
        if (!answered) {
            hint.textContent = awaited === 'any-key' ? 'Tap Continue, or anywhere, to go on' : 'Tap a key to answer';
            hint.hidden = false;
        }
    }

    const keypad = {
        // `theChanged()` runs when the keys take another size.
        start(theStage, theKeys, theHint, theTyping, theDeliver, theChanged) {
            stage = theStage;
            keys = theKeys;
            hint = theHint;
            typing = theTyping;
            deliver = theDeliver;
            changed = theChanged;
            hint.hidden = true;
            if (navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches) {
                stage.dataset.keys = '';
            }
            // Any press on the page, a finger's or a mouse's, brings them,
            // but one on a control, which must stay where it is pressed.
            document.addEventListener('pointerdown', (event) => {
                if (!(event.target instanceof Element && event.target.closest('a, button, textarea'))) {
                    keypad.show(true);
                }
            }, true);
        },

        shown() {
            return stage.dataset.keys !== undefined;
        },

        show(shown) {
            if (shown === keypad.shown()) {
                return;
            }
            if (shown) {
                stage.dataset.keys = '';
            } else {
                delete stage.dataset.keys;
                if (document.activeElement && keys.contains(document.activeElement)) {
                    stage.querySelector('#screen').focus({ preventScroll: true });
                }
            }
            build();
            changed();
        },

        awaiting(what, count) {
            awaited = what;
            choices = count;
            build();
            changed();
        },

        // A whole answer typed some other way.
        answered: sayAnswered,
    };
    return keypad;
})();
