/*
 * Lays out the key help for a network game from the menu's shared functions, keyRows, screenRows
 * and phasesRow. entered and opened set the phase shown to the one on screen, press moves it on,
 * and text draws it.
 */
#include "menu/KeysHelp.h"

#include "menu/MenuOverlay.h"

namespace tarven {

namespace {

constexpr int kPhaseRow = 2;
constexpr int kSideRow = 3;
constexpr int kFirstKeyRow = 4;
constexpr int kHelpRow = 24;

const char* sideName(Side side) { return side == Side::Yellow ? "Yellow" : "Green"; }

}  // namespace

void KeysHelp::opened() { shown_ = onScreen_; }

void KeysHelp::entered(const ProgramPhase& phase) {
    onScreen_ = keysOf(phase.phase);
    shown_ = onScreen_;
}

OverlayText KeysHelp::text(const MachineState&) const {
    OverlayText text;
    text.rows.assign(kOverlayRows, "");
    text.rows[0] = " KEYS                   F1 or Esc: close";
    text.rows[kPhaseRow] = phasesRow(shown_);
    text.rows[kSideRow] = side_ ? std::string("  you play ") + sideName(*side_)
                                : "  Yellow              Green";
    int row = kFirstKeyRow;
    for (const std::string& line : keyRows(shown_, side_)) text.rows[static_cast<std::size_t>(row++)] = line;
    ++row;
    text.rows[static_cast<std::size_t>(row++)] = " ON THE SCREEN";
    for (const std::string& line : screenRows(shown_)) {
        // Lines that would reach the help row are dropped: after 12 key rows the heading sits on
        // row 17, and rows 18 to 23 take six of the shop's seven lines.
        if (row >= kHelpRow) break;
        text.rows[static_cast<std::size_t>(row++)] = line;
    }
    text.rows[kHelpRow] = " Tab: next phase      the game goes on";
    return text;
}

OverlayRequest KeysHelp::press(OverlayKey key) {
    if (key == OverlayKey::Close) return OverlayRequest::Close;
    if (key == OverlayKey::NextPage) shown_ = nextKeyPhase(shown_);
    return OverlayRequest::None;
}

std::string KeysHelp::keysInWords() const { return tarven::keysInWords(shown_, side_); }

}  // namespace tarven
