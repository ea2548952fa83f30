// The lines beside the picture (web_page.js starts them): a notice of the
// page's own (no storage), and at the end of the run its last words (who
// won, or the console's report) a line each, then the note about the
// record on a line of its own, then the offer of another game.

var rqpaLines = (() => {
    let lines = null;
    let changed = () => {};

    return {
        // `theChanged()` runs when the lines take another size.
        start(theLines, theChanged) {
            lines = theLines;
            changed = theChanged;
        },

        say(line) {
            lines.textContent = line;
            changed();
        },

        // `words`: the run's last words and the note, a line each. Screen
        // readers hear them too.
        finish(words) {
            const said = words.split('\n').map((line) => line.trim()).filter((line) => line !== '');
            said.forEach(rqpaAnnouncer.say);
            if (said.length === 0) {
                said.push('The game is over.');
            }
            lines.textContent = '';
            for (const line of said) {
                const row = document.createElement('div');
                row.textContent = line;
                lines.appendChild(row);
            }
            const offer = lines.lastChild;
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
            changed(); // the lines may take more room than one
        },
    };
})();
