#include "web/PageClock.h"

#include <algorithm>

namespace tarven {

void PageClock::hide(double page) {
    if (hidden_) return;
    hiddenAt_ = page;
    hidden_ = true;
}

void PageClock::show(double page) {
    if (!hidden_) return;
    // Were the page clock ever to step back, the game clock still would not.
    away_ += std::max(0.0, page - hiddenAt_);
    hidden_ = false;
}

}  // namespace tarven
