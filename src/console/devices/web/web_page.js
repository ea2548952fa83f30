// The page's side of the web device (web_device.cpp calls it): the canvas
// and its layout, the keys, the speaker on WebAudio and the stored record.
// Nothing here polls: every wait is one promise that a key or one timer
// settles, so a waiting game leaves the browser idle.

var rqpaPage = (() => {
    // Keys that type a control character, which the console's rule for
    // typed characters makes Enter, Backspace and Escape.
    const kControlCharacters = { Enter: 13, Backspace: 8, Escape: 27 };
    // The console's codes of the keys that type no character.
    const kKeyCodes = { ArrowUp: 0x100, ArrowDown: 0x101, ArrowLeft: 0x102, ArrowRight: 0x103 };
    // Keys the page holds until the game asks; a flood beyond is dropped.
    const kMaxKeys = 4096;
    // The speaker: notes start this far ahead of the audio clock, fade in
    // and out over kRamp so their edges do not click, and the audio device
    // is suspended once the queue has played for kIdleAfter.
    const kLead = 0.05;
    const kRamp = 0.0015;
    const kVolume = 0.25;
    const kIdleAfter = 0.5;

    const keys = [];
    let wake = null;
    let canvas = null;
    let context = null;
    let textAlternative = null;
    let status = null;
    let audio = null;
    let master = null;
    let queueEnd = 0;
    let idleTimer = null;
    let flushing = null;
    let flushAgain = false;
    let flushQueued = false;
    let ended = false;

    // The picture's size on the page, by the window's rule (the device's
    // rqpa_web_picture_area) in the display's own pixels: whole factors,
    // every pixel row the same height, in the page less the line under it.
    // The stage centres both.
    function layout() {
        const stage = canvas.parentElement;
        const ratio = window.devicePixelRatio || 1;
        const area = _rqpa_web_picture_area(canvas.height, Math.floor(stage.clientWidth * ratio),
            Math.floor((stage.clientHeight - status.offsetHeight) * ratio)) >> 2;
        canvas.style.width = HEAP32[area + 2] / ratio + 'px';
        canvas.style.height = HEAP32[area + 3] / ratio + 'px';
    }

    // The speaker starts at the first key: browsers let a page sound only
    // after a gesture. Until then the game runs silent with its timing.
    function unlockAudio() {
        if (audio !== null) {
            return;
        }
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) {
            return;
        }
        audio = new Context();
        master = audio.createGain();
        master.gain.value = kVolume;
        master.connect(audio.destination);
        audio.suspend();
    }

    function onKey(event) {
        // The browser's own shortcuts (Ctrl or Alt with a key) stay the
        // browser's; Ctrl with Alt is AltGr, which types characters.
        if (event.metaKey || event.ctrlKey !== event.altKey || event.isComposing) {
            return;
        }
        if (ended) {
            if (event.key === 'Enter') {
                location.reload(); // the line under the canvas, by the keyboard
            }
            return;
        }
        let code = 0;
        if (kControlCharacters[event.key] !== undefined) {
            code = kControlCharacters[event.key];
        } else if (kKeyCodes[event.key] !== undefined) {
            code = -kKeyCodes[event.key];
        } else if ([...event.key].length === 1) {
            code = event.key.codePointAt(0);
        } else {
            return; // Shift alone, function keys and the like
        }
        event.preventDefault();
        unlockAudio();
        if (keys.length < kMaxKeys) {
            keys.push(code);
        }
        if (wake !== null) {
            wake();
        }
    }

    // The record is written to the browser's storage after every write the
    // game makes, at the first moment it waits.
    function flush() {
        if (flushing !== null) {
            flushAgain = true;
            return flushing;
        }
        flushing = new Promise((resolve) => FS.syncfs(false, (error) => resolve(!error))).then((stored) => {
            flushing = null;
            if (flushAgain) {
                flushAgain = false;
                return flush();
            }
            return stored;
        });
        return flushing;
    }

    function queueFlush() {
        if (!flushQueued) {
            flushQueued = true;
            Promise.resolve().then(() => {
                flushQueued = false;
                flush();
            });
        }
    }

    function watchWrites() {
        const close = FS.close;
        FS.close = (stream) => {
            const writing = (stream.flags & 3) !== 0;
            close(stream);
            if (writing) {
                queueFlush();
            }
        };
        const rename = FS.rename;
        FS.rename = (from, to) => {
            rename(from, to);
            queueFlush();
        };
    }

    function say(line) {
        status.textContent = line;
    }

    return {
        start() {
            canvas = document.getElementById('screen');
            context = canvas.getContext('2d');
            textAlternative = document.getElementById('screen-text');
            status = document.getElementById('status');
            document.addEventListener('keydown', onKey);
            canvas.addEventListener('click', () => canvas.focus());
            window.addEventListener('resize', layout);
            layout();
            canvas.focus();
        },

        async openRecord(folder) {
            FS.mkdir(folder);
            FS.mount(IDBFS, {}, folder);
            const stored = await new Promise((resolve) => FS.syncfs(true, (error) => resolve(!error)));
            const record = folder + '/highscor.rqp';
            watchWrites();
            if (!FS.analyzePath(record).exists) {
                // The first visit: the starter record, as a new player's
                // folder has it.
                FS.writeFile(record, FS.readFile('/starter/highscor.rqp'));
                await flush();
            }
            if (!stored) {
                say('This browser keeps no storage for the page: the score record lasts until the page is closed.');
            }
            return stored;
        },

        show(rgba, width, height) {
            if (canvas.width !== width || canvas.height !== height) {
                canvas.width = width;
                canvas.height = height;
                layout();
            }
            context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
        },

        setText(text) {
            textAlternative.textContent = text;
        },

        hasKey() {
            return keys.length > 0;
        },

        takeKey() {
            return keys.length > 0 ? keys.shift() : 0;
        },

        wait(milliseconds, forKey) {
            return new Promise((resolve) => {
                let timer = null;
                wake = () => {
                    if (timer !== null) {
                        clearTimeout(timer);
                    }
                    wake = null;
                    delete canvas.dataset.waiting;
                    resolve();
                };
                if (milliseconds >= 0) {
                    timer = setTimeout(wake, milliseconds);
                }
                if (forKey) {
                    canvas.dataset.waiting = 'key';
                }
            });
        },

        localTime(fields) {
            const now = new Date();
            fields.set([
                now.getFullYear(),
                now.getMonth() + 1,
                now.getDate(),
                now.getHours(),
                now.getMinutes(),
                now.getSeconds(),
                now.getMilliseconds() * 1000,
            ]);
        },

        // Triples of frequency, length and sounding time, each note after
        // the ones still queued.
        play(notes) {
            if (audio === null) {
                return;
            }
            if (audio.state === 'suspended') {
                audio.resume();
            }
            let at = Math.max(audio.currentTime + kLead, queueEnd);
            for (let i = 0; i + 2 < notes.length; i += 3) {
                const frequency = notes[i];
                const length = notes[i + 1];
                const sounding = notes[i + 2];
                if (frequency > 0 && sounding > 0) {
                    const ramp = Math.min(kRamp, sounding / 2);
                    const oscillator = audio.createOscillator();
                    oscillator.type = 'square';
                    oscillator.frequency.value = frequency;
                    const envelope = audio.createGain();
                    envelope.gain.setValueAtTime(0, at);
                    envelope.gain.linearRampToValueAtTime(1, at + ramp);
                    envelope.gain.setValueAtTime(1, at + sounding - ramp);
                    envelope.gain.linearRampToValueAtTime(0, at + sounding);
                    oscillator.connect(envelope);
                    envelope.connect(master);
                    // The oscillator holds the note's whole length, the
                    // silent end included.
                    oscillator.start(at);
                    oscillator.stop(at + length);
                }
                at += length;
            }
            queueEnd = at;
            if (idleTimer !== null) {
                clearTimeout(idleTimer);
            }
            idleTimer = setTimeout(() => {
                idleTimer = null;
                audio.suspend();
            }, (queueEnd - audio.currentTime + kIdleAfter) * 1000);
        },

        // Silences at once and drops what is queued.
        stopSound() {
            if (audio === null) {
                return;
            }
            master.disconnect();
            master = audio.createGain();
            master.gain.value = kVolume;
            master.connect(audio.destination);
            queueEnd = 0;
            if (idleTimer !== null) {
                clearTimeout(idleTimer);
                idleTimer = null;
            }
            audio.suspend();
        },

        // The run's last words (who won, whether the record changed, or the
        // console's report) go in the line under the picture, with the
        // offer of another game.
        async finish(words) {
            await flush();
            textAlternative.textContent += words;
            const lastWords = words.trim().split('\n').join(' ');
            status.textContent = (lastWords || 'The game is over.') + ' ';
            const again = document.createElement('a');
            again.href = '';
            again.id = 'play-again';
            again.textContent = 'Play again';
            again.addEventListener('click', (event) => {
                event.preventDefault();
                location.reload();
            });
            status.appendChild(again);
            status.appendChild(document.createTextNode(' (or press Enter)'));
            layout(); // the line may now take two
            ended = true;
        },
    };
})();
