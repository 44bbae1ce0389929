#pragma once
#include <functional>
#include <string>

namespace tarven {

// A line for the program's log, given without the program's name: the main that gives it
// says it (the desktop's and the headless program's stderr, "tarven: " first). Library
// code prints nothing itself. Empty: the line is dropped.
using LogLine = std::function<void(const std::string&)>;

}  // namespace tarven
