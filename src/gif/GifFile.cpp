/*
 * Encodes an animated GIF through giflib, acting as the writer that GifFrames calls back. Opening
 * writes the file header and the loop block; each added screen goes to GifFrames, which hands
 * finished frames back to be written one after another. Closing flushes the frame still held, then
 * ends the file. The first failure sticks: it keeps its message and stops later screens.
 */
#include "gif/GifFile.h"

#include <gif_lib.h>

namespace tarven {

GifFile::~GifFile() {
    if (gif_ != nullptr) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

bool GifFile::fail(const std::string& what) {
    // Only the first failure sets the text, since later ones may just follow from it.
    if (!failed_) error_ = what + " (" + GifErrorString(gif_ != nullptr ? gif_->Error : 0) + ")";
    failed_ = true;
    return false;
}

bool GifFile::open(const std::string& path, int scale) {
    scale_ = scale;
    // GifFrames keeps a reference to this object, which the deleted copy operations keep in one
    // place.
    frames_.emplace(static_cast<GifFrameWriter&>(*this), scale);
    int error = 0;
    gif_ = EGifOpenFileName(path.c_str(), false, &error);
    if (gif_ == nullptr) {
        error_ = "cannot write " + path + " (" + GifErrorString(error) + ")";
        failed_ = true;
        return false;
    }
    // Selects GIF89a, which the extension blocks need; it has to precede the screen descriptor,
    // whose call writes the version stamp.
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width(), height(), 8, 0, nullptr) == GIF_ERROR) return fail("cannot write " + path);
    // Loops for ever: the NETSCAPE2.0 application block, a count of 0.
    static const GifByteType kLoop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR || EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
        return fail("cannot write " + path);
    }
    return true;
}

bool GifFile::close(std::int64_t centiseconds) {
    // Flushing can call write(), so it comes while the file is still open and may itself set
    // failed_.
    if (!failed_ && frames_) frames_->close(centiseconds);
    int error = 0;
    const int closed = gif_ != nullptr ? EGifCloseFile(gif_, &error) : GIF_OK;
    // The handle is gone even when closing failed; null keeps the destructor from closing it
    // twice.
    gif_ = nullptr;
    if (closed == GIF_ERROR && !failed_) {
        error_ = std::string("cannot finish the picture (") + GifErrorString(error) + ")";
        failed_ = true;
    }
    return !failed_;
}

bool GifFile::write(const GifFrame& frame) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = frame.delay;
    control.TransparentColor = frame.transparent >= 0 ? frame.transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    std::array<GifColorType, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = {frame.colours[i][0], frame.colours[i][1], frame.colours[i][2]};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // The control extension applies to the image that follows it, so it goes out first.
    const bool described =
        EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
        EGifPutImageDesc(gif_, frame.left, frame.top, frame.width, frame.height, false, map) != GIF_ERROR;
    // giflib keeps its own copy of the colour map, so this one is freed on success and failure
    // alike.
    GifFreeMapObject(map);
    if (!described) return fail("cannot write a frame");
    // giflib takes the pixels as bytes it does not change, through a pointer that is not const.
    auto* row = const_cast<GifPixelType*>(frame.indices);
    for (int out = 0; out < frame.height; ++out, row += frame.width) {
        if (EGifPutLine(gif_, row, frame.width) == GIF_ERROR) return fail("cannot write a frame");
    }
    return true;
}

}  // namespace tarven
