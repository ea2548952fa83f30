// The game on a web page: the page loads the program, the program plays one
// run on the page's canvas (a new game, the run in progress, or a shared
// run: app/web_run.h) and leaves the last screen there.

#include "app/flow.h"
#include "app/web_run.h"
#include "console/console.h"

#include <emscripten.h>

#include <new>

// The run, over the page's device and the page's file calls. It is the one
// function of the page that catches the run's end (the build's exception
// setting names it): a C name, which no rename or change of type in the
// game's code touches, and exported, so that a build where it is missing
// fails to link.
extern "C" EMSCRIPTEN_KEEPALIVE int rqpa_page_run()
{
    rqpa::PageRun run;
    if (run.refused()) {
        return 1;
    }
    rqpa::Console console(run.device(), run.consoleOptions());
    run.started(console);
    try {
        rqpa::runGame(console);
    } catch (const rqpa::ProgramEnd& end) {
        return end.status;
    } catch (const std::bad_alloc&) {
        try {
            console.fatal(rqpa::ConsoleError::OutOfMemory);
        } catch (const rqpa::ProgramEnd& end) {
            return end.status;
        }
    }
    return 1;
}

// The page has no signals to end it by: the run's status is the program's.
int main() { return rqpa_page_run(); }
