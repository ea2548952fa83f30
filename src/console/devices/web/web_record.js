// The score record in the browser's storage (web_page.js starts it): the
// game's files live in the page's memory, in a folder that Emscripten's
// IDBFS keeps in IndexedDB. The files are read from the storage when the
// page opens, and stored at the game's own flushes (web_file_calls.cpp):
// there is no other path that stores them.
//
// Every page of the game in this browser shares the storage. Whatever reads
// the stored record, decides and writes it back does so under one Web Lock
// (navigator.locks), with the storage read again once the lock is held: the
// first visit's starter record here, and the game's own hold of the record
// (the console's file lock) from the read of the old run to the write of
// the better one. So a page opened earlier never writes its old copy over a
// better run that another page stored meanwhile.

var rqpaRecord = (() => {
    const kLock = 'rqpa-record';
    const kStarter = '/starter/highscor.rqp';

    let folder = null;
    let opened = null;
    // Whether the browser keeps storage for the page: without it the record
    // lives in the page's memory, and a flush has nothing to store.
    let kept = false;

    // The storage read into the page's files (fromStorage) or the page's
    // files written to it; true once done.
    function sync(fromStorage) {
        return new Promise((resolve) => FS.syncfs(fromStorage, (error) => resolve(!error)));
    }

    // Holds the lock until the promise `work` gives has settled; without
    // Web Locks (a page that is not a secure context) the work goes alone.
    function underLock(work) {
        if (navigator.locks) {
            return navigator.locks.request(kLock, work);
        }
        return work();
    }

    return {
        // Opens the stored files in `theFolder` from a task of its own: the
        // page draws and asks its first question first, and the record is
        // awaited before the first key reaches the game. Resolves to whether
        // the browser keeps storage for the page.
        open(theFolder) {
            folder = theFolder;
            FS.mkdir(folder);
            FS.mount(IDBFS, {}, folder);
            opened = new Promise((resolve) => setTimeout(resolve, 0)).then(() =>
                underLock(async () => {
                    kept = await sync(true);
                    const file = folder + '/highscor.rqp';
                    if (!FS.analyzePath(file).exists) {
                        // The first visit: the starter record, as a new
                        // player's folder has it.
                        FS.writeFile(file, FS.readFile(kStarter));
                        if (kept) {
                            kept = await sync(false);
                        }
                    }
                    return kept;
                }));
            return opened;
        },

        opened() {
            return opened;
        },

        // Takes the lock for the game's hold of the file open at `fd`, until
        // that file is closed, and reads the stored files again under it.
        // Resolves to whether it holds.
        async hold(fd) {
            if (!kept) {
                return true; // the page's memory alone: nothing to share
            }
            let release = null;
            const released = new Promise((resolve) => {
                release = resolve;
            });
            await new Promise((granted) => {
                underLock(() => {
                    granted();
                    return released;
                });
            });
            if (!(await sync(true))) {
                release();
                return false;
            }
            // The lock goes with the file, whoever closes it.
            const stream = FS.getStream(fd);
            const operations = stream.stream_ops;
            stream.stream_ops = Object.create(operations, {
                close: {
                    value(closed) {
                        release();
                        if (operations.close) {
                            operations.close(closed);
                        }
                    },
                },
            });
            return true;
        },

        // Writes the page's files to the storage: the game's flush. Resolves
        // to whether they are stored.
        async store() {
            return !kept || sync(false);
        },
    };
})();
