/*
 * Translates the browser's key events into what the rest of the program takes: HID usages, the
 * desktop game's key strings, and the overlay's and replay's commands. hidUsage is the base,
 * turning the physical key's name into a number that pcKey, isFullscreenToggle and keepFromBrowser
 * build on. pcKey also works out the lock states from the text the key typed. The overlay and
 * replay lookups skip the usages and compare the names directly.
 */
#include "web/BrowserKeys.h"

#include <array>
#include <utility>

#include "platform/PcKeys.h"

namespace tarven {

namespace {

// The one character `key` is, or 0 when it is a name or more than one character.
char single(std::string_view key) { return key.size() == 1 ? key[0] : 0; }

// The range works because HID numbers the keypad's digits 1 to 9 and then 0.
bool isKeypadDigitOrPoint(int usage) {
    return (usage >= hid::kKeypad1 && usage <= hid::kKeypad0) || usage == hid::kKeypadPeriod;
}

}  // namespace

int hidUsage(std::string_view code) {
    if (code.starts_with("Key") && code.size() == 4 && code[3] >= 'A' && code[3] <= 'Z') return hid::kA + (code[3] - 'A');
    if (code.starts_with("Digit") && code.size() == 6 && code[5] >= '0' && code[5] <= '9') {
        // HID places 0 after 9, so it cannot be counted from '0': "Digit3" is k1 + 2, while
        // "Digit0" needs its own case.
        return code[5] == '0' ? hid::k0 : hid::k1 + (code[5] - '1');
    }
    if (code.starts_with("Numpad") && code.size() == 7 && code[6] >= '0' && code[6] <= '9') {
        return code[6] == '0' ? hid::kKeypad0 : hid::kKeypad1 + (code[6] - '1');
    }
    // Takes "F" with one or two characters after it: "F12" gives kF1 + 11, "F13" gives 0, and "Fn"
    // gives 0 at its 'n'.
    if (code.size() >= 2 && code[0] == 'F' && code.size() <= 3) {
        int n = 0;
        for (const char c : code.substr(1)) {
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
        }
        return n >= 1 && n <= 12 ? hid::kF1 + (n - 1) : 0;
    }
    // The names no pattern above covers. Two names may share a usage, as MetaLeft and OSLeft do,
    // and an entry of 0 has the same result as a name that is not listed.
    static constexpr std::array<std::pair<std::string_view, int>, 52> kNamed{{
        {"Enter", hid::kReturn}, {"Escape", hid::kEscape}, {"Backspace", hid::kBackspace},
        {"Tab", hid::kTab}, {"Space", hid::kSpace}, {"Minus", hid::kMinus}, {"Equal", hid::kEquals},
        {"BracketLeft", hid::kLeftBracket}, {"BracketRight", hid::kRightBracket},
        {"Backslash", hid::kBackslash}, {"Semicolon", hid::kSemicolon}, {"Quote", hid::kApostrophe},
        {"Backquote", hid::kGrave}, {"Comma", hid::kComma}, {"Period", hid::kPeriod},
        {"Slash", hid::kSlash}, {"CapsLock", hid::kCapsLock}, {"PrintScreen", hid::kPrintScreen},
        {"ScrollLock", hid::kScrollLock}, {"Pause", hid::kPause}, {"Insert", hid::kInsert},
        {"Home", hid::kHome}, {"PageUp", hid::kPageUp}, {"Delete", hid::kDelete}, {"End", hid::kEnd},
        {"PageDown", hid::kPageDown}, {"ArrowRight", hid::kRight}, {"ArrowLeft", hid::kLeft},
        {"ArrowDown", hid::kDown}, {"ArrowUp", hid::kUp}, {"NumLock", hid::kNumLock},
        {"NumpadDivide", hid::kKeypadDivide}, {"NumpadMultiply", hid::kKeypadMultiply},
        {"NumpadSubtract", hid::kKeypadMinus}, {"NumpadAdd", hid::kKeypadPlus},
        {"NumpadEnter", hid::kKeypadEnter}, {"NumpadDecimal", hid::kKeypadPeriod},
        {"IntlBackslash", hid::kNonUsBackslash}, {"ControlLeft", hid::kLeftCtrl},
        {"ShiftLeft", hid::kLeftShift}, {"AltLeft", hid::kLeftAlt}, {"MetaLeft", hid::kLeftGui},
        {"OSLeft", hid::kLeftGui}, {"ControlRight", hid::kRightCtrl}, {"ShiftRight", hid::kRightShift},
        {"AltRight", hid::kRightAlt}, {"MetaRight", hid::kRightGui}, {"OSRight", hid::kRightGui},
        {"AltGraph", hid::kRightAlt}, {"ContextMenu", 0}, {"Fn", 0}, {"", 0},
    }};
    for (const auto& [name, usage] : kNamed) {
        if (name == code) return usage;
    }
    return 0;
}

std::string pcKey(const BrowserKey& key) {
    KeyDown down;
    down.usage = hidUsage(key.code);
    down.shift = key.shift;
    down.ctrl = key.ctrl;
    down.alt = key.alt;
    // 0 for a named key such as "ArrowUp", which then matches no branch below and leaves
    // layoutChar as KeyDown set it.
    const char c = single(key.key);
    // The letter's case tells Caps Lock: "A" without Shift means it is on, "A" with Shift that it
    // is off.
    if (c >= 'A' && c <= 'Z') {
        down.layoutChar = static_cast<char>(c - 'A' + 'a');
        down.capsLock = !key.shift;
    } else if (c >= 'a' && c <= 'z') {
        // The reverse: "a" typed while Shift is held means that Caps Lock is on and Shift undid
        // it.
        down.layoutChar = c;
        down.capsLock = key.shift;
    } else if (c >= 0x21 && c <= 0x7E && !key.shift) {
        // Shifted, the key says what the layout types with Shift: the desktop game turns
        // the unshifted character with the US rules instead, which here means falling back
        // on the US character of the key.
        down.layoutChar = c;
    }
    // Only these keys change meaning with Num Lock, so for others numLock is left alone.
    if (isKeypadDigitOrPoint(down.usage)) {
        // The comma counts because some layouts type it on the keypad's decimal key.
        const bool typesDigit = (c >= '0' && c <= '9') || c == '.' || c == ',';
        // Shift turns Num Lock round, so the two are compared: "7" without Shift means on, "7"
        // with Shift off, "Home" without Shift off, and "Home" with Shift on.
        down.numLock = typesDigit != key.shift;
    }
    return pcKey(down);
}

bool isFullscreenToggle(const BrowserKey& key) { return isFullscreenToggle(hidUsage(key.code), key.alt); }

bool keepFromBrowser(const BrowserKey& key) {
    if (key.ctrl || key.meta) return false;
    const int usage = hidUsage(key.code);
    // Has to come before the last test, which would stop the browser's action for every function
    // key, as they all have a usage.
    if (usage >= hid::kF1 && usage <= hid::kF12) return usage == hid::kF11;
    return usage != 0;
}

// Goes by the physical key alone, so Digit1 to Digit4 turn the pages even on a layout that types
// other characters there. Modifiers are not looked at, and the keypad's digits are not in the
// table.
std::optional<OverlayKey> overlayKeyOf(const BrowserKey& key) {
    static constexpr std::array<std::pair<std::string_view, OverlayKey>, 13> kKeys{{
        {"ArrowUp", OverlayKey::Up}, {"ArrowDown", OverlayKey::Down}, {"ArrowLeft", OverlayKey::Left},
        {"ArrowRight", OverlayKey::Right}, {"Enter", OverlayKey::Enter}, {"NumpadEnter", OverlayKey::Enter},
        {"Space", OverlayKey::Enter}, {"Escape", OverlayKey::Close}, {"Tab", OverlayKey::NextPage},
        {"Digit1", OverlayKey::Page1}, {"Digit2", OverlayKey::Page2}, {"Digit3", OverlayKey::Page3},
        {"Digit4", OverlayKey::Page4},
    }};
    for (const auto& [code, overlayKey] : kKeys) {
        if (key.code == code) return overlayKey;
    }
    return std::nullopt;
}

std::optional<ReplayKey> replayKeyOf(const BrowserKey& key) {
    if (key.code == "Space") return ReplayKey::PauseResume;
    // The typed text is tested along with the key's place, so + and - work wherever the layout
    // puts them, and "=" needs no Shift to count as faster. This test runs before the one for
    // slower: where the key at "Minus" types "+", it speeds the replay up.
    if (key.key == "+" || key.code == "NumpadAdd" || key.code == "Equal") return ReplayKey::Faster;
    if (key.key == "-" || key.code == "NumpadSubtract" || key.code == "Minus") return ReplayKey::Slower;
    static constexpr std::array<std::pair<std::string_view, ReplayKey>, 6> kKeys{{
        {"ArrowRight", ReplayKey::NextShot}, {"ArrowLeft", ReplayKey::PreviousShot}, {"PageDown", ReplayKey::NextShop},
        {"PageUp", ReplayKey::PreviousShop}, {"Home", ReplayKey::Start}, {"End", ReplayKey::End},
    }};
    for (const auto& [code, replayKey] : kKeys) {
        if (key.code == code) return replayKey;
    }
    return std::nullopt;
}

}  // namespace tarven
