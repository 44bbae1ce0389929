/*
 * Puts the title together afresh at each call from the name, the notice or else the status, and
 * the players, so a notice runs out by comparing times, without a timer.
 */
#include "desktop/TitleNotices.h"

namespace tarven {

namespace {

constexpr char kName[] = "Tarven";

}  // namespace

void TitleNotices::notice(const std::string& text, double now, double seconds) {
    notice_ = text;
    noticeEnds_ = now + seconds;
}

void TitleNotices::setStatus(const std::string& text) { status_ = text; }

std::string TitleNotices::title(double now) const {
    const std::string& after = now < noticeEnds_ ? notice_ : status_;
    std::string title = after.empty() ? std::string(kName) : std::string(kName) + ": " + after;
    if (!players_.empty()) title += " — " + players_;
    return title;
}

}  // namespace tarven
