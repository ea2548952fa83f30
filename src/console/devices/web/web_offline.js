// The page's files kept for the next visit, network or not (sw.js; a
// page opened from a file or over plain HTTP from another machine is not a
// secure context and goes without).

var rqpaOffline = (() => ({
    // Once the first frame is drawn: the worker's script and the files it
    // keeps are fetched while the player reads the question, not before it
    // is shown.
    keepFiles() {
        if ('serviceWorker' in navigator && window.isSecureContext) {
            navigator.serviceWorker.register('sw.js').catch(() => {});
        }
    },
}))();
