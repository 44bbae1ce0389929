/*
 * Translates a key going down, with the state of its modifiers, into the string the game reads.
 * pcKey tries its cases in order and the first match wins: modifiers, Alt, the keypad, the fixed
 * control keys, then the character from the layout or the US table. The lookup helpers answer 0
 * for "not mine", which sends pcKey on to the next case, and a scan code of 0 ends as the empty
 * string.
 */
#include "platform/PcKeys.h"

namespace tarven {

namespace {

// PC set 1 make codes by physical key; 0 for keys the PC keyboard does not have.
int scanCode(int usage) {
    // Both numberings run on without gaps here: F3, usage 60, gives 61. F11 and F12 do not
    // continue the run and are in the switch below.
    if (usage >= hid::kF1 && usage <= hid::kF10) return 59 + (usage - hid::kF1);
    if (usage >= hid::k1 && usage <= hid::k0) return 2 + (usage - hid::k1);
    if (usage >= hid::kA && usage <= hid::kZ) {
        // Indexed from A to Z, but the codes follow the key's place on the keyboard, so they
        // cannot be computed: Q, index 16, is 0x10.
        static constexpr unsigned char kLetters[26] = {
            0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
            0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return kLetters[usage - hid::kA];
    }
    switch (usage) {
        case hid::kEscape: return 0x01;
        case hid::kMinus: return 0x0C;
        case hid::kEquals: return 0x0D;
        case hid::kBackspace: return 0x0E;
        case hid::kTab: return 0x0F;
        case hid::kLeftBracket: return 0x1A;
        case hid::kRightBracket: return 0x1B;
        case hid::kReturn: case hid::kKeypadEnter: return 0x1C;
        case hid::kSemicolon: return 0x27;
        case hid::kApostrophe: return 0x28;
        case hid::kGrave: return 0x29;
        case hid::kBackslash: return 0x2B;
        case hid::kComma: return 0x33;
        case hid::kPeriod: return 0x34;
        case hid::kSlash: case hid::kKeypadDivide: return 0x35;
        case hid::kKeypadMultiply: return 0x37;
        case hid::kSpace: return 0x39;
        // Keypad usages count up from 1, so + 6 is the keypad's 7; it shares its code with the
        // cursor key printed under it.
        case hid::kHome: case hid::kKeypad1 + 6: return 0x47;
        case hid::kUp: case hid::kKeypad1 + 7: return 0x48;
        case hid::kPageUp: case hid::kKeypad9: return 0x49;
        case hid::kKeypadMinus: return 0x4A;
        case hid::kLeft: case hid::kKeypad1 + 3: return 0x4B;
        case hid::kKeypad1 + 4: return 0x4C;
        case hid::kRight: case hid::kKeypad1 + 5: return 0x4D;
        case hid::kKeypadPlus: return 0x4E;
        case hid::kEnd: case hid::kKeypad1: return 0x4F;
        case hid::kDown: case hid::kKeypad1 + 1: return 0x50;
        case hid::kPageDown: case hid::kKeypad1 + 2: return 0x51;
        case hid::kInsert: case hid::kKeypad0: return 0x52;
        case hid::kDelete: case hid::kKeypadPeriod: return 0x53;
        case hid::kNonUsBackslash: return 0x56;
        case hid::kF11: return 0x57;
        case hid::kF12: return 0x58;
        default: return 0;
    }
}

bool isLockOrModifier(int usage) {
    switch (usage) {
        case hid::kLeftShift: case hid::kRightShift:
        case hid::kLeftCtrl: case hid::kRightCtrl:
        case hid::kLeftAlt: case hid::kRightAlt:
        case hid::kLeftGui: case hid::kRightGui:
        case hid::kCapsLock: case hid::kNumLock: case hid::kScrollLock:
        case hid::kMode:
            return true;
        default:
            return false;
    }
}

// The keypad's digit and point keys type only with Num Lock on (Shift turns it round);
// otherwise they are the cursor keys printed under the digits.
char keypadCharacter(int usage) {
    // The keypad's 0 comes after its 9 in the usages, so it falls outside this range and has its
    // own test.
    if (usage >= hid::kKeypad1 && usage <= hid::kKeypad9) return static_cast<char>('1' + (usage - hid::kKeypad1));
    if (usage == hid::kKeypad0) return '0';
    if (usage == hid::kKeypadPeriod) return '.';
    return 0;
}

// The keypad keys that type the same whatever Num Lock says.
char keypadOperator(int usage) {
    switch (usage) {
        case hid::kKeypadDivide: return '/';
        case hid::kKeypadMultiply: return '*';
        case hid::kKeypadMinus: return '-';
        case hid::kKeypadPlus: return '+';
        case hid::kKeypadEnter: return '\r';
        default: return 0;
    }
}

// What the US layout prints on a key of the main block, unshifted; 0 for the others.
char usCharacter(int usage) {
    if (usage >= hid::kA && usage <= hid::kZ) return static_cast<char>('a' + (usage - hid::kA));
    // Stops short of 0, which follows 9 in the usages: '1' + 9 would be a colon.
    if (usage >= hid::k1 && usage < hid::k0) return static_cast<char>('1' + (usage - hid::k1));
    switch (usage) {
        case hid::k0: return '0';
        case hid::kMinus: return '-';
        case hid::kEquals: return '=';
        case hid::kLeftBracket: return '[';
        case hid::kRightBracket: return ']';
        case hid::kBackslash: case hid::kNonUsHash: return '\\';
        case hid::kSemicolon: return ';';
        case hid::kApostrophe: return '\'';
        case hid::kGrave: return '`';
        case hid::kComma: return ',';
        case hid::kPeriod: return '.';
        case hid::kSlash: return '/';
        default: return 0;
    }
}

// A character without a pair here comes back as it is, such as a '!' that the layout already
// prints unshifted.
char usShifted(char c) {
    switch (c) {
        case '1': return '!'; case '2': return '@'; case '3': return '#'; case '4': return '$';
        case '5': return '%'; case '6': return '^'; case '7': return '&'; case '8': return '*';
        case '9': return '('; case '0': return ')'; case '-': return '_'; case '=': return '+';
        case '[': return '{'; case ']': return '}'; case '\\': return '|'; case ';': return ':';
        case '\'': return '"'; case ',': return '<'; case '.': return '>'; case '/': return '?';
        case '`': return '~';
        default: return c;
    }
}

std::string typed(char c) { return std::string(1, c); }
// The braces build a string of two characters, so the leading zero byte is kept rather than ending
// the string.
std::string untyped(int scan) { return scan == 0 ? std::string() : std::string{'\0', static_cast<char>(scan)}; }

}  // namespace

std::string pcKey(const KeyDown& key) {
    const int usage = key.usage;
    if (isLockOrModifier(usage)) return {};
    const int scan = scanCode(usage);

    // Alt turns every key into its scan code alone, as the BIOS does for Alt+letter.
    if (key.alt) return untyped(scan);

    // Shift and Num Lock cancel out: with one of them on, keypad 7 types "7"; with both or neither
    // it gives scan code 0x47, as Home does.
    if (const char c = keypadCharacter(usage)) return key.numLock != key.shift ? typed(c) : untyped(scan);
    if (const char c = keypadOperator(usage)) return typed(c);

    // Settled before the layout is looked at, so these keys act alike on every layout. Shift+Tab
    // types no character and goes out as its scan code.
    switch (usage) {
        case hid::kReturn: return typed('\r');
        case hid::kEscape: return typed(kEscapeCharacter);
        case hid::kBackspace: return typed('\b');
        case hid::kTab: return key.shift ? untyped(scan) : typed('\t');
        case hid::kSpace: return typed(' ');
        default: break;
    }

    // The range leaves out control characters, the space and anything beyond ASCII; a layoutChar
    // of 0 fails it too and takes the US character.
    const bool printable = key.layoutChar >= 0x21 && key.layoutChar <= 0x7E;
    const char c = printable ? key.layoutChar : usCharacter(usage);
    // Ctrl is tested first, so Ctrl+C gives 3 whatever Shift and Caps Lock say. Without it, Shift
    // and Caps Lock together cancel out to a small letter.
    if (c >= 'a' && c <= 'z') {
        if (key.ctrl) return typed(static_cast<char>(c - 'a' + 1));
        return typed(key.shift != key.capsLock ? static_cast<char>(c - 'a' + 'A') : c);
    }
    // Caps Lock and Ctrl have no effect on digits and punctuation; Shift alone decides.
    if (c != 0) return typed(key.shift ? usShifted(c) : c);
    // Reached by keys without a character, such as the cursor and function keys; one with no scan
    // code either, like Print Screen, gives the empty string.
    return untyped(scan);
}

// pcKey knows nothing of this and would turn F11 into scan code 0x57 and Alt+Enter into 0x1C, so a
// caller has to ask here first to keep them from the game.
bool isFullscreenToggle(int usage, bool alt) {
    if (usage == hid::kF11) return true;
    return alt && (usage == hid::kReturn || usage == hid::kKeypadEnter);
}

}  // namespace tarven
