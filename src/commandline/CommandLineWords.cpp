#include "commandline/CommandLineWords.h"

#include <cstdio>

namespace tarven {

Exit usageError(const std::string& program, const std::string& what) {
    return Exit{kUsageErrorStatus, OutputStream::Stderr, program + ": " + what + "; see '" + program + " --help'\n"};
}

std::string inQuotes(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::optional<std::string> describeStrays(const std::vector<std::string>& strays) {
    if (strays.empty()) return std::nullopt;
    const std::string& first = strays.front();
    if (first == "--") {
        if (strays.size() == 1) return std::nullopt;
        return "unexpected argument " + inQuotes(strays[1]);
    }
    if (first.size() > 1 && first.front() == '-') {
        return "unknown option " + inQuotes(first.substr(0, first.find('=')));
    }
    return "unexpected argument " + inQuotes(first);
}

// A value missing (at the line's end, or before the next option), or a value given to a
// flag ("--mute=yes"): found in the line itself, in its order. CLI11's own words, more
// than a line at times, are the last resort.
std::string describeRefusal(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& line) {
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        for (std::size_t i = 0; i < line.size() && line[i] != "--"; ++i) {
            const std::string& arg = line[i];
            if (!arg.starts_with('-')) continue;
            const std::size_t equals = arg.find('=');
            const CLI::Option* option = app.get_option_no_throw(arg.substr(0, equals));
            if (option == nullptr) continue;
            const bool flag = option->get_items_expected_max() == 0;
            if (flag && equals != std::string::npos) return option->get_name() + " takes no value";
            const bool nextIsOption = i + 1 < line.size() && line[i + 1].starts_with('-') &&
                                      app.get_option_no_throw(line[i + 1].substr(0, line[i + 1].find('='))) != nullptr;
            const bool missing = equals == std::string::npos ? i + 1 == line.size() || nextIsOption : equals + 1 == arg.size();
            if (!flag && missing) {
                return option->get_name() + " needs a value (" + option->get_type_name() + ")";
            }
        }
    }
    const std::string_view message = error.what();
    const std::string_view firstLine = message.substr(0, message.find('\n'));
    return std::string(firstLine.empty() ? std::string_view("cannot read the command line") : firstLine);
}

}  // namespace tarven
