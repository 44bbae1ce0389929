// The page's "Save the last 10 seconds as a picture": the frames of the desktop's animated
// GIFs (gif/GifFrames), made of the screens the page kept, each handed to the page's
// encoder (page/tarven-gif.js).
#include <emscripten.h>

#include <cmath>

#include "gif/GifFrames.h"
#include "web/WebPage.h"

namespace {

class PageGifWriter final : public tarven::GifFrameWriter {
public:
    bool write(const tarven::GifFrame& frame) override {
        return EM_ASM_INT({ return TarvenGif.frame($0, $1, $2, $3, $4, $5, $6, $7) ? 1 : 0; }, frame.indices, frame.left,
                          frame.top, frame.width, frame.height, frame.colours.data(), frame.delay,
                          frame.transparent) != 0;
    }
};

}  // namespace

extern "C" {

// The last ten seconds, 640 x 480, through TarvenGif.frame; the clip's length in
// centiseconds, 0 when there was nothing to show or a frame could not be written.
EMSCRIPTEN_KEEPALIVE int tarven_save_gif() {
    tarven::WebPage& page = tarven::WebPage::instance();
    const std::int64_t now = std::llround(page.now() * 100.0);
    PageGifWriter writer;
    tarven::GifFrames frames(writer, 2);
    if (!page.recentScreens().replay(frames, now)) return 0;
    return static_cast<int>(page.recentScreens().lasting(now));
}

}  // extern "C"
