/*
 * Feeds the page's keys to the platform for as long as the platform lives, and seeds a game from
 * the local time of day.
 */
#include "web/WebPlatform.h"

#include <chrono>
#include <ctime>

namespace tarven {

WebPlatform::WebPlatform(WebPage& page) : page_(page) {
    page_.setKeySink([this](const std::string& key) { keyPressed(key); });
}

// The sink holds this object's address, so it is taken back before the object goes.
WebPlatform::~WebPlatform() { page_.setKeySink(nullptr); }

void WebPlatform::endProgram() { throw ProgramExit{0}; }

std::uint64_t WebPlatform::randomSeed() { return pageSeed(); }

std::uint64_t pageSeed() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    const std::time_t seconds = duration_cast<std::chrono::seconds>(since).count();
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = duration_cast<milliseconds>(since).count() % 1000;
    // At 01:02:03.004 this is 3723 * 1000 + 4 = 3723004.
    return static_cast<std::uint64_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 + ms);
}

}  // namespace tarven
