// What a screen reader hears of the game (web_page.js feeds it): the page
// keeps a polite live region beside the picture, and each time the screen's
// text changes it adds the lines that are new on it, one element a line.
// Blank rows, rows of dots and line art, colours that change on the same
// words (the flashing), text that scrolled up and the echo of an answer
// being typed are not new; the question is, when it appears.

var rqpaAnnouncer = (() => {
    // Lines the region keeps; older ones go (what is gone from a live
    // region is not read out).
    const kKeptLines = 200;

    let region = null;
    let shown = []; // the screen's rows as last told, without trailing blanks
    let echoRow = -1; // the row of the question being answered, if any
    let echoBase = '';

    const words = (row) => /[\p{L}\p{N}]/u.test(row);

    // How far the rows moved up since the last look: the shift that keeps
    // the most rows with words in their place.
    function scrolled(before, after) {
        let best = 0;
        let bestKept = -1;
        for (let shift = 0; shift < before.length; ++shift) {
            let kept = 0;
            for (let row = 0; row + shift < before.length && row < after.length; ++row) {
                if (after[row] !== '' && after[row] === before[row + shift]) {
                    ++kept;
                }
            }
            if (kept > bestKept) {
                best = shift;
                bestKept = kept;
            }
        }
        return { shift: best, kept: bestKept };
    }

    function addLine(line) {
        const element = document.createElement('div');
        element.textContent = line;
        region.appendChild(element);
        while (region.childElementCount > kKeptLines) {
            region.firstElementChild.remove();
        }
    }

    return {
        start(theRegion) {
            region = theRegion;
        },

        // The screen's text, its rows split by line ends.
        update(text) {
            const rows = text.split('\n').map((row) => row.trimEnd());
            const { shift, kept } = scrolled(shown, rows);
            if (kept === 0 && shown.some(words)) {
                region.replaceChildren(); // a new screen: the old one's lines go
                echoRow = -1;
            }
            echoRow -= shift;
            rows.forEach((row, index) => {
                const before = shown[index + shift] ?? '';
                if (row === before || !words(row)) {
                    return;
                }
                if (index === echoRow && row.startsWith(echoBase)) {
                    return; // the answer as it is typed: the keyboard's own
                }
                const grown = before !== '' && row.startsWith(before);
                const fresh = (grown ? row.slice(before.length) : row).trim().replace(/ {2,}/g, ' ');
                if (words(fresh)) {
                    addLine(fresh);
                }
            });
            shown = rows;
        },

        // The game waits for a typed answer to the question on the last row
        // with words: what is typed after it there is not read out, until
        // the next question or a new screen.
        question() {
            echoRow = shown.findLastIndex(words);
            echoBase = shown[echoRow] ?? '';
        },

        // Words from outside the screen (the run's last words).
        say(line) {
            if (words(line)) {
                addLine(line.trim());
            }
        },
    };
})();
