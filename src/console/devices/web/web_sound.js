// The speaker on WebAudio and the Sound switch (web_page.js starts them).
// The speaker starts at the first key: browsers let a page sound only after
// a gesture, and until then the game runs silent with its timing. With the
// switch off the game keeps its time too, as the console paces every tune
// by its length, heard or not.

var rqpaSound = (() => {
    // Notes start this far ahead of the audio clock, fade in and out over
    // kRamp so their edges do not click, and the audio device is suspended
    // once the queue has played for kIdleAfter.
    const kLead = 0.05;
    const kRamp = 0.0015;
    const kVolume = 0.25;
    const kIdleAfter = 0.5;
    // Where the page keeps the switch's setting.
    const kSetting = 'rqpa-sound';

    let audio = null;
    let master = null;
    let queueEnd = 0;
    let idleTimer = null;
    // The switch's setting, once read from the page's storage.
    let soundOn = null;
    let soundSwitch = null;

    function showSwitch() {
        soundSwitch.setAttribute('aria-checked', String(soundOn));
        soundSwitch.querySelector('.state').textContent = soundOn ? 'on' : 'off';
        soundSwitch.hidden = false;
    }

    function stop() {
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
    }

    const sound = {
        // `afterClick()` runs when a click or a tap works the switch (the
        // keys go back to the game); from the keyboard the switch keeps the
        // focus it was given.
        start(theSwitch, afterClick) {
            soundSwitch = theSwitch;
            soundSwitch.addEventListener('click', (event) => {
                soundOn = !sound.isOn();
                try {
                    localStorage.setItem(kSetting, soundOn ? 'on' : 'off');
                } catch {
                    // kept for this page only
                }
                if (soundOn) {
                    sound.unlock();
                } else {
                    stop();
                }
                showSwitch();
                if (event.detail > 0) {
                    afterClick();
                }
            });
        },

        unlock() {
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
        },

        // The setting is read once the first frame is drawn, as the
        // storage's first read takes a while, or sooner if the game needs
        // it; the switch shows from then on.
        isOn() {
            if (soundOn === null) {
                try {
                    soundOn = localStorage.getItem(kSetting) !== 'off';
                } catch {
                    soundOn = true; // a page without storage: the sound is on
                }
                showSwitch();
            }
            return soundOn;
        },

        // Triples of frequency, length and sounding time, each note after
        // the ones still queued.
        play(notes) {
            if (audio === null || !sound.isOn()) {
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
        stop,
    };
    return sound;
})();
