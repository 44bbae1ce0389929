#include "web/PageSleep.h"

#include <emscripten.h>

namespace tarven {

namespace {

// The page's sleep: a timer, ended early by the page's wake (a key, a click, the page
// coming back in front). The wake only resolves the promise: the game goes on after the
// event handler that woke it has returned.
EM_ASYNC_JS(void, tarven_page_sleep, (double ms), {
    await new Promise(function(resolve) {
        var timer = 0;
        var done = function() {
            clearTimeout(timer);
            if (Module.tarvenWake === done) Module.tarvenWake = null;
            resolve();
        };
        timer = setTimeout(done, ms);
        Module.tarvenWake = done;
    });
});

}  // namespace

void pageSleep(double ms) { tarven_page_sleep(ms); }

void wakePage() {
    EM_ASM({
        if (Module.tarvenWake) Module.tarvenWake();
    });
}

}  // namespace tarven
