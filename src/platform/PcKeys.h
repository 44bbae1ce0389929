#pragma once
#include <string>

namespace tarven {

// Physical keys by their USB HID usage: the numbering SDL's scancodes follow, and the one
// behind the browser's KeyboardEvent.code names. Only the keys the translation below
// tells apart are named.
namespace hid {
constexpr int kA = 4, kZ = 29;
constexpr int k1 = 30, k0 = 39;
constexpr int kReturn = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44;
constexpr int kMinus = 45, kEquals = 46, kLeftBracket = 47, kRightBracket = 48, kBackslash = 49;
constexpr int kNonUsHash = 50, kSemicolon = 51, kApostrophe = 52, kGrave = 53, kComma = 54;
constexpr int kPeriod = 55, kSlash = 56, kCapsLock = 57;
constexpr int kF1 = 58, kF10 = 67, kF11 = 68, kF12 = 69;
constexpr int kPrintScreen = 70, kScrollLock = 71, kPause = 72;
constexpr int kInsert = 73, kHome = 74, kPageUp = 75, kDelete = 76, kEnd = 77, kPageDown = 78;
constexpr int kRight = 79, kLeft = 80, kDown = 81, kUp = 82;
constexpr int kNumLock = 83, kKeypadDivide = 84, kKeypadMultiply = 85, kKeypadMinus = 86, kKeypadPlus = 87;
constexpr int kKeypadEnter = 88, kKeypad1 = 89, kKeypad9 = 97, kKeypad0 = 98, kKeypadPeriod = 99;
constexpr int kNonUsBackslash = 100;
constexpr int kLeftCtrl = 224, kLeftShift = 225, kLeftAlt = 226, kLeftGui = 227;
constexpr int kRightCtrl = 228, kRightShift = 229, kRightAlt = 230, kRightGui = 231;
// Not HID: SDL's own number for the AltGr-like "mode" key.
constexpr int kMode = 257;
}  // namespace hid

// The character the Escape key types: the one key a machine itself acts on (a pad's Back
// held, a replay ended, the page's fullscreen) beside passing it to the game.
constexpr char kEscapeCharacter = '\x1b';

// A key going down, as a backend sees it.
struct KeyDown {
    int usage = 0;         // the physical key, a HID usage
    char layoutChar = 0;   // the unshifted character the layout prints on it, when ASCII
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool capsLock = false;
    bool numLock = false;
};

// The key as a DOS program would read it from the PC keyboard BIOS: the one character it
// types, or "\0" and its PC (set 1) scan code when it types none. Empty for keys the BIOS
// keeps to itself (Shift, Ctrl, Alt, the locks) and for keys the PC keyboard did not have.
//
// Letters follow the layout; a key whose layout character is not ASCII (a Cyrillic
// letter, say) types what the US layout has there, so both players can still play. The
// shifted punctuation follows the US layout.
std::string pcKey(const KeyDown& key);

// Alt+Enter and F11 switch between a window and fullscreen; the game never sees them.
bool isFullscreenToggle(int usage, bool alt);

}  // namespace tarven
