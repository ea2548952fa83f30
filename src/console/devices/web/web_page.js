// The page's side of the web device (web_device.cpp and web_file_calls.cpp
// call it), put together from its parts, each of one job:
//   web_picture.js    the canvas and its place on the page
//   web_keys.js       the key queue and the waits
//   web_input.js      the keyboard, the system keyboard and taps
//   web_keypad.js     the keys on the page that answer the question
//   web_announcer.js  what a screen reader hears of the screen
//   web_sound.js      the speaker on WebAudio and the Sound switch
//   web_full_screen.js  the Full screen key
//   web_record.js     the score record in the browser's storage
//   web_offline.js    the files kept for a visit without network
//   web_lines.js      the lines beside the picture, the end's among them
//   web_run.js        the run kept as it is played, resumed, shared by a link

var rqpaPage = (() => {
    let canvas = null;
    let screenText = '';

    return {
        nameKey(name, code) {
            rqpaInput.nameKey(name, code);
        },

        // What the game waits for (web_device.cpp's names), and for a
        // choice the highest number listed.
        awaiting(what, choices) {
            rqpaInput.awaiting(what);
            rqpaKeypad.awaiting(what, choices);
            if (rqpaInput.typedAnswer(what)) {
                rqpaAnnouncer.question();
            }
        },

        start() {
            canvas = document.getElementById('screen');
            const stage = document.getElementById('stage');
            const typing = document.getElementById('typing');
            const layout = () => rqpaPicture.layout();
            rqpaLines.start(document.getElementById('status'), layout);
            rqpaKeypad.start(stage, document.getElementById('answer-keys'), document.getElementById('hint'), typing,
                rqpaKeys.deliver, layout);
            rqpaPicture.start(stage, canvas, document.getElementById('panel'));
            rqpaAnnouncer.start(document.getElementById('screen-text'));
            rqpaSound.start(document.getElementById('sound'), () => canvas.focus({ preventScroll: true }));
            rqpaFullScreen.start(document.getElementById('fullscreen'));
            rqpaKeys.start(canvas, () => rqpaSound.unlock());
            rqpaInput.start(canvas, typing, rqpaKeys.deliver, () => rqpaKeypad.show(false));
        },

        openRecord(folder) {
            rqpaRecord.open(folder).then((kept) => {
                if (!kept) {
                    rqpaLines.say(
                        'This browser keeps no storage for the page: the score record lasts until the page is closed.');
                }
            });
        },

        awaitRecord() {
            return rqpaRecord.opened();
        },

        holdRecord(fd) {
            return rqpaRecord.hold(fd);
        },

        storeRecord() {
            return rqpaRun.settled().then(() => rqpaRecord.store());
        },

        show(address, width, height, spans, count) {
            if (rqpaPicture.show(address, width, height, spans, count)) {
                // The first frame: what can wait until it is drawn goes in
                // a task of its own.
                setTimeout(() => {
                    canvas.focus();
                    rqpaSound.isOn();
                    rqpaOffline.keepFiles();
                }, 0);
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

        hasKey: () => rqpaKeys.hasKey(),
        takeKey: () => rqpaKeys.takeKey(),
        wait: (until, early, forKey) => rqpaKeys.wait(until, early, forKey),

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

        play: (notes) => rqpaSound.play(notes),
        stopSound: () => rqpaSound.stop(),

        // The run's last words, then the offer of another game. The record
        // was stored by the game's own flushes, which said so had they
        // failed.
        async finish(words) {
            rqpaLines.finish(words);
            await rqpaRun.finished(document.getElementById('status'));
            rqpaKeys.end();
        },
    };
})();
