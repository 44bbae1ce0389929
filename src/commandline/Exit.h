#pragma once
#include <string>

namespace tarven {

// The exit status for a command line that cannot be used, as the shells' builtins give.
constexpr int kUsageErrorStatus = 2;

enum class OutputStream { Stdout, Stderr };

// What a program says as it ends, for its main to print: `text` (each line ending with a
// newline) on `stream`, then the exit `status`. The library that makes one prints nothing.
struct Exit {
    int status = 0;
    OutputStream stream = OutputStream::Stdout;
    std::string text;
    bool operator==(const Exit&) const = default;
};

}  // namespace tarven
