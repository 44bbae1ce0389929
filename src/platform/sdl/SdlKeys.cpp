/*
 * Turns one SDL key press into the string a DOS program would read. pcKey tries its rules in a
 * fixed order and the first match wins: locks and modifiers, Alt, the keypad, the control keys,
 * letters, other printable symbols, the digit row by position, and last the bare scan code. The
 * scan code and keypad lookups answer 0 for no match, which lets pcKey try them one after another.
 * Nothing is remembered between calls; the modifier state comes with each key.
 */
#include "platform/sdl/SdlKeys.h"

namespace tarven {

namespace {

// PC set 1 make codes by physical key; 0 for keys the PC keyboard does not have.
int scanCode(SDL_Scancode code) {
    // F1 gives 59 and F10 gives 68. F11 and F12 do not continue this run, so the switch below
    // holds them.
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) return 59 + (code - SDL_SCANCODE_F1);
    // SDL numbers the 0 key right after 9, as the digit row has it: 1 gives 2, 9 gives 10 and 0
    // gives 11.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) return 2 + (code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        // Indexed by letter, A first. A table is needed because set 1 numbers follow the rows of
        // the keyboard, not the alphabet.
        static constexpr unsigned char kLetters[26] = {
            0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
            0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return kLetters[code - SDL_SCANCODE_A];
    }
    switch (code) {
        case SDL_SCANCODE_ESCAPE: return 0x01;
        case SDL_SCANCODE_MINUS: return 0x0C;
        case SDL_SCANCODE_EQUALS: return 0x0D;
        case SDL_SCANCODE_BACKSPACE: return 0x0E;
        case SDL_SCANCODE_TAB: return 0x0F;
        case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
        case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x1C;
        case SDL_SCANCODE_SEMICOLON: return 0x27;
        case SDL_SCANCODE_APOSTROPHE: return 0x28;
        case SDL_SCANCODE_GRAVE: return 0x29;
        case SDL_SCANCODE_BACKSLASH: return 0x2B;
        case SDL_SCANCODE_COMMA: return 0x33;
        case SDL_SCANCODE_PERIOD: return 0x34;
        case SDL_SCANCODE_SLASH: case SDL_SCANCODE_KP_DIVIDE: return 0x35;
        case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
        case SDL_SCANCODE_SPACE: return 0x39;
        // From here on a cursor key shares its code with the keypad key that doubles for it, so
        // Home and keypad 7 without Num Lock read the same.
        case SDL_SCANCODE_HOME: case SDL_SCANCODE_KP_7: return 0x47;
        case SDL_SCANCODE_UP: case SDL_SCANCODE_KP_8: return 0x48;
        case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_KP_9: return 0x49;
        case SDL_SCANCODE_KP_MINUS: return 0x4A;
        case SDL_SCANCODE_LEFT: case SDL_SCANCODE_KP_4: return 0x4B;
        case SDL_SCANCODE_KP_5: return 0x4C;
        case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_KP_6: return 0x4D;
        case SDL_SCANCODE_KP_PLUS: return 0x4E;
        case SDL_SCANCODE_END: case SDL_SCANCODE_KP_1: return 0x4F;
        case SDL_SCANCODE_DOWN: case SDL_SCANCODE_KP_2: return 0x50;
        case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_KP_3: return 0x51;
        case SDL_SCANCODE_INSERT: case SDL_SCANCODE_KP_0: return 0x52;
        case SDL_SCANCODE_DELETE: case SDL_SCANCODE_KP_PERIOD: return 0x53;
        case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
        case SDL_SCANCODE_F11: return 0x57;
        case SDL_SCANCODE_F12: return 0x58;
        default: return 0;
    }
}

// These keys only change how others read, so pcKey answers them with an empty string before it
// looks at anything else.
bool isLockOrModifier(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
        case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK:
        case SDL_SCANCODE_MODE:
            return true;
        default:
            return false;
    }
}

// The keypad's digit and point keys type only with Num Lock on (Shift turns it round);
// otherwise they are the cursor keys printed under the digits.
char keypadCharacter(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_KP_0: return '0';
        case SDL_SCANCODE_KP_1: return '1';
        case SDL_SCANCODE_KP_2: return '2';
        case SDL_SCANCODE_KP_3: return '3';
        case SDL_SCANCODE_KP_4: return '4';
        case SDL_SCANCODE_KP_5: return '5';
        case SDL_SCANCODE_KP_6: return '6';
        case SDL_SCANCODE_KP_7: return '7';
        case SDL_SCANCODE_KP_8: return '8';
        case SDL_SCANCODE_KP_9: return '9';
        case SDL_SCANCODE_KP_PERIOD: return '.';
        default: return 0;
    }
}

// The keypad keys that type the same whatever Num Lock says.
char keypadOperator(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_KP_DIVIDE: return '/';
        case SDL_SCANCODE_KP_MULTIPLY: return '*';
        case SDL_SCANCODE_KP_MINUS: return '-';
        case SDL_SCANCODE_KP_PLUS: return '+';
        case SDL_SCANCODE_KP_ENTER: return '\r';
        default: return 0;
    }
}

// Goes by the character and not by the physical key, so it fits wherever the layout puts that
// character. One without a partner here comes back unchanged.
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
// Built from a list of characters because a C string would end at the leading zero; F1 gives two
// characters, 0 and 59. A key without a scan code gives an empty string, so callers need not test
// for 0.
std::string untyped(int scan) { return scan == 0 ? std::string() : std::string{'\0', static_cast<char>(scan)}; }

}  // namespace

std::string pcKey(const SDL_Keysym& key) {
    const SDL_Scancode code = key.scancode;
    if (isLockOrModifier(code)) return {};
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    const bool caps = (key.mod & KMOD_CAPS) != 0;
    const bool numLock = (key.mod & KMOD_NUM) != 0;
    const int scan = scanCode(code);

    // Alt turns every key into its scan code alone, as the BIOS does for Alt+letter.
    if ((key.mod & KMOD_ALT) != 0) return untyped(scan);

    // Num Lock and Shift cancel each other. Keypad 7 types '7' with just one of them on; with both
    // or neither it gives zero and 0x47, like Home.
    if (const char c = keypadCharacter(code)) return numLock != shift ? typed(c) : untyped(scan);
    // Has to come before the tests on key.sym: SDL's keypad symbols lie outside ASCII, and keypad
    // plus would end up as a bare scan code.
    if (const char c = keypadOperator(code)) return typed(c);

    // These symbols all lie below 0x21, where the printable range further down starts. Shift
    // matters only for Tab, which then gives zero and 0x0F.
    switch (key.sym) {
        case SDLK_RETURN: return typed('\r');
        case SDLK_ESCAPE: return typed('\x1b');
        case SDLK_BACKSPACE: return typed('\b');
        case SDLK_TAB: return shift ? untyped(scan) : typed('\t');
        case SDLK_SPACE: return typed(' ');
        default: break;
    }

    // The letter printed on the key; a layout whose letters are not Latin falls back to
    // the US letter at that position, so both players can still play.
    char letter = 0;
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        letter = static_cast<char>(key.sym);
    } else if (key.sym > 0x7F && code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        letter = static_cast<char>('a' + (code - SDL_SCANCODE_A));
    }
    if (letter != 0) {
        // Ctrl+A gives 1 and Ctrl+Z gives 26, whatever Shift and Caps Lock say. Ctrl+M is
        // therefore 13, the same as Enter.
        if ((key.mod & KMOD_CTRL) != 0) return typed(static_cast<char>(letter - 'a' + 1));
        // Caps Lock turns Shift round: either one alone gives a capital, both together a small
        // letter.
        return typed(shift != caps ? static_cast<char>(letter - 'a' + 'A') : letter);
    }

    // Letters are dealt with by now, so this is ASCII punctuation and digits. Caps Lock has no say
    // here.
    if (key.sym >= 0x21 && key.sym <= 0x7E) {
        const char c = static_cast<char>(key.sym);
        return typed(shift ? usShifted(c) : c);
    }
    // The digit row of a layout that prints something outside ASCII there: if the 2 key's symbol
    // is é, it types '2', or '@' with Shift.
    if (key.sym > 0x7F && code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {
        // The 0 key is picked out because it follows 9 in SDL's order; counting on from '1' would
        // make it ':'.
        const char digit = code == SDL_SCANCODE_0 ? '0' : static_cast<char>('1' + (code - SDL_SCANCODE_1));
        return typed(shift ? usShifted(digit) : digit);
    }
    // What is left types nothing, such as the function and cursor keys.
    return untyped(scan);
}

// pcKey does not filter these presses: F11 would come out as zero and 0x57. A caller that keeps
// them from the game has to ask here first.
bool isFullscreenToggle(const SDL_Keysym& key) {
    if (key.scancode == SDL_SCANCODE_F11) return true;
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    return enter && (key.mod & KMOD_ALT) != 0;
}

}  // namespace tarven
