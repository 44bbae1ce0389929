// The settings file's text: reading it line by line and writing it for a person to read.
#include "settings/Settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "online/RoomLinks.h"
#include "platform/ToneStream.h"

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

// --- The plain settings ------------------------------------------------------------
//
// Each plain setting is one entry of kSettings: its name in the file, the field of
// Settings it fills, the kind of value it takes and the comment written above it. Both
// the reading and the writing go by the table, so a new setting is one more entry.

// The kinds of value. Each reads a value from the file (none: not one it takes), writes
// one as TOML, says what a value must be ("<name> must be ...") and names one in the
// warning's "; using ...".

struct Flag {
    using Type = bool;
    static std::optional<bool> read(const toml::node& node) { return node.value_exact<bool>(); }
    static std::string written(bool value) { return value ? "true" : "false"; }
    static std::string needs() { return "true or false"; }
    static std::string named(bool value) { return written(value); }
};

template <int least, int most>
struct Whole {
    using Type = int;
    static constexpr WholeRange kRange{least, most};
    static std::optional<int> read(const toml::node& node) {
        const auto value = node.value_exact<int64_t>();
        if (!value || *value < least || *value > most) return std::nullopt;
        return static_cast<int>(*value);
    }
    static std::string written(int value) { return std::to_string(value); }
    static std::string needs() {
        return "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
    }
    static std::string named(int value) { return written(value); }
};

// None is the desktop's choice, and is never written: the setting is left out instead.
struct WindowSize {
    using Type = std::optional<PixelSize>;
    static std::optional<Type> read(const toml::node& node) {
        const auto* array = node.as_array();
        if (!array || array->size() != 2) return std::nullopt;
        const auto width = array->get(0)->value_exact<int64_t>();
        const auto height = array->get(1)->value_exact<int64_t>();
        if (!width || !height || !isAllowedWindowSize(*width, *height)) return std::nullopt;
        return Type{PixelSize{static_cast<int>(*width), static_cast<int>(*height)}};
    }
    // Appended piece by piece: "[" + std::to_string(...) draws a false -Wrestrict from
    // g++ 12 in an optimised build.
    static std::string written(const Type& size) {
        std::string text = "[";
        text += std::to_string(size->width);
        text += ", ";
        text += std::to_string(size->height);
        text += "]";
        return text;
    }
    static std::string needs() {
        return "[width, height] in pixels, from " + written(kSmallestWindow) + " to " +
               written(PixelSize{kLargestWindowSide, kLargestWindowSide});
    }
    static std::string named(const Type& size) { return size ? written(size) : "a size chosen for the desktop"; }
};

// One of a few names, as nameOf() gives them; `values` in the order the warning lists them.
template <auto values>
struct OneOf {
    using Type = typename decltype(values)::value_type;
    static std::optional<Type> read(const toml::node& node) {
        const auto* text = node.as_string();
        if (text == nullptr) return std::nullopt;
        for (const Type value : values) {
            if (nameOf(value) == text->get()) return value;
        }
        return std::nullopt;
    }
    static std::string written(Type value) { return quoted(std::string(nameOf(value))); }
    static std::string needs() {
        std::string out;
        for (size_t i = 0; i < values.size(); ++i) {
            out += i == 0 ? "" : i + 1 == values.size() ? " or " : ", ";
            out += written(values[i]);
        }
        return out;
    }
    static std::string named(Type value) { return written(value); }
};

// A relay's address as --server takes it; empty is none, and is never written.
struct RelayAddress {
    using Type = std::string;
    static std::optional<std::string> read(const toml::node& node) {
        const auto* text = node.as_string();
        if (text == nullptr || (!text->get().empty() && !online::playUrl(text->get()))) return std::nullopt;
        return text->get();
    }
    static std::string written(const std::string& address) { return quoted(address); }
    static std::string needs() { return "a relay's address in quotes, such as \"ws://relay.example:7437\""; }
    static std::string named(const std::string& address) { return address.empty() ? "none" : written(address); }
};

// The address of a web page that serves the game; empty is none, and is never written.
struct PageAddress {
    using Type = std::string;
    static std::optional<std::string> read(const toml::node& node) {
        const auto* text = node.as_string();
        if (text == nullptr || (!text->get().empty() && !online::isPageAddress(text->get()))) return std::nullopt;
        return text->get();
    }
    static std::string written(const std::string& address) { return quoted(address); }
    static std::string needs() { return "a page's address in quotes, such as \"https://games.example/tarven/\""; }
    static std::string named(const std::string& address) { return address.empty() ? "none" : written(address); }
};

constexpr std::array kComputerSides{ComputerSides::None, ComputerSides::Yellow, ComputerSides::Green,
                                    ComputerSides::Both};
// A level from 1 to 5, written as a number; the names of the levels are read too, the
// three older ones as files of before still hold them ("hard" is 5).
struct StrengthLevel {
    using Type = Strength;
    static std::optional<Strength> read(const toml::node& node) {
        if (const auto level = node.value_exact<int64_t>()) return strengthOfLevel(*level);
        const auto* text = node.as_string();
        if (text == nullptr || text->get().size() == 1) return std::nullopt;  // "3" is not a number
        return strengthNamed(text->get());
    }
    static std::string written(Strength strength) { return std::to_string(levelOf(strength)); }
    static std::string needs() { return "a whole number from 1 to 5, or \"easy\", \"normal\" or \"hard\""; }
    static std::string named(Strength strength) { return written(strength); }
};

// The part of Settings that holds the fields of a `Part`.
template <class Part, class Record>
auto& partOf(Record& settings) {
    if constexpr (std::is_same_v<Part, DesktopSetup>) {
        return settings.desktop;
    } else if constexpr (std::is_same_v<Part, Settings>) {
        return settings;  // a setting that is a part of its own
    } else {
        static_assert(std::is_same_v<Part, ComputerChoice>, "each part of Settings is named here");
        return settings.computer;
    }
}

// A field of Settings, named by its member in a part: &DesktopSetup::volume.
template <auto member>
struct Field;
template <class Part, class T, T Part::*member>
struct Field<member> {
    using Type = T;
    static T& in(Settings& settings) { return partOf<Part>(settings).*member; }
    static const T& in(const Settings& settings) { return partOf<Part>(settings).*member; }
};

struct Setting {
    std::string_view name;
    // The lines written above it, without their "# "; none: it goes under the one above,
    // with which it is one group.
    std::string_view comment;
    // What the file shows, commented out, for a setting left out: a group whose settings
    // all have one is left out while all of them are at their defaults, so that the file
    // shows how to turn on what is off. None: always written.
    std::string_view example;

    // Whether the file's value is one it takes, apart from putting it in: a value it does
    // not take is reported on every line, one it takes counts only the first time.
    bool (*takes)(const toml::node& node);
    void (*take)(const toml::node& node, Settings& settings);
    std::string (*written)(const Settings& settings);
    bool (*atDefault)(const Settings& settings);
    std::string (*mustBe)();  // the warning for a value it does not take, after its name
    std::optional<WholeRange> range;  // a whole number's
};

template <class Kind, auto member>
constexpr Setting setting(std::string_view name, std::string_view comment, std::string_view example = {}) {
    using F = Field<member>;
    static_assert(std::is_same_v<typename F::Type, typename Kind::Type>, "the kind reads the field's type");
    return Setting{
        name,
        comment,
        example,
        [](const toml::node& node) { return Kind::read(node).has_value(); },
        [](const toml::node& node, Settings& settings) { F::in(settings) = *Kind::read(node); },
        [](const Settings& settings) { return Kind::written(F::in(settings)); },
        [](const Settings& settings) { return F::in(settings) == F::in(Settings{}); },
        [] { return "must be " + Kind::needs() + "; using " + Kind::named(F::in(Settings{})); },
        [] {
            if constexpr (requires { Kind::kRange; }) {
                return std::optional<WholeRange>(Kind::kRange);
            } else {
                return std::optional<WholeRange>();
            }
        }(),
    };
}

// In the file's order.
constexpr Setting kSettings[] = {
    setting<Flag, &DesktopSetup::fullscreen>(
        "fullscreen", "Start in fullscreen (true) or in a window (false); Alt+Enter or F11 switches."),
    setting<WindowSize, &DesktopSetup::windowSize>(
        "window_size",
        "The window's size in pixels, [width, height]; without it the game picks a size\n"
        "that suits the desktop.",
        "[960, 720]"),
    setting<Whole<kLeastVolume, kMostVolume>, &DesktopSetup::volume>("volume", "The sound's volume, from 0 (silent) to 100 (full)."),
    setting<Flag, &DesktopSetup::mute>("mute", "true: no sound at all."),
    setting<Flag, &DesktopSetup::swapPads>("swap_gamepads", "true: the first gamepad plays Green instead of Yellow."),
    setting<OneOf<kComputerSides>, &ComputerChoice::sides>(
        "computer",
        "The sides the computer plays: \"none\" (two players), \"yellow\", \"green\" or\n"
        "\"both\"; and how well: 1 (easy) to 5 (hard), 3 (normal) when left out.",
        "\"green\""),
    setting<StrengthLevel, &ComputerChoice::strength>("strength", {}, "3"),
    setting<RelayAddress, &Settings::server>(
        "server",
        "The relay that online games go through (--online, --watch), as \"ws://HOST:PORT\"\n"
        "or \"wss://HOST:PORT\"; --server sets it.",
        "\"ws://relay.example:7437\""),
    setting<PageAddress, &Settings::page>(
        "page",
        "A web page that serves the game, for the link a room's maker gives (it names the\n"
        "relay when it is not the page's own). Without it the link is the relay's own page,\n"
        "when the relay serves one (tarven-relay --web), else only the room's code is given.",
        "\"https://games.example/tarven/\""),
};
static_assert(!kSettings[0].comment.empty(), "the first setting opens a group");

const Setting* settingNamed(std::string_view name) {
    const auto found = std::find_if(std::begin(kSettings), std::end(kSettings),
                                    [name](const Setting& setting) { return setting.name == name; });
    return found == std::end(kSettings) ? nullptr : found;
}

// Each line of `text` as a comment.
}  // namespace

WholeRange wholeRangeOf(std::string_view name) {
    const Setting* setting = settingNamed(name);
    if (!setting || !setting->range) throw std::logic_error("no whole-number setting " + std::string(name));
    return *setting->range;
}

namespace {

std::string commented(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        out += "# ";
        out += text.substr(0, end);
        out += '\n';
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return out;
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
        loaded_.warningLines.push_back(number_);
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
        } else if (const Setting* known = settingNamed(top); known && path.size() == 1) {
            setting(*known, node);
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

    // A name given twice: the first one counts, as TOML would not have the second at all.
    bool firstTime(const std::string& name) {
        const auto [at, inserted] = seen_.emplace(name, number_);
        if (!inserted) {
            warn(name + " is already set on line " + std::to_string(at->second) + "; this line is ignored");
        }
        return inserted;
    }

    void setting(const Setting& setting, const toml::node& node) {
        const std::string name(setting.name);
        if (!setting.takes(node)) {
            warn(name + " " + setting.mustBe());
        } else if (firstTime(name)) {
            setting.take(node, loaded_.settings);
        }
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
    std::ostringstream out;
    out << "# Tarven's settings, remembered between games.\n"
           "#\n"
           "# Tarven writes this file when a setting changes in the game; you may edit it too\n"
           "# while the game is not running. One setting a line, as name = value (TOML). A line\n"
           "# the game cannot use is reported when it starts, and that setting keeps its\n"
           "# default. Comments added here are not kept when the game writes the file again.\n";
    for (auto group = std::begin(kSettings); group != std::end(kSettings);) {
        const auto next = std::find_if(group + 1, std::end(kSettings),
                                       [](const Setting& setting) { return !setting.comment.empty(); });
        const bool leftOut = std::all_of(group, next, [&settings](const Setting& setting) {
            return !setting.example.empty() && setting.atDefault(settings);
        });
        out << '\n' << commented(group->comment);
        for (auto setting = group; setting != next; ++setting) {
            if (leftOut) {
                out << "# " << setting->name << " = " << setting->example << '\n';
            } else {
                out << setting->name << " = " << setting->written(settings) << '\n';
            }
        }
        group = next;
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
