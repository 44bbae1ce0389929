/*
 * Builds the menu's text from a page and a picked entry, and turns keys and mouse rows into
 * requests for the machine. entries() decides what stands on which row: text draws that list,
 * press, hover and click find their entry in it, and activate acts on the entry, opening a page
 * through show or leaving a choice for takeChoice. The free functions describe keys and screen by
 * phase, and the key help of a network game uses them too.
 */
#include "menu/MenuOverlay.h"

#include <algorithm>
#include <array>
#include <utility>

#include "input/Bindings.h"
#include "input/KeyTable.h"
#include "platform/PadButtons.h"
#include "recording/RecordingFiles.h"

namespace tarven {

namespace {

// Where the parts of the overlay sit, by row.
constexpr int kPhaseRow = 2;
constexpr int kSidesRow = 3;
constexpr int kFirstKeyRow = 4;
// The main page sits low, leaving room above it for the keys and what the screen shows;
// the longer pages start higher, over the screen's lines.
constexpr int kMainTitleRow = 17;
// Leaves room for the longest lists: the strengths fill rows 13 to 22 and Back takes 23, just
// above the help row.
constexpr int kPageTitleRow = 12;
constexpr int kHelpRow = 24;

// Anything that is neither a named key nor a small letter comes back unchanged. Callers leave out
// pad buttons first, since their keys begin with a zero byte.
std::string keyName(const std::string& key) {
    if (key == " ") return "Space";
    if (key == escapeKey()) return "Esc";
    if (key == "\t") return "Tab";
    if (key == "\r") return "Enter";
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return std::string(1, static_cast<char>(key[0] - 'a' + 'A'));
    return key;
}

// Only widens: a text longer than the width is returned whole and pushes the next column to the
// right.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

// The strengths, each with what a player should know before choosing it.
struct StrengthText {
    Strength strength;
    const char* name;
    // One string for each row beneath the name; entries() counts them to place the next strength.
    std::vector<const char*> about;
};
// An Entry of the strength page carries an index into this table, by which text finds the name and
// activate the strength. The digits in the names are plain text and do not follow a change of
// order.
const std::array<StrengthText, kStrengthCount>& strengthTexts() {
    static const std::array<StrengthText, kStrengthCount> texts{{
        {Strength::Easy, "1 Easy", {"    any target, blind to its own units"}},
        {Strength::Casual, "2 Casual", {"    heavy shell, hides a little, off"}},
        {Strength::Normal, "3 Normal", {"    hides its units better, aims closer"}},
        {Strength::Tough, "4 Tough", {"    hides them well, aims closer still"}},
        {Strength::Hard, "5 Hard", {"    hides them best, yet still misses"}},
    }};
    return texts;
}

struct PlayersText {
    ComputerSides sides;
    const char* label;
};
// An Entry of the players page carries the index, so a row's label and its sides always come from
// the same element.
constexpr std::array<PlayersText, 4> kPlayers{{
    {ComputerSides::None, "Two players at one keyboard"},
    {ComputerSides::Green, "The computer plays Green"},
    {ComputerSides::Yellow, "The computer plays Yellow"},
    {ComputerSides::Both, "The computer against itself"},
}};

}  // namespace

std::string actionName(Action action) {
    switch (action) {
        case Action::Up: return "up";
        case Action::Down: return "down";
        case Action::Left: return "left";
        case Action::Right: return "right";
        case Action::Buy: return "buy";
        case Action::Drop: return "drop";
        case Action::Fire: return "fire";
        case Action::Centre: return "centre";
        case Action::Up10: return "up 10";
        case Action::Down10: return "down 10";
        case Action::Quit: return "quit";
        case Action::Continue: return "end game";
    }
    // Serves a value that matches no case. With no default in the switch, a compiler can warn when
    // an Action is added without a word for it.
    return "";
}

// Flight has no element in kKeyPhases, so a phase goes through here before it is compared with
// that table or with a binding; otherwise phasesRow would put no name in capitals.
Phase keysOf(Phase phase) { return phase == Phase::Flight ? Phase::Aiming : phase; }

// For the shop this gives " 1 SHOP  2 placement  3 battle  4 banner", 40 characters, with no blank
// after the last name.
std::string phasesRow(Phase shown) {
    std::string phases;
    for (std::size_t i = 0; i < kKeyPhases.size(); ++i) {
        std::string name(kKeyPhases[i].name);
        // The shift to capitals works only for a to z, so the names in kKeyPhases must hold
        // nothing else.
        if (kKeyPhases[i].phase == shown) std::transform(name.begin(), name.end(), name.begin(), [](char c) {
            return static_cast<char>(c - 'a' + 'A');
        });
        phases += " " + std::to_string(i + 1) + " " + name + (i + 1 < kKeyPhases.size() ? " " : "");
    }
    return phases;
}

Phase nextKeyPhase(Phase shown) {
    std::size_t i = 0;
    while (i < kKeyPhases.size() && kKeyPhases[i].phase != shown) ++i;
    // From the banner, index 3, (3 + 1) % 4 leads back to the shop. A phase outside the table
    // would leave i at 4 and give index 1, the placement, so shown should have gone through
    // keysOf.
    return kKeyPhases[(i + 1) % kKeyPhases.size()].phase;
}

// Sorts the phase's keys into three lists and then lays them out: one column for a single side,
// two for both. Keys that belong to neither side follow in either case.
std::vector<std::string> keyRows(Phase phase, std::optional<Side> only) {
    phase = keysOf(phase);
    std::vector<std::string> yellow, green, neither;
    // In the order of the actions, wherever a rebinding put them in the bindings.
    std::vector<Binding> bindings = playerBindings().all();
    // Stable, so two keys for one action keep the order they have in the bindings. Only this local
    // copy is sorted.
    std::stable_sort(bindings.begin(), bindings.end(),
                     [](const Binding& a, const Binding& b) { return a.command.action < b.command.action; });
    for (const Binding& b : bindings) {
        if (b.phase != phase || isPadKey(b.key)) continue;
        // Nine characters hold the longest action, "end game" with eight, and still leave a blank
        // before the key.
        const std::string entry = padded(actionName(b.command.action), 9) + keyName(b.key);
        if (!b.command.side) {
            neither.push_back(entry);
        } else if (!only || *b.command.side == *only) {
            (*b.command.side == Side::Yellow ? yellow : green).push_back(entry);
        }
    }
    std::vector<std::string> rows;
    if (only) {
        for (const std::string& entry : *only == Side::Yellow ? yellow : green) rows.push_back("  " + entry);
        for (const std::string& entry : neither) rows.push_back("  either: " + entry);
        return rows;
    }
    // Runs to the longer list: with three Yellow keys and five Green ones, the last two rows have
    // a blank left column. Two blanks and 20 characters put Green's keys under the heading that
    // text pads the same way.
    for (std::size_t i = 0; i < std::max(yellow.size(), green.size()); ++i) {
        rows.push_back("  " + padded(i < yellow.size() ? yellow[i] : "", 20) + (i < green.size() ? green[i] : ""));
    }
    for (const std::string& entry : neither) rows.push_back("  either: " + entry);
    return rows;
}

// Chooses and orders keys as keyRows does, but joins them into sentences: the phase's name, then
// one sentence for each list that has keys. An empty list is not mentioned.
std::string keysInWords(Phase phase, std::optional<Side> only) {
    phase = keysOf(phase);
    std::string yellow, green, neither;
    std::vector<Binding> bindings = playerBindings().all();
    std::stable_sort(bindings.begin(), bindings.end(),
                     [](const Binding& a, const Binding& b) { return a.command.action < b.command.action; });
    for (const Binding& b : bindings) {
        if (b.phase != phase || isPadKey(b.key) || (only && b.command.side && *b.command.side != *only)) continue;
        std::string& list = !b.command.side ? neither : *b.command.side == Side::Yellow ? yellow : green;
        list += (list.empty() ? "" : ", ") + actionName(b.command.action) + " " + keyName(b.key);
    }
    std::string name;
    for (const KeyPhase& p : kKeyPhases) {
        if (p.phase == phase) name = p.name;
    }
    // The name stays empty for a phase that is not in kKeyPhases, and then there is no first
    // letter to change.
    if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
    std::string words = name + ".";
    if (!yellow.empty()) words += " Yellow: " + yellow + ".";
    if (!green.empty()) words += " Green: " + green + ".";
    if (!neither.empty()) words += " Either side: " + neither + ".";
    return words;
}

MenuOverlay::MenuOverlay(KeptGames keptGames, bool offersOnline)
    : keptGames_(std::move(keptGames)), offersOnline_(offersOnline) {}

namespace {

// The key that does `action` in `phase` for either side, by its name; a pad's button is
// no key.
std::string keyFor(Phase phase, Action action) {
    // The first match in the bindings' own order wins; with none, the result is an empty string.
    for (const Binding& b : playerBindings().all()) {
        if (b.phase == phase && b.command.action == action && !b.command.side && !isPadKey(b.key)) return keyName(b.key);
    }
    return "";
}

}  // namespace

// Built anew on each call, because the banner's last line names the key from the current bindings.
// The number of lines counts too: text shows them only if they all fit above the title.
std::vector<std::string> screenRows(Phase phase) {
    switch (keysOf(phase)) {
        case Phase::Shop:
            return {"  arrow: your cursor",
                    "  light bar: your money",
                    "  dark bar: the price at your arrow",
                    "  dots: how many of a row you have",
                    "  rows: units large to tiny, steady aim",
                    "  (ring), heavy shell (magenta bar)",
                    "  both arrows on OK and a buy: battle"};
        case Phase::Placement:
            return {"  Yellow drops all its units, then Green",
                    "  every unit starts at one spot, in line",
                    "  with the wall dot where shells start:",
                    "  a shell at the starting, centre aim",
                    "  flies through it and can burst your",
                    "  own units left there"};
        case Phase::Aiming:
        case Phase::Flight:
            return {"  aim dot: whose turn it is, Yellow's",
                    "  left of the middle, Green's right",
                    "  a shell starts at its side's wall dot",
                    "  and flies through the aim dot",
                    "  grey meter: misses; ten end the battle"};
        case Phase::Banner:
            return {"  IGRA TARVEN ZAVRSENA: the game is over",
                    "  Pobjedio je zeleni igrac: Green won",
                    "  Pobjedio je zuti igrac: Yellow won",
                    "  jer je zuti (zeleni) ostao bez para:",
                    "  for Yellow (Green) ran out of money:",
                    "  no units left, none it could buy",
                    "  " + keyFor(Phase::Banner, Action::Continue) + " ends the game"};
    }
    return {};
}

// A replay's keys, as the window and the page read them.
static const std::vector<std::string>& replayKeyRows() {
    static const std::vector<std::string> rows = {
        "  Space    pause, go on   Home  the start",
        "  + -      faster, slower End   the end",
        "  Right    next shot      Esc   end it",
        "  Left     previous shot",
        "  PgDn     next shop visit",
        "  PgUp     previous shop visit",
        "  a click on the timeline: there",
    };
    return rows;
}

std::string MenuOverlay::keysInWords() const {
    if (replay_) {
        return "Replay: Space pause and go on, + faster, - slower, Right next shot, Left previous shot, "
               "Page Down next shop visit, Page Up previous shop visit, Home the start, End the end, "
               "Escape ends the replay; a click on the timeline goes there";
    }
    return tarven::keysInWords(shown_);
}

// Each opening starts on the main page with the phase on screen, whatever page or phase the player
// had left.
void MenuOverlay::opened() {
    shown_ = onScreen_;
    show(Page::Main);
}

// Only onScreen_ changes; shown_ follows at the next opened(), so a new phase does not turn the
// keys the player is reading.
void MenuOverlay::entered(const ProgramPhase& phase) { onScreen_ = keysOf(phase.phase); }

// Picks the first entry again, since an index from the old page could lie beyond the new list. The
// page of recorded games asks for its list each time it is shown; without a function to ask, the
// list is empty.
void MenuOverlay::show(Page page) {
    page_ = page;
    picked_ = 0;
    if (page == Page::Watch) games_ = keptGames_ ? keptGames_() : std::vector<KeptGame>{};
    // However many the list holds, the page has room for ten.
    if (games_.size() > static_cast<std::size_t>(kKeptGames)) games_.resize(static_cast<std::size_t>(kKeptGames));
}

int MenuOverlay::titleRow() const { return page_ == Page::Main ? kMainTitleRow : kPageTitleRow; }

// Worked out anew at each call from page_, games_ and offersOnline_, so drawing and input agree on
// the rows while these stay the same. The list is never empty: the main page has Resume, the
// others have Back.
std::vector<MenuOverlay::Entry> MenuOverlay::entries() const {
    std::vector<Entry> out;
    int row = titleRow() + 1;
    switch (page_) {
        case Page::Main:
            for (Item item : {Item::Resume, Item::NewGame, Item::Watch, Item::Online, Item::Volume, Item::Fullscreen,
                              Item::Quit}) {
                if (item != Item::Online || offersOnline_) out.push_back({row++, item, 0});
            }
            break;
        case Page::Players:
            for (std::size_t i = 0; i < kPlayers.size(); ++i) out.push_back({row++, Item::Players, static_cast<int>(i)});
            // row already points past the last choice, so one more leaves a blank line: choices on
            // rows 13 to 16, Back on 18.
            out.push_back({row + 1, Item::Back, 0});
            break;
        case Page::Strength:
            for (std::size_t i = 0; i < strengthTexts().size(); ++i) {
                out.push_back({row, Item::Strength, static_cast<int>(i)});
                // Skips the name and the lines about it: the names fall on rows 13, 15, 17, 19 and
                // 21, and Back on 23.
                row += 1 + static_cast<int>(strengthTexts()[i].about.size());
            }
            out.push_back({row, Item::Back, 0});
            break;
        case Page::Watch:
            for (std::size_t i = 0; i < games_.size(); ++i) out.push_back({row++, Item::Game, static_cast<int>(i)});
            // Without games, row 13 holds the message that text writes there, so Back moves to 14.
            out.push_back({games_.empty() ? row + 1 : row, Item::Back, 0});
            break;
    }
    return out;
}

OverlayText MenuOverlay::text(const MachineState& machine) const {
    OverlayText text;
    // The rows must exist before the lines below can be assigned by number.
    text.rows.assign(kOverlayRows, "");
    text.rows[0] = " KEYS AND MENU          F1 or Esc: close";
    int row = kFirstKeyRow;
    if (replay_) {
        text.rows[kPhaseRow] = " A REPLAY'S KEYS";
        for (const std::string& line : replayKeyRows()) text.rows[static_cast<std::size_t>(row++)] = line;
    } else {
        text.rows[kPhaseRow] = phasesRow(shown_);
        text.rows[kSidesRow] = "  " + padded("Yellow", 20) + "Green";
        for (const std::string& line : keyRows(shown_)) text.rows[static_cast<std::size_t>(row++)] = line;
    }
    // What the screen shows, where the page leaves room for all of it and a blank row.
    const std::vector<std::string> screen = screenRows(shown_);
    // Counts the heading and wants a blank row before the title. On the main page, title row 17,
    // four key rows leave row at 8, and the shop's seven lines just fit: 8 + 1 + 7 = 16. A
    // replay's seven key rows leave it at 11, where even the battle's five lines reach 17 and are
    // left out.
    if (row + 1 + static_cast<int>(screen.size()) < titleRow()) {
        text.rows[static_cast<std::size_t>(row++)] = " ON THE SCREEN";
        for (const std::string& line : screen) text.rows[static_cast<std::size_t>(row++)] = line;
    }

    const char* titles[] = {" MENU", " NEW GAME: WHO PLAYS", " NEW GAME: HOW THE COMPUTER PLAYS",
                            " WATCH A RECORDED GAME"};
    // The page's value is the index, so the titles must stand in the order of Page.
    text.rows[static_cast<std::size_t>(titleRow())] = titles[static_cast<int>(page_)];
    if (page_ == Page::Strength) {
        int about = titleRow() + 1;
        for (const StrengthText& s : strengthTexts()) {
            // Steps over the strength's name, in time with entries(): the first name is on row 13
            // and its line on 14, the second on 15 and 16.
            ++about;
            for (const char* line : s.about) text.rows[static_cast<std::size_t>(about++)] = line;
        }
    }
    if (page_ == Page::Watch && games_.empty()) {
        text.rows[static_cast<std::size_t>(titleRow() + 1)] = "  No recorded games yet";
    }

    const std::vector<Entry> list = entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Entry& e = list[i];
        std::string label;
        switch (e.item) {
            case Item::Resume: label = "Resume"; break;
            case Item::NewGame: label = "New game"; break;
            case Item::Watch: label = "Watch a recorded game"; break;
            case Item::Online: label = "Play online"; break;
            case Item::Volume:
                label = machine.mute ? "Volume  off        Enter: on"
                                     : "Volume  " + std::to_string(machine.volume) + " %   <- ->  Enter: off";
                break;
            case Item::Fullscreen: label = machine.fullscreen ? "Fullscreen  on" : "Fullscreen  off"; break;
            case Item::Quit: label = "Quit"; break;
            case Item::Players: label = kPlayers[static_cast<std::size_t>(e.value)].label; break;
            case Item::Strength: label = strengthTexts()[static_cast<std::size_t>(e.value)].name; break;
            case Item::Game: {
                const KeptGame& game = games_[static_cast<std::size_t>(e.value)];
                label = padded(game.when, 20) + game.length;
                break;
            }
            case Item::Back: label = "Back"; break;
        }
        text.rows[static_cast<std::size_t>(e.row)] = "  " + label;
        // picked_ is an index into the list, while text.picked is a row of the screen.
        if (static_cast<int>(i) == picked_) text.picked = e.row;
    }
    text.rows[kHelpRow] = " arrows, Enter or the mouse; Tab: keys";
    return text;
}

OverlayRequest MenuOverlay::press(OverlayKey key) {
    const std::vector<Entry> list = entries();
    const int count = static_cast<int>(list.size());
    // Refers into the local list, so it stays valid when activate changes the page or replaces
    // games_.
    const Entry& picked = list[static_cast<std::size_t>(std::clamp(picked_, 0, count - 1))];
    switch (key) {
        // Adds count - 1 because -1 % count would stay negative: with the five entries of the
        // players page, Up from 0 gives 4, which is Back.
        case OverlayKey::Up: picked_ = (picked_ + count - 1) % count; break;
        case OverlayKey::Down: picked_ = (picked_ + 1) % count; break;
        case OverlayKey::Left:
            if (picked.item == Item::Volume) return OverlayRequest::VolumeDown;
            break;
        case OverlayKey::Right:
            if (picked.item == Item::Volume) return OverlayRequest::VolumeUp;
            break;
        case OverlayKey::Enter: return activate(picked);
        case OverlayKey::Close: return OverlayRequest::Close;
        case OverlayKey::NextPage: shown_ = nextKeyPhase(shown_); break;
        case OverlayKey::Page1:
        case OverlayKey::Page2:
        case OverlayKey::Page3:
        case OverlayKey::Page4:
            // Needs Page1 to Page4 to have consecutive values, in the order of kKeyPhases: Page3
            // gives index 2, the battle.
            shown_ = kKeyPhases[static_cast<std::size_t>(static_cast<int>(key) - static_cast<int>(OverlayKey::Page1))].phase;
            break;
    }
    return OverlayRequest::None;
}

// A row without an entry changes nothing, so the choice stays while the mouse crosses a title or a
// blank row.
void MenuOverlay::hover(int row) {
    const std::vector<Entry> list = entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].row == row) picked_ = static_cast<int>(i);
    }
}

OverlayRequest MenuOverlay::click(int row) {
    const std::vector<Entry> list = entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].row == row) {
            picked_ = static_cast<int>(i);
            return activate(list[i]);
        }
    }
    return OverlayRequest::None;
}

// An entry opens another page, returns a request, or fills choice_ and returns EndGame. choice_ is
// filled first, so that whoever receives EndGame can fetch it with takeChoice.
OverlayRequest MenuOverlay::activate(const Entry& entry) {
    switch (entry.item) {
        case Item::Resume: return OverlayRequest::Close;
        case Item::NewGame: show(Page::Players); break;
        case Item::Watch: show(Page::Watch); break;
        case Item::Online:
            choice_ = MenuChoice{{}, std::nullopt, true};
            return OverlayRequest::EndGame;
        case Item::Volume: return OverlayRequest::Mute;
        case Item::Fullscreen: return OverlayRequest::Fullscreen;
        case Item::Quit: return OverlayRequest::Quit;
        case Item::Players:
            // Remembered until the strength page completes the choice with it.
            sides_ = kPlayers[static_cast<std::size_t>(entry.value)].sides;
            // Two people need no strength, so that page is skipped and the choice is made at once.
            if (sides_ == ComputerSides::None) {
                choice_ = MenuChoice{{ComputerSides::None, Strength::Normal}, std::nullopt};
                return OverlayRequest::EndGame;
            }
            show(Page::Strength);
            break;
        case Item::Strength:
            choice_ = MenuChoice{{sides_, strengthTexts()[static_cast<std::size_t>(entry.value)].strength}, std::nullopt};
            return OverlayRequest::EndGame;
        case Item::Game:
            choice_ = MenuChoice{{}, games_[static_cast<std::size_t>(entry.value)].source};
            return OverlayRequest::EndGame;
        // Goes back one step: from the strengths to who plays, from the other pages to the main
        // one.
        case Item::Back: show(page_ == Page::Strength ? Page::Players : Page::Main); break;
    }
    return OverlayRequest::None;
}

// Gives the choice out once: the exchange empties choice_, so a second call returns nothing until
// the player chooses again.
std::optional<MenuChoice> MenuOverlay::takeChoice() { return std::exchange(choice_, std::nullopt); }

}  // namespace tarven
