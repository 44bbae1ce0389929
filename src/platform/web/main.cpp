#include "core/Program.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebPlatform.h"

// One game after another, for the life of the page: each a fresh program with a new seed.
int main() {
    tarven::WebPage& page = tarven::WebPage::instance();
    page.install();
    for (;;) {
        try {
            tarven::WebPlatform platform(page);
            tarven::runProgram(platform);
        } catch (const tarven::ProgramExit&) {
        }
        page.offerNewGame();
    }
}
