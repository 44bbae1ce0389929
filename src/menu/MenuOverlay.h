#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "computer/ComputerChoice.h"
#include "core/ProgramObserver.h"
#include "menu/KeptGameList.h"
#include "model/Phase.h"
#include "platform/Overlay.h"

namespace tarven {

// The keys of both sides for one phase, as the overlay lists them: from the active
// bindings, so that a rebinding in the settings shows. Rows of 40 columns.
std::vector<std::string> keyRows(Phase phase);

// What the menu chose to do after the game on screen: a new game of these players, or a
// kept game to watch.
struct MenuChoice {
    ComputerChoice players;
    std::optional<std::filesystem::path> recording;
    bool operator==(const MenuChoice&) const = default;
};

// The overlay's words: the keys at a glance for the phase on screen (each other phase a
// key away), and the menu under them. It follows the program to know the phase.
class MenuOverlay final : public OverlayMenu, public ProgramListener {
public:
    // Where the kept games are, if anywhere.
    explicit MenuOverlay(std::optional<std::filesystem::path> keptGames);

    void opened() override;
    OverlayText text(const MachineState& machine) const override;
    OverlayRequest press(OverlayKey key) override;
    void hover(int row) override;
    OverlayRequest click(int row) override;

    void entered(const ProgramPhase& phase) override;

    // What an EndGame request was for; none after it is taken.
    std::optional<MenuChoice> takeChoice();

private:
    enum class Page { Main, Players, Strength, Watch };
    enum class Item { Resume, NewGame, Watch, Volume, Fullscreen, Quit, Players, Strength, Game, Back };
    struct Entry {
        int row;
        Item item;
        int value;  // which players, strength or game
    };
    std::vector<Entry> entries() const;
    void show(Page page);
    OverlayRequest activate(const Entry& entry);

    std::optional<std::filesystem::path> keptGames_;
    Phase shown_ = Phase::Shop;  // whose keys are listed
    Phase onScreen_ = Phase::Shop;
    Page page_ = Page::Main;
    int picked_ = 0;  // an index into entries()
    ComputerSides sides_ = ComputerSides::None;
    std::vector<KeptGame> games_;
    std::optional<MenuChoice> choice_;
};

}  // namespace tarven
