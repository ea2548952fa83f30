// The page's side of the web device (web_device.cpp calls it): the canvas
// and its layout, the key queue (web_input.js brings the keys), what a
// screen reader hears (web_announcer.js), the speaker on WebAudio and its
// switch, and the stored record.
// Nothing here polls: every wait is one promise that a key or one timer
// settles, so a waiting game leaves the browser idle.

var rqpaPage = (() => {
    // Keys the page holds until the game asks; a flood beyond is dropped.
    const kMaxKeys = 4096;
    // The speaker: notes start this far ahead of the audio clock, fade in
    // and out over kRamp so their edges do not click, and the audio device
    // is suspended once the queue has played for kIdleAfter.
    const kLead = 0.05;
    const kRamp = 0.0015;
    const kVolume = 0.25;
    const kIdleAfter = 0.5;
    // Where the page keeps the sound switch's setting.
    const kSoundSetting = 'rqpa-sound';

    const keys = [];
    let wake = null;
    let stage = null;
    let canvas = null;
    let context = null;
    // The picture at its own size; the shown canvas holds it sharp, at whole
    // factors of it, and the browser takes that to the picture's area.
    let source = null;
    let sourceContext = null;
    let picture = { width: 640, height: 400 };
    // The picture's pixels, at pixelsAt in the program's memory (0 before
    // the first frame).
    let pixels = null;
    let pixelsAt = 0;
    let squarePixels = false;
    let record = null;
    // The game's writes to its files, and how many of them the browser's
    // storage is known to hold.
    let writes = 0;
    let storedWrites = 0;
    let screenText = '';
    let status = null;
    // The sound switch's setting, once read from the page's storage.
    let soundOn = null;
    let soundSwitch = null;
    let audio = null;
    let master = null;
    let queueEnd = 0;
    let idleTimer = null;
    let flushing = null;
    let flushAgain = false;
    let flushQueued = false;
    let ended = false;
    // Whether the area is an exact multiple of the picture (see layout).
    let exact = false;

    // The picture's place on the page, by the device's rule
    // (rqpa_web_picture_area) in the display's own pixels: the page's CSS
    // size times its pixel ratio. The rule gives the area and the whole
    // factors of the sharp step: the canvas holds the picture at those
    // factors, nearest pixel by nearest pixel, and is shown at the area's
    // size, which the browser reaches with linear filtering as it composes
    // the page. Where the area is itself the sharp size, the picture is
    // pixel-exact, and the canvas holds it at its own size for the browser
    // to scale pixel by whole pixel: the same picture, for a quarter or
    // less of the canvas's memory and work a frame.
    function layout() {
        const ratio = window.devicePixelRatio || 1;
        const pageWidth = Math.round(stage.clientWidth * ratio);
        const pageHeight = Math.round(stage.clientHeight * ratio);
        const at = _rqpa_web_picture_area(picture.width, picture.height, pageWidth, pageHeight,
            squarePixels ? 1 : 0) >> 2;
        const [x, y, width, height, factorX, factorY] = HEAP32.subarray(at, at + 6);
        // The line under the picture goes in the page's spare space below
        // it, the picture moving up as far as its own spare space above
        // allows; where the page has none, over the picture's foot.
        const line = Math.ceil(status.getBoundingClientRect().height * ratio);
        const top = Math.max(0, Math.min(y, pageHeight - height - line));
        const below = top + height + line <= pageHeight;
        status.classList.toggle('over-picture', !below);
        status.style.top = below ? (top + height) / ratio + 'px' : '';
        status.style.bottom = below ? 'auto' : '';
        canvas.style.left = x / ratio + 'px';
        canvas.style.top = top / ratio + 'px';
        canvas.style.width = width / ratio + 'px';
        canvas.style.height = height / ratio + 'px';
        exact = width === picture.width * factorX && height === picture.height * factorY;
        canvas.style.imageRendering = exact ? 'pixelated' : '';
        const canvasWidth = exact ? picture.width : picture.width * factorX;
        const canvasHeight = exact ? picture.height : picture.height * factorY;
        if (canvas.width !== canvasWidth || canvas.height !== canvasHeight) {
            // A new size clears the canvas: the picture is drawn again,
            // once there is one (before the first frame the canvas holds
            // nothing but black, as a new opaque canvas does).
            canvas.width = canvasWidth;
            canvas.height = canvasHeight;
            if (pixelsAt !== 0) {
                draw(0, picture.height);
            }
        }
    }

    // Rows top to bottom (excluded) of the picture changed: they go to the
    // shown canvas, at once where it holds the picture at its own size, or
    // through the source canvas at the sharp step's factors.
    function draw(top, bottom) {
        if (pixels === null || pixels.data.buffer !== HEAPU8.buffer || pixels.data.byteOffset !== pixelsAt ||
            pixels.width !== picture.width || pixels.height !== picture.height) {
            // A view of the program's memory, made again only when the
            // picture moves or changes size (at a change of mode) or the
            // memory grows.
            pixels = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixelsAt, picture.width * picture.height * 4),
                picture.width, picture.height);
        }
        if (exact) {
            context.putImageData(pixels, 0, 0, 0, top, picture.width, bottom - top);
            return;
        }
        sourceContext.putImageData(pixels, 0, 0, 0, top, picture.width, bottom - top);
        const factorY = canvas.height / picture.height;
        context.imageSmoothingEnabled = false; // set anew: a canvas's size change resets it
        context.drawImage(source, 0, top, picture.width, bottom - top, 0, top * factorY, canvas.width,
            (bottom - top) * factorY);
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

    // A key for the game (rqpaInput's codes), until the run has ended;
    // then Enter is the offer of another game. Says whether it was taken.
    function deliver(code) {
        if (ended) {
            if (code === 13) {
                location.reload();
                return true;
            }
            return false;
        }
        unlockAudio();
        if (keys.length < kMaxKeys) {
            keys.push(code);
        }
        if (wake !== null) {
            wake();
        }
        return true;
    }

    // A phone's keyboard covers the page's lower part and shrinks only the
    // visual viewport: the stage takes the height that stays visible, and
    // the picture is fitted into it, so the prompt line stays in sight.
    function followVisibleArea() {
        document.documentElement.style.setProperty('--visible-height', window.visualViewport.height + 'px');
        window.scrollTo(0, 0);
        layout();
    }

    // The switch under the picture: the game keeps its time with the sound
    // off, as the console paces every tune by its length, heard or not.
    function showSoundSwitch() {
        soundSwitch.setAttribute('aria-checked', String(soundOn));
        soundSwitch.querySelector('.state').textContent = soundOn ? 'on' : 'off';
        soundSwitch.hidden = false;
    }

    // The setting is read once the first frame is drawn, as the storage's
    // first read takes a while, or sooner if the game needs it; the switch
    // shows from then on.
    function soundIsOn() {
        if (soundOn === null) {
            try {
                soundOn = localStorage.getItem(kSoundSetting) !== 'off';
            } catch {
                soundOn = true; // a page without storage: the sound is on
            }
            showSoundSwitch();
        }
        return soundOn;
    }

    function startSoundSwitch() {
        soundSwitch = document.getElementById('sound');
        soundSwitch.addEventListener('click', (event) => {
            soundOn = !soundIsOn();
            try {
                localStorage.setItem(kSoundSetting, soundOn ? 'on' : 'off');
            } catch {
                // kept for this page only
            }
            if (soundOn) {
                unlockAudio();
            } else {
                rqpaPage.stopSound();
            }
            showSoundSwitch();
            if (event.detail > 0) {
                // Clicked or tapped: the keys go back to the game; from the
                // keyboard, the switch keeps the focus it was given.
                canvas.focus({ preventScroll: true });
            }
        });
    }

    // The record is written to the browser's storage after every write the
    // game makes, at the first moment it waits.
    function flush() {
        if (flushing !== null) {
            flushAgain = true;
            return flushing;
        }
        const upTo = writes;
        flushing = new Promise((resolve) => FS.syncfs(false, (error) => resolve(!error))).then((stored) => {
            flushing = null;
            if (stored) {
                storedWrites = Math.max(storedWrites, upTo);
            }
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
                writes += 1;
                queueFlush();
            }
        };
        const rename = FS.rename;
        FS.rename = (from, to) => {
            rename(from, to);
            writes += 1;
            queueFlush();
        };
    }

    // The page's files are kept for the next visit, network or not
    // (sw.js); a page opened from a file or over plain HTTP from another
    // machine is not a secure context and goes without. Registered once the
    // first frame is drawn: the worker's script and the files it keeps are
    // fetched while the player reads the question, not before it is shown.
    function keepFiles() {
        if ('serviceWorker' in navigator && window.isSecureContext) {
            navigator.serviceWorker.register('sw.js').catch(() => {});
        }
    }

    function say(line) {
        status.textContent = line;
    }

    return {
        nameKey(name, code) {
            rqpaInput.nameKey(name, code);
        },

        awaiting(what) {
            rqpaInput.awaiting(what);
            if (rqpaInput.typedAnswer(what)) {
                rqpaAnnouncer.question();
            }
        },

        start() {
            stage = document.getElementById('stage');
            canvas = document.getElementById('screen');
            // Desynchronized: the canvas goes to the display without a
            // commit to the page's compositor every frame, which was half
            // the page's work while the lines flash.
            context = canvas.getContext('2d', { alpha: false, desynchronized: true });
            source = document.createElement('canvas');
            source.width = picture.width;
            source.height = picture.height;
            sourceContext = source.getContext('2d', { alpha: false });
            squarePixels = new URLSearchParams(location.search).has('square-pixels');
            rqpaAnnouncer.start(document.getElementById('screen-text'));
            canvas.dataset.pictureWidth = picture.width;
            canvas.dataset.pictureHeight = picture.height;
            status = document.getElementById('status');
            startSoundSwitch();
            rqpaInput.start(canvas, document.getElementById('typing'), deliver);
            window.addEventListener('resize', layout);
            if (window.visualViewport) {
                window.visualViewport.addEventListener('resize', followVisibleArea);
            }
            layout();
        },

        // Opens the stored record in the background, from a task of its
        // own: the page draws and asks its first question first, and the
        // record is awaited before the first key reaches the game.
        openRecord(folder) {
            FS.mkdir(folder);
            FS.mount(IDBFS, {}, folder);
            const opened = new Promise((resolve) => setTimeout(resolve, 0)).then(() =>
                new Promise((resolve) => FS.syncfs(true, (error) => resolve(!error))));
            record = opened.then(async (stored) => {
                const file = folder + '/highscor.rqp';
                watchWrites();
                if (!FS.analyzePath(file).exists) {
                    // The first visit: the starter record, as a new
                    // player's folder has it.
                    FS.writeFile(file, FS.readFile('/starter/highscor.rqp'));
                    await flush();
                }
                if (!stored) {
                    say('This browser keeps no storage for the page: the score record lasts until the page is closed.');
                    layout();
                }
                return stored;
            });
        },

        awaitRecord() {
            return record;
        },

        // A frame: the rows of the picture at `address` in the program's
        // memory (its bytes R, G, B, A a pixel, as the canvas takes them)
        // that changed, as pairs of top and bottom (excluded) from
        // HEAP32[spans], `count` of them.
        show(address, width, height, spans, count) {
            if (pixelsAt === 0) {
                // The first frame: what can wait until it is drawn goes in
                // a task of its own.
                setTimeout(() => {
                    canvas.focus();
                    soundIsOn();
                    keepFiles();
                }, 0);
            }
            pixelsAt = address;
            if (width !== picture.width || height !== picture.height) {
                picture = { width, height };
                canvas.dataset.pictureWidth = width;
                canvas.dataset.pictureHeight = height;
                source.width = width;
                source.height = height;
                // The canvas is drawn whole: by the layout where its size
                // changes, here where it keeps its size.
                const sized = [canvas.width, canvas.height];
                layout();
                if (canvas.width === sized[0] && canvas.height === sized[1]) {
                    draw(0, height);
                }
                return;
            }
            for (let i = 0; i < count; ++i) {
                draw(HEAP32[spans + 2 * i], HEAP32[spans + 2 * i + 1]);
            }
        },

        // The screen's text, row after row: what the screen reader hears
        // of it is what is new.
        setText(text) {
            screenText = text;
            rqpaAnnouncer.update(text);
        },

        screenText() {
            return screenText;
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
            if (audio === null || !soundIsOn()) {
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

        // The run's last words (who won, or the console's report) go under
        // the picture a line each, then the note about the record on a line
        // of its own, then the offer of another game. A record the browser
        // failed to store is said so there.
        async finish(words) {
            await flush();
            const kept = record !== null && (await record);
            const lines = words.split('\n').map((line) => line.trim()).filter((line) => line !== '');
            if (kept && storedWrites < writes) {
                lines.push('The browser could not store the score record: it lasts until the page is closed.');
            }
            lines.forEach(rqpaAnnouncer.say);
            if (lines.length === 0) {
                lines.push('The game is over.');
            }
            status.textContent = '';
            for (const line of lines) {
                const row = document.createElement('div');
                row.textContent = line;
                status.appendChild(row);
            }
            const offer = status.lastChild;
            offer.appendChild(document.createTextNode(' '));
            const again = document.createElement('a');
            again.href = '';
            again.id = 'play-again';
            again.textContent = 'Play again';
            again.addEventListener('click', (event) => {
                event.preventDefault();
                location.reload();
            });
            offer.appendChild(again);
            offer.appendChild(document.createTextNode(' (or press Enter)'));
            layout(); // the lines may take more room than one
            ended = true;
        },
    };
})();
