#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "computer/ComputerChoice.h"
#include "core/ProgramObserver.h"
#include "menu/KeptGameList.h"
#include "model/Commands.h"
#include "model/Phase.h"
#include "platform/Overlay.h"

namespace tarven {

// An action's name as the overlay lists it: "up", "up 10", "end game".
std::string actionName(Action action);

// The keys of both sides for one phase (or of `only` that side), as the overlay lists
// them: from the player's bindings, so that a rebinding in the settings shows. Rows of 40
// columns.
std::vector<std::string> keyRows(Phase phase, std::optional<Side> only = std::nullopt);

// The overlay's row of the phases with keys, numbered, the one `shown` in capitals.
std::string phasesRow(Phase shown);
// The phase after `shown` among those with keys, round again after the last.
Phase nextKeyPhase(Phase shown);
// The phase whose keys count while `phase` is on screen: the shell's flight reads none,
// and the aim's come back after it.
Phase keysOf(Phase phase);

// What the screen of a phase shows, a line for each element (a bar, a dot, the meter),
// as the overlay lists it under the keys: the screen itself has no words. Rows of 40
// columns.
std::vector<std::string> screenRows(Phase phase);

// The keys of a phase in words (of `only` that side's, or both), for a page's text:
// "Shop. Yellow: up W, down X, buy A. Green: ... Either side: quit Esc."
std::string keysInWords(Phase phase, std::optional<Side> only = std::nullopt);

// What the menu chose to do after the game on screen: a new game of these players, a
// kept game to watch (its source, as its list gave it), or a room to make on a relay.
struct MenuChoice {
    ComputerChoice players;
    std::optional<std::string> watch;
    bool online = false;
    bool operator==(const MenuChoice&) const = default;
};

// The overlay's words: the keys at a glance for the phase on screen (each other phase a
// key away), and the menu under them. It follows the program to know the phase.
class MenuOverlay final : public OverlayMenu, public ProgramListener {
public:
    // The kept games to offer, newest first, asked for as the menu shows them.
    using KeptGames = std::function<std::vector<KeptGame>()>;
    // With `offersOnline`, "Play online" too, for a machine that knows its relay.
    explicit MenuOverlay(KeptGames keptGames, bool offersOnline = false);

    void opened() override;
    OverlayText text(const MachineState& machine) const override;
    OverlayRequest press(OverlayKey key) override;
    void hover(int row) override;
    OverlayRequest click(int row) override;
    std::string keysInWords() const override;

    void entered(const ProgramPhase& phase) override;

    // A replay plays: its keys are listed instead of the players', which it ignores.
    void setReplay(bool replay) { replay_ = replay; }

    // What an EndGame request was for; none after it is taken.
    std::optional<MenuChoice> takeChoice();

private:
    enum class Page { Main, Players, Strength, Watch };
    enum class Item { Resume, NewGame, Watch, Online, Volume, Fullscreen, Quit, Players, Strength, Game, Back };
    struct Entry {
        int row;
        Item item;
        int value;  // which players, strength or game
    };
    int titleRow() const;  // the page's title; its items below it
    std::vector<Entry> entries() const;
    void show(Page page);
    OverlayRequest activate(const Entry& entry);

    KeptGames keptGames_;
    bool offersOnline_;
    Phase shown_ = Phase::Shop;  // whose keys are listed
    Phase onScreen_ = Phase::Shop;
    Page page_ = Page::Main;
    int picked_ = 0;  // an index into entries()
    ComputerSides sides_ = ComputerSides::None;
    std::vector<KeptGame> games_;
    std::optional<MenuChoice> choice_;
    bool replay_ = false;
};

}  // namespace tarven
