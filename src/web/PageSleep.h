#pragma once

namespace tarven {

// Long enough to mean "until woken": the wake always comes first.
constexpr double kUntilWokenMs = 60000.0;

// Gives the browser control for `ms` at most (ASYNCIFY): until then, or until wakePage().
void pageSleep(double ms);
// Ends the page's sleep, once the browser's event that called it is over.
void wakePage();

}  // namespace tarven
