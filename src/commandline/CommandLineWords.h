#pragma once
#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commandline/Exit.h"

namespace tarven {

// A command line that cannot be used: "PROGRAM: WHAT; see 'PROGRAM --help'" on stderr,
// kUsageErrorStatus.
Exit usageError(const std::string& program, const std::string& what);

// An argument as the user typed it, in quotes and on one line whatever it holds: a
// control character is written as \xNN.
std::string inQuotes(std::string_view text);

// What CLI11 could not place, in the order given (app.remaining()): an unknown option or
// a stray argument; none when there is nothing. A "--" among them ends the options, so
// all after it are plain arguments, and alone it asks for nothing.
std::optional<std::string> describeStrays(const std::vector<std::string>& strays);

// What CLI11 itself refused, in one line: a value missing or given to a flag, found in
// `line` (the arguments after the program's name, in order), never in CLI11's words;
// else the first line of those words, the last resort.
std::string describeRefusal(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& line);

}  // namespace tarven
