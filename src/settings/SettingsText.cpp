// The settings file's text: reading it line by line and writing it for a person to read.
#include "settings/Settings.h"

#include <toml++/toml.h>

#include <map>
#include <sstream>

namespace tarven {
namespace {

constexpr std::string_view kKeysTable = "keys";

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string joined(const std::vector<std::string>& parts, size_t from = 0) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        if (i > from) {
            out += '.';
        }
        out += parts[i];
    }
    return out;
}

// A TOML basic string on one line: a newline in it is escaped, never written as a
// multi-line string, since the file is read a line at a time.
std::string quoted(const std::string& text) {
    std::ostringstream out;
    out << toml::toml_formatter{toml::value<std::string>{text}, toml::format_flags::allow_unicode_strings};
    return out.str();
}

bool isBareKey(std::string_view part) {
    if (part.empty()) {
        return false;
    }
    for (const char c : part) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// "shop.yellow.up" as TOML dotted key parts, quoting a part only where it needs it.
std::string dottedKey(std::string_view name) {
    std::string out;
    size_t start = 0;
    while (true) {
        const auto dot = name.find('.', start);
        const auto part = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (start > 0) {
            out += '.';
        }
        out += isBareKey(part) ? std::string(part) : quoted(std::string(part));
        if (dot == std::string_view::npos) {
            return out;
        }
        start = dot + 1;
    }
}

class Reader {
public:
    explicit Reader(std::string_view fileName) : fileName_(fileName) {}

    void line(int number, std::string_view text) {
        number_ = number;
        const auto content = trimmed(text);
        if (content.empty() || content.front() == '#') {
            return;
        }
        const bool header = content.front() == '[';
        toml::table document;
        try {
            document = toml::parse(text, std::string_view{fileName_});  // whole, so columns match the file's
        } catch (const toml::parse_error& error) {
            std::ostringstream what;
            what << "cannot read this line (column " << error.source().begin.column << ": " << error.description()
                 << ")";
            if (header) {
                // Where the lines under a broken header belong is anyone's guess.
                skipping_ = true;
                warn(what.str() + "; it and the lines under it are ignored");
            } else {
                warn(what.str() + "; it is ignored");
            }
            return;
        }
        if (header) {
            enterTable(content, document);
            return;
        }
        if (skipping_) {
            return;
        }
        for (auto&& [key, node] : document) {
            std::vector<std::string> path = table_;
            path.emplace_back(key.str());
            visit(path, node);
        }
    }

    LoadedSettings take() { return std::move(loaded_); }

private:
    void warn(const std::string& what) {
        loaded_.warnings.push_back("tarven: " + fileName_ + ":" + std::to_string(number_) + ": " + what);
    }

    void enterTable(std::string_view content, const toml::table& document) {
        std::vector<std::string> path;
        const toml::table* table = &document;
        while (table->size() == 1 && table->begin()->second.is_table()) {
            path.emplace_back(table->begin()->first.str());
            table = table->begin()->second.as_table();
        }
        if (content.starts_with("[[") || path.empty() || path.front() != kKeysTable) {
            skipping_ = true;
            warn("unknown table " + std::string(trimmed(content.substr(0, content.find('#')))) +
                 "; the lines under it are ignored");
            return;
        }
        skipping_ = false;
        table_ = std::move(path);
    }

    void visit(std::vector<std::string>& path, const toml::node& node) {
        const std::string& top = path.front();
        if (top == kKeysTable) {
            if (const auto* table = node.as_table()) {
                for (auto&& [key, child] : *table) {
                    path.emplace_back(key.str());
                    visit(path, child);
                    path.pop_back();
                }
            } else if (path.size() == 1) {
                warn("keys must hold key rebindings such as keys.shop.yellow.up = \"w\"; ignored");
            } else {
                rebinding(path, node);
            }
        } else if (path.size() == 1 && isSetting(top)) {
            setting(top, node);
        } else if (const auto* table = node.as_table(); table && !table->empty()) {
            // Name every unknown setting in full, as the person wrote it.
            for (auto&& [key, child] : *table) {
                path.emplace_back(key.str());
                visit(path, child);
                path.pop_back();
            }
        } else {
            warn("unknown setting " + joined(path) + "; ignored");
        }
    }

    static bool isSetting(std::string_view name) {
        return name == "fullscreen" || name == "window_size" || name == "volume" || name == "mute" ||
               name == "swap_gamepads" || name == "computer" || name == "strength";
    }

    // A name given twice: the first one counts, as TOML would not have the second at all.
    bool firstTime(const std::string& name) {
        const auto [at, inserted] = seen_.emplace(name, number_);
        if (!inserted) {
            warn(name + " is already set on line " + std::to_string(at->second) + "; this line is ignored");
        }
        return inserted;
    }

    void setting(const std::string& name, const toml::node& node) {
        Settings& s = loaded_.settings;
        const Settings defaults;
        if (name == "volume") {
            const auto value = node.value_exact<int64_t>();
            if (!value || *value < 0 || *value > 100) {
                warn("volume must be a whole number from 0 to 100; using " + std::to_string(defaults.volume));
            } else if (firstTime(name)) {
                s.volume = static_cast<int>(*value);
            }
        } else if (name == "window_size") {
            const auto size = windowSize(node);
            if (!size) {
                warn("window_size must be [width, height] in pixels, from [" + std::to_string(kSmallestWindow.width) +
                     ", " + std::to_string(kSmallestWindow.height) + "] to [" + std::to_string(kLargestWindowSide) + ", " +
                     std::to_string(kLargestWindowSide) + "]; using a size chosen for the desktop");
            } else if (firstTime(name)) {
                s.windowSize = size;
            }
        } else if (name == "computer") {
            const auto sides = computerSidesNamed(node.value_or(std::string_view{}));
            if (!sides) {
                warn("computer must be \"none\", \"yellow\", \"green\" or \"both\"; using \"none\"");
            } else if (firstTime(name)) {
                s.computer.sides = *sides;
            }
        } else if (name == "strength") {
            const auto strength = strengthNamed(node.value_or(std::string_view{}));
            if (!strength) {
                warn("strength must be \"easy\", \"normal\" or \"hard\"; using \"normal\"");
            } else if (firstTime(name)) {
                s.computer.strength = *strength;
            }
        } else {
            bool& field = name == "fullscreen" ? s.fullscreen : name == "mute" ? s.mute : s.swapPads;
            const bool fallback = name == "fullscreen" ? defaults.fullscreen
                                  : name == "mute"     ? defaults.mute
                                                       : defaults.swapPads;
            const auto value = node.value_exact<bool>();
            if (!value) {
                warn(name + " must be true or false; using " + (fallback ? "true" : "false"));
            } else if (firstTime(name)) {
                field = *value;
            }
        }
    }

    static std::optional<PixelSize> windowSize(const toml::node& node) {
        const auto* array = node.as_array();
        if (!array || array->size() != 2) {
            return std::nullopt;
        }
        const auto width = array->get(0)->value_exact<int64_t>();
        const auto height = array->get(1)->value_exact<int64_t>();
        if (!width || !height || !isAllowedWindowSize(*width, *height)) {
            return std::nullopt;
        }
        return PixelSize{static_cast<int>(*width), static_cast<int>(*height)};
    }

    void rebinding(const std::vector<std::string>& path, const toml::node& node) {
        const auto* key = node.as_string();
        if (!key) {
            warn(joined(path) + " must be a key in quotes, such as \"w\"; the binding keeps its default key");
        } else if (firstTime(joined(path))) {
            loaded_.settings.keys.push_back(KeyRebinding{joined(path, 1), key->get(), number_});
        }
    }

    std::string fileName_;
    int number_ = 0;
    std::vector<std::string> table_;  // the last [keys...] header's path, empty before one
    bool skipping_ = false;           // under a table header that is not ours
    std::map<std::string, int> seen_;  // full name -> the line that set it
    LoadedSettings loaded_;
};

}  // namespace

LoadedSettings parseSettings(std::string_view text, std::string_view fileName) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);  // the byte-order mark some editors put first
    }
    Reader reader(fileName);
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        reader.line(++number, line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return reader.take();
}

std::string formatSettings(const Settings& settings) {
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    std::ostringstream out;
    out << "# Tarven's settings, remembered between games.\n"
           "#\n"
           "# Tarven writes this file when a setting changes in the game; you may edit it too\n"
           "# while the game is not running. One setting a line, as name = value (TOML). A line\n"
           "# the game cannot use is reported when it starts, and that setting keeps its\n"
           "# default. Comments added here are not kept when the game writes the file again.\n"
           "\n"
           "# Start in fullscreen (true) or in a window (false); Alt+Enter or F11 switches.\n"
           "fullscreen = "
        << flag(settings.fullscreen)
        << "\n"
           "\n"
           "# The window's size in pixels, [width, height]; without it the game picks a size\n"
           "# that suits the desktop.\n";
    if (settings.windowSize) {
        out << "window_size = [" << settings.windowSize->width << ", " << settings.windowSize->height << "]\n";
    } else {
        out << "# window_size = [960, 720]\n";
    }
    out << "\n"
           "# The sound's volume, from 0 (silent) to 100 (full).\n"
           "volume = "
        << settings.volume
        << "\n"
           "\n"
           "# true: no sound at all.\n"
           "mute = "
        << flag(settings.mute)
        << "\n"
           "\n"
           "# true: the first gamepad plays Green instead of Yellow.\n"
           "swap_gamepads = "
        << flag(settings.swapPads)
        << "\n"
           "\n"
           "# The sides the computer plays: \"none\" (two players), \"yellow\", \"green\" or\n"
           "# \"both\"; and how well: \"easy\", \"normal\" or \"hard\".\n";
    if (settings.computer != ComputerChoice{}) {
        out << "computer = " << quoted(std::string(nameOf(settings.computer.sides)))
            << "\nstrength = " << quoted(std::string(nameOf(settings.computer.strength))) << "\n";
    } else {
        out << "# computer = \"green\"\n# strength = \"normal\"\n";
    }
    out << "\n"
           "# Key rebindings, one a line, as keys.<binding> = \"<key>\": for example\n"
           "# keys.shop.yellow.up = \"w\". A binding not named here keeps its default key.\n";
    for (const auto& binding : settings.keys) {
        out << kKeysTable << '.' << dottedKey(binding.name) << " = " << quoted(binding.key) << '\n';
    }
    return out.str();
}

}  // namespace tarven
