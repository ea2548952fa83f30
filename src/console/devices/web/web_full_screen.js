// The Full screen key (web_page.js starts it), where the browser lets a
// page take the whole screen (the Fullscreen API; an iPhone's browsers lack
// it, and the key stays hidden there). An installed page opens standalone
// by its manifest.

var rqpaFullScreen = (() => ({
    start(key) {
        const root = document.documentElement;
        const enter = root.requestFullscreen ?? root.webkitRequestFullscreen;
        const leave = document.exitFullscreen ?? document.webkitExitFullscreen;
        const enabled = document.fullscreenEnabled ?? document.webkitFullscreenEnabled;
        if (!enabled || !enter || !leave) {
            return;
        }
        const current = () => document.fullscreenElement ?? document.webkitFullscreenElement ?? null;
        const label = () => {
            key.textContent = current() ? 'Leave full screen' : 'Full screen';
        };
        key.addEventListener('click', () => {
            const asked = current() ? leave.call(document) : enter.call(root);
            Promise.resolve(asked).catch(() => {}); // refused: the page stays as it is
        });
        document.addEventListener('fullscreenchange', label);
        document.addEventListener('webkitfullscreenchange', label);
        label();
        key.hidden = false;
    },
}))();
