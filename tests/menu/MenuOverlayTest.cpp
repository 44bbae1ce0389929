/*
 * Drives a MenuOverlay as a player would, with opened, press, hover and click, and reads the
 * result back from the rows of its text, the request returned and the choice taken afterwards. The
 * phase comes in through entered, the volume and fullscreen state with each call of text, and the
 * kept games from a function given at construction. keyRows, screenRows and keysInWords are also
 * checked on their own, since the overlay's page is expected to hold their rows unchanged. Tests
 * that rebind a key change the process-wide playerBindings and put a saved copy back.
 */
#include "menu/MenuOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "input/Bindings.h"
#include "recording/RecordingFiles.h"
#include "stream/RecordingFormat.h"

namespace tarven {
namespace {

// Volume 80, sound not muted, not fullscreen: the menu rows expected below, such as "Volume  80 %"
// and "Fullscreen  off", come from these values.
const MachineState kMachine{80, false, false};

// Each row ends in a newline, so a search for "\n  Resume\n  New game\n" can tell whole
// neighbouring rows from mere parts of rows.
std::string joined(const OverlayText& text) {
    std::string all;
    for (const std::string& row : text.rows) all += row + "\n";
    return all;
}

// A negative picked means that no row is chosen and gives an empty string; it must be caught
// before the cast, which would turn it into a huge index.
std::string pickedRow(const MenuOverlay& menu) {
    const OverlayText text = menu.text(kMachine);
    return text.picked < 0 ? "" : text.rows[static_cast<std::size_t>(text.picked)];
}

// Yellow's keys stand in the left column and Green's in the right, whichever side is on turn:
// Placement is entered for Yellow here, yet both drop keys, S and 5, are expected in one row.
TEST(KeysAtAGlance, ListBothSidesKeysOfThePhaseOnScreenAndEachOtherPhaseAKeyAway) {
    MenuOverlay menu(nullptr);
    menu.entered({Phase::Placement, Side::Yellow, 3});
    menu.opened();
    const std::string shown = joined(menu.text(kMachine));
    EXPECT_NE(shown.find("PLACEMENT"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  left     A          left     4"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  drop     S          drop     5"), std::string::npos) << shown;

    struct Jump {
        OverlayKey key;
        const char* heading;
        const char* row;
    };
    // The order of the jumps matters, because NextPage counts from the page shown last. After
    // Page4 shows BANNER, the first NextPage wraps to SHOP and the second reaches PLACEMENT.
    const Jump jumps[] = {
        {OverlayKey::Page1, "SHOP", "  either: quit     Esc"},
        {OverlayKey::Page3, "BATTLE", "  up 10    Q          up 10    9"},
        {OverlayKey::Page4, "BANNER", "  either: end game Space"},
        {OverlayKey::NextPage, "SHOP", "  buy      A          buy      4"},  // round again
        {OverlayKey::NextPage, "PLACEMENT", "  drop     S          drop     5"},
    };
    for (const Jump& j : jumps) {
        EXPECT_EQ(menu.press(j.key), OverlayRequest::None);
        const std::string page = joined(menu.text(kMachine));
        EXPECT_NE(page.find(j.heading), std::string::npos) << j.heading << "\n" << page;
        EXPECT_NE(page.find(j.row), std::string::npos) << j.heading << "\n" << page;
    }

    // The shell's flight reads no keys: the aim's are shown.
    menu.entered({Phase::Flight, Side::Green, 4});
    // The last jump left PLACEMENT showing, so finding the fire row proves that the page followed
    // the new phase.
    menu.opened();
    EXPECT_NE(joined(menu.text(kMachine)).find("  fire     D          fire     4"), std::string::npos);
}

// The phase under the replay stays Aiming throughout, so the fire row must vanish while the
// replay's keys are listed and return with setReplay(false), without the menu being opened again.
TEST(KeysAtAGlance, AReplayListsItsOwnKeysInPlaceOfThePlayers) {
    MenuOverlay menu(nullptr);
    menu.entered({Phase::Aiming, Side::Yellow, 5});
    menu.setReplay(true);
    menu.opened();
    const std::string shown = joined(menu.text(kMachine));
    for (const char* row : {"A REPLAY'S KEYS", "  Space    pause, go on", "  PgDn     next shop visit", "timeline"}) {
        EXPECT_NE(shown.find(row), std::string::npos) << row << "\n" << shown;
    }
    EXPECT_EQ(shown.find("  fire     D"), std::string::npos) << shown;
    EXPECT_NE(menu.keysInWords().find("Page Up previous shop visit"), std::string::npos);
    menu.setReplay(false);
    EXPECT_NE(joined(menu.text(kMachine)).find("  fire     D          fire     4"), std::string::npos);
}

TEST(KeysAtAGlance, FollowARebinding) {
    const Bindings saved = playerBindings();
    ASSERT_EQ(playerBindings().rebind("shop.yellow.up", "i"), std::nullopt);
    ASSERT_EQ(playerBindings().rebind("shop.quit", "tab"), std::nullopt);
    const std::vector<std::string> rows = keyRows(Phase::Shop);
    playerBindings() = saved;
    EXPECT_EQ(rows[0], "  up       I          up       8");
    EXPECT_EQ(rows.back(), "  either: quit     Tab");
    EXPECT_EQ(keyRows(Phase::Shop)[0], "  up       W          up       8");
}

// A side is named only where it has keys of its own: the banner's one key belongs to either side,
// so neither Yellow nor Green appears in its sentence.
TEST(KeysAtAGlance, InWordsForThePageNameEachSideAndItsKeys) {
    EXPECT_EQ(keysInWords(Phase::Shop), "Shop. Yellow: up W, down X, buy A. Green: up 8, down 2, buy 4. Either side: quit Esc.");
    EXPECT_EQ(keysInWords(Phase::Banner), "Banner. Either side: end game Space.");
    const Bindings saved = playerBindings();
    ASSERT_EQ(playerBindings().rebind("placement.green.drop", "0"), std::nullopt);
    const std::string placement = keysInWords(Phase::Placement);
    playerBindings() = saved;
    EXPECT_EQ(placement,
              "Placement. Yellow: up W, down X, left A, right D, drop S. Green: up 8, down 2, left 4, right 6, drop 0.");
}

// Writes a recording whose length is set by its number of polls, 250 to the second: 250 polls show
// as 0:01. Every hundredth poll carries a key, so 250 polls have one at 0, 100 and 200. The stream
// closes on return, so the file is complete when a menu lists it.
void writeKept(const std::filesystem::path& file, int polls) {
    RecordingWriter writer;
    std::ofstream out(file);
    out << writer.start("1.0", 7);
    for (int i = 0; i < polls; ++i) writer.poll(i % 100 == 0 ? "x" : "");
    out << writer.finish();
}

// Whether `rows` holds each of `lines` as a row of its own, in order and one after another.
bool holdsInARun(const std::vector<std::string>& rows, const std::vector<std::string>& lines) {
    // Adding on the left keeps the unsigned sum from wrapping when there are more lines than rows,
    // as a subtraction would, and keeps std::equal within the rows. With 5 rows and 3 lines, first
    // runs over 0, 1 and 2. An empty list of lines matches at once.
    for (std::size_t first = 0; first + lines.size() <= rows.size(); ++first) {
        if (std::equal(lines.begin(), lines.end(), rows.begin() + static_cast<std::ptrdiff_t>(first))) return true;
    }
    return false;
}

// Takes the rows from fromRow to the end and leaves out the blank ones, so a test can compare a
// page's labels without fixing its spacing. fromRow must not be negative: the cast would make it
// larger than the size and the list would come back empty.
std::vector<std::string> labelsOf(const OverlayText& text, int fromRow) {
    std::vector<std::string> labels;
    for (std::size_t row = static_cast<std::size_t>(fromRow); row < text.rows.size(); ++row) {
        if (!text.rows[row].empty()) labels.push_back(text.rows[row]);
    }
    return labels;
}

// The screen has no words: the overlay says what each element of the phase on screen is,
// under its keys, and the main menu still shows whole below them.
TEST(WhatTheScreenShows, EveryPhaseHasItsLinesUnderItsKeysWithTheWholeMenuBelow) {
    const std::vector<std::string> mainMenu = {" MENU", "  Resume", "  New game", "  Watch a recorded game",
                                               "  Volume  80 %   <- ->  Enter: off", "  Fullscreen  off", "  Quit",
                                               " arrows, Enter or the mouse; Tab: keys"};
    // Collects each phase's lines, apart from the flight's, for the comparison in pairs after the
    // loop.
    std::vector<std::vector<std::string>> seen;
    for (Phase phase : kPhases) {
        const std::vector<std::string> lines = screenRows(phase);
        ASSERT_FALSE(lines.empty()) << static_cast<int>(phase);
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), static_cast<std::size_t>(kOverlayColumns)) << line;
        }
        MenuOverlay menu(nullptr);
        menu.entered({phase, Side::Yellow, 1});
        menu.opened();
        const OverlayText text = menu.text(kMachine);
        const std::string shown = joined(text);
        std::vector<std::string> section = {" ON THE SCREEN"};
        section.insert(section.end(), lines.begin(), lines.end());
        // The keys, the heading and the screen's lines are looked for as one run, so a blank row
        // or a stray line between the keys and their explanation fails, even if every part is
        // there.
        std::vector<std::string> keysThenScreen = keyRows(phase);
        keysThenScreen.insert(keysThenScreen.end(), section.begin(), section.end());
        EXPECT_TRUE(holdsInARun(text.rows, keysThenScreen)) << shown;
        int menuRow = -1;
        for (std::size_t row = 0; row < text.rows.size(); ++row) {
            if (text.rows[row] == " MENU") menuRow = static_cast<int>(row);
        }
        // Has to stop the test here: -1 means no menu was found, and row 0 would leave no row
        // above it for the next check to read.
        ASSERT_GT(menuRow, 0) << shown;
        EXPECT_EQ(text.rows[static_cast<std::size_t>(menuRow - 1)], "") << "a blank row above the menu\n" << shown;
        // An exact comparison, so an item pushed off the bottom by a phase with many lines would
        // show up as missing.
        EXPECT_EQ(labelsOf(text, menuRow), mainMenu) << shown;
        for (const std::string& row : text.rows) EXPECT_LE(row.size(), static_cast<std::size_t>(kOverlayColumns)) << row;
        // The flight shares the aiming's lines, so keeping both would make the comparison of pairs
        // below fail.
        if (phase != Phase::Flight) seen.push_back(lines);
    }
    // The flight is the battle's; every other phase says what its own screen holds.
    EXPECT_EQ(screenRows(Phase::Flight), screenRows(Phase::Aiming));
    // Starting j after i compares each pair once and never a page with itself.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
    }
}

// What a new player trips over: the banner in the original's language and the key that
// ends the game, and the spot where every unit starts, in the way of its own side's shell.
TEST(WhatTheScreenShows, TheBannerInEnglishWithItsKeyAndThePlacementsTrap) {
    // Joins a phase's lines into one text so that a phrase broken over two rows is still found: "
    // Space ends" and "  the game" become "Space ends the game ". Cutting two characters removes
    // the indent; a line shorter than that would make substr throw.
    const auto says = [](Phase phase, const std::string& words) {
        std::string all;
        for (const std::string& line : screenRows(phase)) all += line.substr(2) + " ";
        return all.find(words) != std::string::npos;
    };
    EXPECT_TRUE(says(Phase::Banner, "IGRA TARVEN ZAVRSENA: the game is over"));
    EXPECT_TRUE(says(Phase::Banner, "Pobjedio je zeleni igrac: Green won"));
    EXPECT_TRUE(says(Phase::Banner, "Space ends the game"));
    EXPECT_TRUE(says(Phase::Placement, "every unit starts at one spot"));
    EXPECT_TRUE(says(Phase::Placement, "burst your own units"));
    EXPECT_TRUE(says(Phase::Shop, "light bar: your money"));
    EXPECT_TRUE(says(Phase::Aiming, "grey meter: misses"));

    const Bindings saved = playerBindings();
    ASSERT_EQ(playerBindings().rebind("banner.continue", "enter"), std::nullopt);
    // The answer is taken while the changed key is in force and checked only after the saved
    // bindings are back.
    const bool followsTheBinding = says(Phase::Banner, "Enter ends the game");
    playerBindings() = saved;
    EXPECT_TRUE(followsTheBinding);
}

// The longer pages of the menu start higher, where the screen's lines would be: the keys
// stay, and every item of the page shows.
TEST(WhatTheScreenShows, GivesWayToTheMenusLongerPages) {
    // The folder is declared before the menu because the menu's function refers to it each time it
    // lists the games, so it has to live longer.
    test::TempFolder folder;
    for (int minute = 10; minute < 20; ++minute) {
        writeKept(folder.path() / ("2026-12-24_18-" + std::to_string(minute) + "-00.tarven"), 250);
    }
    MenuOverlay menu([&folder] { return listKeptGames(folder.path(), kKeptGames); });
    menu.entered({Phase::Aiming, Side::Green, 1});
    menu.opened();
    // Two steps down from Resume lie New game and then Watch a recorded game; Enter opens the
    // list.
    for (OverlayKey key : {OverlayKey::Down, OverlayKey::Down, OverlayKey::Enter}) menu.press(key);
    const OverlayText text = menu.text(kMachine);
    const std::string shown = joined(text);
    EXPECT_TRUE(holdsInARun(text.rows, keyRows(Phase::Aiming))) << shown;
    EXPECT_EQ(shown.find("ON THE SCREEN"), std::string::npos) << shown;
    // Minutes 10 to 19 make ten games. Finding the newest, the oldest and Back shows that the list
    // is not cut at either end.
    EXPECT_NE(shown.find("18:19"), std::string::npos) << shown;
    EXPECT_NE(shown.find("18:10"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  Back"), std::string::npos) << shown;
}

// The menu as the player goes through it: the keys pressed from its top, what the last
// one asks of the machine, and the game chosen, if any.
TEST(Menu, ItsItemsByTheArrowsAndEnter) {
    using K = OverlayKey;
    using R = OverlayRequest;
    // An empty players means that the keys must leave no choice behind, which holds for every
    // request here but EndGame.
    struct Case {
        std::vector<K> keys;
        R request;
        std::optional<ComputerChoice> players;
    };
    // Each page opens on its first item and wraps at both ends. For Both and Hard: Down and Enter
    // open the players at None, Up wraps to Back, Up again is Both, and Enter opens the strengths
    // at Easy, where Up, Up passes Back to the fifth. None skips the strengths and comes with
    // Normal. Going Back also lands on the first item: in the case with two Backs, Up reaches Back
    // again only because the players page no longer stands on Green.
    const Case cases[] = {
        {{K::Enter}, R::Close, std::nullopt},                                      // Resume
        {{K::Down, K::Enter, K::Close}, R::Close, std::nullopt},                   // from a page within
        {{K::Up, K::Enter}, R::Quit, std::nullopt},                                // round to Quit
        {{K::Down, K::Enter, K::Enter}, R::EndGame, ComputerChoice{ComputerSides::None, Strength::Normal}},
        {{K::Down, K::Enter, K::Down, K::Enter, K::Down, K::Down, K::Down, K::Down, K::Enter}, R::EndGame,
         ComputerChoice{ComputerSides::Green, Strength::Hard}},  // the fifth: old "hard"
        {{K::Down, K::Enter, K::Down, K::Enter, K::Down, K::Down, K::Enter}, R::EndGame,
         ComputerChoice{ComputerSides::Green, Strength::Normal}},  // the third: old "normal"
        {{K::Down, K::Enter, K::Down, K::Down, K::Enter, K::Enter}, R::EndGame,
         ComputerChoice{ComputerSides::Yellow, Strength::Easy}},
        {{K::Down, K::Enter, K::Up, K::Up, K::Enter, K::Up, K::Up, K::Enter}, R::EndGame,  // above Back
         ComputerChoice{ComputerSides::Both, Strength::Hard}},
        {{K::Down, K::Enter, K::Up, K::Enter, K::Enter}, R::Close, std::nullopt},  // Back, Resume
        {{K::Down, K::Enter, K::Down, K::Enter, K::Up, K::Enter, K::Up, K::Enter, K::Enter}, R::Close,
         std::nullopt},  // Back from the strengths to the players, Back again, Resume
        {{K::Down, K::Down, K::Down, K::Left}, R::VolumeDown, std::nullopt},
        {{K::Down, K::Down, K::Down, K::Right}, R::VolumeUp, std::nullopt},
        {{K::Down, K::Down, K::Down, K::Enter}, R::Mute, std::nullopt},
        {{K::Down, K::Left}, R::None, std::nullopt},  // the arrows across change only the volume
        {{K::Down, K::Down, K::Down, K::Down, K::Enter}, R::Fullscreen, std::nullopt},
    };
    for (const Case& c : cases) {
        MenuOverlay menu(nullptr);
        menu.opened();
        R last = R::None;
        // Only the last request counts; the keys before it merely lead to the item.
        for (K key : c.keys) last = menu.press(key);
        const std::optional<MenuChoice> choice = menu.takeChoice();
        // The keys go into the failure message as their enum numbers, since that is all that tells
        // one case of the table from another.
        std::string keys;
        for (K key : c.keys) keys += std::to_string(static_cast<int>(key)) + " ";
        EXPECT_EQ(last, c.request) << keys;
        EXPECT_EQ(choice.has_value(), c.players.has_value()) << keys;
        // Both must be there before either is dereferenced; a mismatch has already been reported
        // by the line above.
        if (choice && c.players) {
            EXPECT_EQ(choice->players, *c.players) << keys;
        }
        // Taking the choice empties it, so a game chosen once cannot be started a second time by a
        // later call.
        EXPECT_EQ(menu.takeChoice(), std::nullopt) << "taken once";
    }
}

// "Play online" is offered only where the machine knows its relay, below the recorded
// games: the other items keep their rows.
TEST(Menu, OffersPlayOnlineWhereAskedAndChoosesARoomToMake) {
    // Three steps down reach the fourth item, which is Play online when offered and the volume
    // otherwise. Code that counts rows from the top therefore has to know which of the two menus
    // it has.
    for (const bool offers : {false, true}) {
        MenuOverlay menu(nullptr, offers);
        menu.opened();
        const std::string shown = joined(menu.text(kMachine));
        EXPECT_EQ(shown.find("  Play online") != std::string::npos, offers) << shown;
        EXPECT_NE(shown.find("\n  Resume\n  New game\n  Watch a recorded game\n"), std::string::npos) << shown;
        menu.press(OverlayKey::Down);
        menu.press(OverlayKey::Down);
        menu.press(OverlayKey::Down);
        EXPECT_EQ(pickedRow(menu), offers ? "  Play online" : "  Volume  80 %   <- ->  Enter: off");
    }
    MenuOverlay menu(nullptr, true);
    menu.opened();
    for (int i = 0; i < 3; ++i) menu.press(OverlayKey::Down);
    // The request is EndGame, as for a new game or a recorded one; only the fields of the choice
    // tell what is to follow.
    EXPECT_EQ(menu.press(OverlayKey::Enter), OverlayRequest::EndGame);
    const std::optional<MenuChoice> choice = menu.takeChoice();
    ASSERT_TRUE(choice);
    EXPECT_TRUE(choice->online);
    EXPECT_EQ(choice->watch, std::nullopt);
}

TEST(Menu, OpensAtItsTopAndNamesEachStrengthByItsNumber) {
    MenuOverlay menu(nullptr);
    menu.opened();
    menu.press(OverlayKey::Down);
    menu.press(OverlayKey::Enter);
    menu.press(OverlayKey::Down);
    menu.press(OverlayKey::Enter);
    const std::string strengths = joined(menu.text(kMachine));
    for (const char* name : {"1 Easy", "2 Casual", "3 Normal", "4 Tough", "5 Hard", "yet still misses"}) {
        EXPECT_NE(strengths.find(name), std::string::npos) << name << " in " << strengths;
    }
    // Opened again while the strengths are showing, the menu must drop that page and start from
    // Resume, not go on where it was left.
    menu.opened();
    EXPECT_EQ(pickedRow(menu), "  Resume");
}

// The three values are the volume, whether the sound is off, and fullscreen. Sound off wins over
// the number: 70 with true shows "off" and no percentage.
TEST(Menu, ShowsTheMachinesVolumeAndFullscreen) {
    MenuOverlay menu(nullptr);
    menu.opened();
    const std::string loud = joined(menu.text({70, false, true}));
    EXPECT_NE(loud.find("  Volume  70 %"), std::string::npos) << loud;
    EXPECT_NE(loud.find("  Fullscreen  on"), std::string::npos) << loud;
    EXPECT_NE(joined(menu.text({70, true, false})).find("  Volume  off"), std::string::npos);
}

// hover and click take an index into the rows of the text, so the test looks up where Quit stands
// instead of fixing a number that would shift with the length of the page above.
TEST(Menu, ThePointerPicksWhatItIsOverAndAClickChoosesIt) {
    MenuOverlay menu(nullptr);
    menu.opened();
    const OverlayText text = menu.text(kMachine);
    int quitRow = -1;
    for (std::size_t row = 0; row < text.rows.size(); ++row) {
        if (text.rows[row] == "  Quit") quitRow = static_cast<int>(row);
    }
    ASSERT_GE(quitRow, 0);
    menu.hover(0);  // no item there: the choice stays
    EXPECT_EQ(pickedRow(menu), "  Resume");
    menu.hover(quitRow);
    EXPECT_EQ(pickedRow(menu), "  Quit");
    EXPECT_EQ(menu.press(OverlayKey::Enter), OverlayRequest::Quit);
    // A click outside the rows asks for nothing, even though Quit is still picked from the hover.
    EXPECT_EQ(menu.click(-1), OverlayRequest::None);
    // Without Play online there are six items on neighbouring rows, so Resume stands five above
    // Quit. The click both moves the choice there and carries it out.
    EXPECT_EQ(menu.click(quitRow - 5), OverlayRequest::Close);  // Resume
}

TEST(Menu, WatchesTheLastTenKeptGamesNewestFirstWithTheirDateAndLength) {
    test::TempFolder folder;
    // Twelve games, from 18:10 to 18:21, each as many seconds long as its minute: 21 * 250 polls
    // show as 0:21.
    for (int minute = 10; minute < 22; ++minute) {
        writeKept(folder.path() / ("2026-12-24_18-" + std::to_string(minute) + "-00.tarven"), minute * 250);
    }
    writeKept(folder.path() / "kept-for-good.tarven", 10);  // renamed: not one of the last games
    // Has the name of a kept game but cannot be read: it is still listed and takes one of the ten
    // places, with "?" for its length.
    std::ofstream(folder.path() / "2026-12-24_19-00-00.tarven") << "not a recording";
    // Games that never began, newer than all: none of the ten.
    std::ofstream{folder.path() / "2026-12-24_19-01-00.tarven"};
    // A recording that was started but holds no polls is left out just like the empty file, so
    // neither takes a place from a real game.
    RecordingWriter seedOnly;
    std::ofstream(folder.path() / "2026-12-24_19-02-00.tarven") << seedOnly.start("1.0", 7);

    MenuOverlay menu([&folder] { return listKeptGames(folder.path(), kKeptGames); });
    menu.opened();
    menu.press(OverlayKey::Down);
    menu.press(OverlayKey::Down);
    menu.press(OverlayKey::Enter);
    const OverlayText text = menu.text(kMachine);
    const std::string shown = joined(text);
    // The ten places go to 19:00 and then to the nine games from 18:21 down to 18:13, which makes
    // 18:12 the first to fall out.
    EXPECT_NE(shown.find("  2026-12-24 19:00    ?"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  2026-12-24 18:21    0:21"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  2026-12-24 18:13    0:13"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("18:12"), std::string::npos) << "only ten\n" << shown;
    EXPECT_EQ(shown.find("19:01"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("19:02"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("kept"), std::string::npos) << shown;

    // The list opens on its newest row, the unreadable 19:00, so one step down picks 18:21.
    menu.press(OverlayKey::Down);
    EXPECT_EQ(menu.press(OverlayKey::Enter), OverlayRequest::EndGame);
    const std::optional<MenuChoice> choice = menu.takeChoice();
    ASSERT_TRUE(choice && choice->watch);
    EXPECT_EQ(std::filesystem::path(*choice->watch).filename(), "2026-12-24_18-21-00.tarven");
}

TEST(Menu, SaysSoWhenNoGameIsKeptAndGoesBack) {
    // Two ways to have nothing to show: no listing function at all, and one that looks in a folder
    // which does not exist. The page must look the same for both.
    const MenuOverlay::KeptGames lists[] = {nullptr, [] { return listKeptGames("no/such/folder", kKeptGames); }};
    for (const MenuOverlay::KeptGames& list : lists) {
        MenuOverlay menu(list);
        menu.opened();
        menu.press(OverlayKey::Down);
        menu.press(OverlayKey::Down);
        menu.press(OverlayKey::Enter);
        EXPECT_NE(joined(menu.text(kMachine)).find("No recorded games yet"), std::string::npos);
        // With no games, Back is the only item and is picked from the start, so Enter alone leads
        // out of the page.
        EXPECT_EQ(pickedRow(menu), "  Back");
        menu.press(OverlayKey::Enter);
        EXPECT_EQ(pickedRow(menu), "  Resume");
    }
}

// Polls are turned into seconds at 250 each, so 250 * 61 gives 61 seconds, or 1:01. Seconds are
// padded to two digits, and minutes run on past the hour: 3600 seconds stay 60:00.
TEST(PlayLength, IsTheTimeThePassesTook) {
    EXPECT_EQ(playLength(0), "0:00");
    EXPECT_EQ(playLength(250 * 59), "0:59");
    EXPECT_EQ(playLength(250 * 61), "1:01");
    EXPECT_EQ(playLength(250 * 3600), "60:00");
}

}  // namespace
}  // namespace tarven
