#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desktop/SdlPlatform.h"
#include "gif/GifReplay.h"
#include "headless/HeadlessReplay.h"
#include "menu/KeysHelp.h"
#include "menu/MenuOverlay.h"
#include "network/EnetLink.h"
#include "network/SeatFile.h"
#include "online/RoomLinks.h"
#include "options/CommandLine.h"
#include "platform/Random.h"
#include "platform/SteadyClock.h"
#include "shell/GameShell.h"
#include "recording/RecordingFiles.h"
#include "settings/RememberedSetup.h"
#include "sharing/GameLink.h"
#include "settings/Settings.h"
#include "settings/SettingsOverrides.h"
#include "websocket/WebSocketChannel.h"

namespace {

// What the libraries have to say (a network game besides its status, a recording's file,
// the window): one line each on stderr.
void logLine(const std::string& line) { std::fprintf(stderr, "tarven: %s\n", line.c_str()); }

// How the program ends, said: its text on its stream, then its status.
int say(const tarven::Exit& exit) {
    std::fputs(exit.text.c_str(), exit.stream == tarven::OutputStream::Stdout ? stdout : stderr);
    return exit.status;
}

// The recording asked for, or else a new kept game; none when there is no place for kept
// games. Its file is made once the game has begun; one that cannot be is a warning then,
// and the game is played all the same.
std::unique_ptr<tarven::GameRecording> recordingFor(const tarven::Options& options) {
    if (options.recordTo) return tarven::recordInto(*options.recordTo, logLine);
    if (const auto folder = tarven::keptGamesFolder(tarven::Environment(tarven::processEnvironment))) {
        return tarven::keepGameIn(*folder, logLine);
    }
    return nullptr;
}

// The kept games the menu offers: all but the one being written, which is the game on
// screen.
struct KeptGames {
    std::optional<std::filesystem::path> folder;
    const tarven::GameRecording* playing = nullptr;

    std::vector<tarven::KeptGame> list() const {
        if (!folder) return {};
        std::vector<tarven::KeptGame> games = tarven::listKeptGames(*folder, tarven::kKeptGames + 1);
        const std::filesystem::path current = playing ? playing->path() : std::filesystem::path();
        std::erase_if(games, [&current](const tarven::KeptGame& game) { return std::filesystem::path(game.source) == current; });
        if (games.size() > static_cast<std::size_t>(tarven::kKeptGames)) games.pop_back();
        return games;
    }
};

// The other machine of a network game, found before the window opens, so that a port in
// use or a host that does not answer is one line without a window.
struct Network {
    // Drawn as the game always drew it, or the host's; the recording writes it down.
    std::uint64_t seed = tarven::secondsSinceMidnight();
    std::unique_ptr<tarven::net::HostLink> host;
    std::unique_ptr<tarven::net::GuestLink> guest;
    // Where the guest (or a room's maker) keeps its seat while the game lasts, for the
    // program started again after a crash. A link to a room takes it up again by itself
    // meanwhile.
    std::optional<std::filesystem::path> seat;
    // How the other player comes into a room this program made: said over the picture
    // while it waits for one.
    std::string invitation;
};

// The seat this program keeps in a room while its game lasts, in a file of the user's
// alone (as --join's), by the room and its relay: the same command started again after the
// program was closed or crashed takes it back.
struct RoomSeatFile {
    tarven::online::Role role;
    std::optional<std::filesystem::path> file;
    std::string where;  // the room and its relay
};
RoomSeatFile roomSeatFile(tarven::online::Role role, const std::string& url, const std::string& code) {
    const char* name = role == tarven::online::Role::Maker ? "room-maker-seat" : "room-guest-seat";
    return {role, tarven::net::seatFilePath(tarven::Environment(tarven::processEnvironment), name), code + " " + url};
}

// Keeps the seat, for the program started again; a warning when it cannot.
void keepRoomSeat(const RoomSeatFile& seat, const std::string& token, Network& network) {
    if (!seat.file) return;
    if (!tarven::net::writeSeat(*seat.file, seat.where, token)) {
        std::fprintf(stderr, "tarven: cannot keep the seat in %s; a program closed now cannot come back\n",
                     seat.file->c_str());
        return;
    }
    network.seat = seat.file;
}

// Whether the relay's answer says the seat is no more, rather than the relay out of reach.
bool seatGone(const tarven::online::RoomError& error) {
    using Why = tarven::online::RoomGone::Why;
    if (!error.gone) return false;
    for (const Why why : {Why::NoSuchRoom, Why::Ended, Why::Abandoned, Why::BadSeat, Why::Left}) {
        if (*error.gone == why) return true;
    }
    return false;
}

// Tells the maker, on stdout, how the other player comes in: the link of a page that
// serves the game, or else the code and the command. That invitation, for the window too.
std::string tellRoom(const tarven::online::RoomHostLink& host, const std::string& url, const std::string& page) {
    const std::string& code = host.seat().code;
    std::string invitation;
    if (const std::optional<std::string> link = tarven::online::roomLink(url, code, host.servesPage(), page)) {
        invitation = *link;
        std::printf("room %s %s\n", code.c_str(), link->c_str());
    } else {
        invitation = "tarven --online " + code + " --server " + tarven::online::serverOf(url);
        std::printf("room %s\nno web page is known for this relay (it serves none, and no page is set): the other "
                    "player joins with\n  %s\n",
                    code.c_str(), invitation.c_str());
    }
    std::fflush(stdout);
    return invitation;
}

// A seat kept in the room asked for, taken back; false when there was none to take, or it
// is gone (and forgotten). A relay out of reach leaves `error` said, and the seat kept.
bool rejoinRoom(const tarven::RoomAsked& room, const std::string& url, const std::string& page, Network& network,
                tarven::online::RoomError& error) {
    using tarven::online::Role;
    for (const Role role : {Role::Guest, Role::Maker}) {
        const RoomSeatFile seat = roomSeatFile(role, url, room.code);
        const std::string token = seat.file ? tarven::net::readSeat(*seat.file, seat.where) : std::string();
        if (token.empty()) continue;
        const tarven::online::Seat kept{url, room.code, token, role};
        const auto opener = tarven::websocket::webSocketOpener();
        if (role == Role::Maker) {
            std::unique_ptr<tarven::online::RoomHostLink> host = tarven::online::RoomHostLink::rejoin(opener, kept, error);
            if (host) {
                network.seed = host->seed();  // the room's game
                network.invitation = tellRoom(*host, url, page);
            }
            network.host = std::move(host);
        } else {
            std::unique_ptr<tarven::online::RoomGuestLink> guest = tarven::online::RoomGuestLink::rejoin(opener, kept, error);
            if (guest) network.seed = guest->seed();
            network.guest = std::move(guest);
        }
        if (network.host || network.guest) {
            network.seat = seat.file;
            return true;
        }
        if (!seatGone(error)) return true;  // the relay is out of reach: tried again next time
        tarven::net::removeSeat(*seat.file);
        error = {};
    }
    return false;
}

// A room on the relay: made, and told on stdout for the other player (its code and the
// page that joins it), or joined to play or to watch, or a seat kept in it taken back.
void connectRoom(const tarven::RoomAsked& room, const std::string& url, const std::string& page, Network& network,
                 tarven::online::RoomError& error) {
    using tarven::online::Role;
    if (room.role == Role::Maker) {
        std::unique_ptr<tarven::online::RoomHostLink> host =
            tarven::online::RoomHostLink::make(tarven::websocket::webSocketOpener(), url, network.seed, error);
        if (!host) return;
        network.invitation = tellRoom(*host, url, page);
        keepRoomSeat(roomSeatFile(Role::Maker, url, host->seat().code), host->seat().token, network);
        network.host = std::move(host);
        return;
    }
    if (room.role == Role::Guest && rejoinRoom(room, url, page, network, error)) return;
    std::unique_ptr<tarven::online::RoomGuestLink> guest =
        tarven::online::RoomGuestLink::join(tarven::websocket::webSocketOpener(), url, room.code, room.role, error);
    if (!guest) return;
    network.seed = guest->seed();
    if (room.role == Role::Guest) keepRoomSeat(roomSeatFile(Role::Guest, url, room.code), guest->seat().token, network);
    network.guest = std::move(guest);
}

// The network the command line asks for; the exit status, after one line, when there is
// none to be had.
std::optional<int> connectNetwork(const tarven::Options& options, const tarven::Settings& settings, Network& network) {
    std::string error;
    if (options.room) {
        const std::variant<std::string, tarven::Exit> relay = tarven::relayFor(options, settings.server);
        if (const auto* none = std::get_if<tarven::Exit>(&relay)) {
            std::fputs(none->text.c_str(), stderr);
            return none->status;
        }
        tarven::online::RoomError roomError;
        connectRoom(*options.room, std::get<std::string>(relay), settings.page, network, roomError);
        error = roomError.words;
    } else if (options.hostPort) {
        network.host = tarven::net::EnetHostLink::listen(static_cast<std::uint16_t>(*options.hostPort), network.seed, error);
    } else if (options.join) {
        const std::optional<tarven::net::Address> address = tarven::net::parseAddress(*options.join);
        if (!address) {
            std::fprintf(stderr, "tarven: --join: '%s' is not a host or host:port\n", options.join->c_str());
            return tarven::kUsageErrorStatus;
        }
        // A seat kept by this program before it was closed or crashed, in a game still on.
        const std::string where = address->host + ":" + std::to_string(address->port);
        network.seat = tarven::net::seatFilePath(tarven::Environment(tarven::processEnvironment));
        const std::string token = network.seat ? tarven::net::readSeat(*network.seat, where) : std::string();
        std::unique_ptr<tarven::net::EnetGuestLink> guest =
            tarven::net::EnetGuestLink::join(address->host, address->port, 10.0, error, token);
        if (guest) {
            network.seed = guest->seed();
            if (network.seat && !tarven::net::writeSeat(*network.seat, where, guest->token())) {
                std::fprintf(stderr, "tarven: cannot keep the seat in %s; a guest closed now cannot come back\n",
                             network.seat->c_str());
                network.seat.reset();
            }
            network.guest = std::move(guest);
        }
    }
    if (!error.empty()) {
        std::fprintf(stderr, "tarven: %s\n", error.c_str());
        return 1;
    }
    return std::nullopt;
}

// The side this machine plays in a network game: the maker's and the host's is Yellow,
// a guest's Green; a watcher has none.
std::optional<tarven::Side> ownSide(const tarven::Options& options) {
    using tarven::online::Role;
    if (options.hostPort || (options.room && options.room->role == Role::Maker)) return tarven::Side::Yellow;
    if (options.join || (options.room && options.room->role == Role::Guest)) return tarven::Side::Green;
    return std::nullopt;
}

// What the player must know of the game, in the window's title and over the picture.
void showStatus(tarven::SdlPlatform& window, const tarven::StatusWords& words) {
    window.showStatus(words.state);
    window.showPlayers(words.players);
    window.showNotice(words.notice);
}

// How long the window stays after a network game had to stop, to say why over the picture.
constexpr double kStoppedGameSeconds = 5.0;

// Where a game's status goes: the window's title and over the picture.
tarven::GameStatus::Shown statusIn(tarven::SdlPlatform& window) {
    return [&window](const tarven::StatusWords& words) { showStatus(window, words); };
}

// A recorded game watched in the window, its progress over the picture.
int watch(tarven::SdlPlatform& window, const tarven::Recording& replay, tarven::GameShell& shell) {
    const auto scrubbedBy = [&window](tarven::ReplayScrubber* scrubber) { window.setReplayScrubber(scrubber); };
    return shell.watch(replay, window, scrubbedBy).status;
}

// The session of the game over the network.
tarven::SessionAsked askedOver(Network& network) {
    if (network.host) return tarven::SessionAsked::host(*network.host, network.seed);
    // A watcher's keys go nowhere: it watches, as a recording is watched.
    return network.guest->watching() ? tarven::SessionAsked::watcher(*network.guest)
                                     : tarven::SessionAsked::guest(*network.guest);
}

// The game asked for, in the window: a recorded one to watch, or one played here, over the
// network or at this keyboard, recorded unless no recording can be written. Its exit status.
int playAsked(tarven::SdlPlatform& window, const tarven::Options& options, const std::optional<tarven::Recording>& replay,
              Network& network, const tarven::ComputerChoice& computer, tarven::MenuOverlay& menu,
              tarven::KeysHelp& help, KeptGames& kept) {
    tarven::GameShell shell(menu, &help, statusIn(window));
    if (replay) return watch(window, *replay, shell);
    const std::unique_ptr<tarven::GameRecording> file = recordingFor(options);
    kept.playing = file.get();
    if (!network.host && !network.guest) return shell.playHere(window, network.seed, computer, file.get()).status;
    tarven::SessionAsked game = askedOver(network);
    game.recording = file.get();
    game.status = [&shell, &network](const tarven::net::Status& s) {
        // While nobody has come, the link the other player comes by, beside the code.
        const bool waiting = network.host && !network.invitation.empty() && s.line == network.host->waitingLine();
        shell.status().setConnection(waiting ? s.line + ": " + network.invitation : s.line, s.holdsGame);
    };
    game.log = logLine;
    // Escape in the shop ends a room's game for everyone in it: asked first.
    const tarven::LinkGameEnd ended = shell.playOverLink(window, std::move(game), options.room.has_value());
    if (ended.saysWhy()) window.showNoticeAfterGame(kStoppedGameSeconds);
    return ended.end.status;
}

// A game the menu chose: a kept one to watch, or a new one at this keyboard, kept as any
// other, its players remembered for the next run.
int playChosen(tarven::SdlPlatform& window, const tarven::MenuChoice& choice, tarven::MenuOverlay& menu, KeptGames& kept,
               tarven::RememberedSetup& remembered) {
    tarven::GameShell shell(menu, nullptr, statusIn(window));
    showStatus(window, shell.status().words());
    kept.playing = nullptr;
    if (choice.watch) {
        const std::optional<tarven::Recording> replay = tarven::readReplay(*choice.watch, logLine);
        if (!replay) return tarven::kUsageErrorStatus;
        return watch(window, *replay, shell);
    }
    remembered.chose(choice.players, tarven::steadySeconds());
    const std::unique_ptr<tarven::GameRecording> file = recordingFor(tarven::Options{});
    kept.playing = file.get();
    return shell.playHere(window, tarven::secondsSinceMidnight(), choice.players, file.get()).status;
}

// The recorded game in a file, or in a game's link; nothing, after one line, when there is none.
std::optional<tarven::Recording> readAsked(const std::string& fileOrLink) {
    if (!tarven::isGameLink(fileOrLink)) return tarven::readReplay(fileOrLink, logLine);
    tarven::LinkedGame linked = tarven::gameOfLink(fileOrLink);
    if (!linked.recording) std::fprintf(stderr, "tarven: %s\n", linked.error.c_str());
    return std::move(linked.recording);
}

// --share FILE: the link on stdout, to the page given or the relay's.
int share(const std::string& path, const std::optional<std::string>& page, const std::string& server) {
    const std::optional<tarven::Recording> recording = tarven::readReplay(path, logLine);
    if (!recording) return tarven::kUsageErrorStatus;
    const std::optional<std::string> relay = tarven::online::playUrl(server);
    if (!page && !relay) {
        std::fputs("tarven: --share needs the page's address: --page URL, or a relay with --server ws://HOST:PORT\n", stderr);
        return tarven::kUsageErrorStatus;
    }
    std::printf("%s\n", tarven::gameLink(page ? *page : tarven::pageOfRelay(*relay), *recording).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const tarven::CommandLine commandLine = tarven::parseCommandLine(argc, argv);
    if (const auto* exit = std::get_if<tarven::Exit>(&commandLine)) return say(*exit);
    const auto& options = std::get<tarven::Options>(commandLine);

    std::optional<tarven::Recording> replay;
    if (options.replay) {
        replay = readAsked(*options.replay);
        if (!replay) return tarven::kUsageErrorStatus;
        if (options.gif) {
            const tarven::GifClip clip{*options.gif, options.gifScale.value_or(2), options.gifFrom, options.gifTo};
            return say(tarven::replayToGif(*replay, clip));
        }
        if (options.headless) return say({0, tarven::OutputStream::Stdout, tarven::replayHeadless(*replay)});
    }

    const std::optional<std::filesystem::path> file = tarven::settingsFilePath(tarven::Environment(tarven::processEnvironment));
    tarven::LoadedSettings loaded = file ? tarven::loadSettings(*file) : tarven::LoadedSettings{};
    for (const std::string& warning : tarven::applyKeyRebindings(loaded, file ? file->string() : std::string())) {
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
    if (options.share) return share(*options.share, options.page, options.server.value_or(loaded.settings.server));
    // A first run is one with no settings file yet.
    const bool firstRun = !file || !std::filesystem::exists(*file);
    Network network;
    if (const std::optional<int> failed = connectNetwork(options, loaded.settings, network)) return *failed;
    // Only a relay that made or gave a room is worth remembering: a refused one would
    // take the place of one that works.
    if (options.room) {
        if (const std::optional<std::string> error = tarven::rememberServer(loaded.settings, options.server, file)) {
            std::fprintf(stderr, "%s\n", error->c_str());
        }
    }

    const auto [computer, computerWarning] = tarven::computerForRun(loaded.settings, options.overrides);
    if (computerWarning) std::fprintf(stderr, "%s\n", computerWarning->c_str());
    tarven::RememberedSetup remembered(file, loaded.settings,
                                       [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    KeptGames kept{tarven::keptGamesFolder(tarven::Environment(tarven::processEnvironment)), nullptr};
    tarven::MenuOverlay menu([&kept] { return kept.list(); });
    tarven::KeysHelp help;
    int status = 0;
    try {
        tarven::DesktopSetup setup = tarven::withOverrides(loaded.settings.desktop, options.overrides);
        // The guest plays Green: its first pad is Green's, as the host's is Yellow's.
        if (network.guest && !network.guest->watching()) setup.swapPads = true;
        tarven::SdlPlatform window(setup, &remembered);
        window.logTo(logLine);
        // A network game is never held: the other machine would wait on this one, and
        // give up on it. F1 shows this side's keys over it instead.
        const bool networkGame = network.host || network.guest;
        help.setSide(ownSide(options));
        window.setOverlayMenu(networkGame ? static_cast<tarven::OverlayMenu*>(&help) : &menu);
        if (firstRun) window.showHint(networkGame ? "F1: keys" : "F1: keys and menu", 10.0);
        status = playAsked(window, options, replay, network, computer, menu, help, kept);
        kept.playing = nullptr;  // its recording is closed
        // What the menu chose ended the game before; the next one plays in the same window.
        while (const std::optional<tarven::MenuChoice> next = menu.takeChoice()) {
            status = playChosen(window, *next, menu, kept, remembered);
            kept.playing = nullptr;
        }
    } catch (const tarven::ProgramExit& exit) {
        status = exit.status;  // the window did not open
    }
    if (network.seat) tarven::net::removeSeat(*network.seat);  // the game is over, either way
    std::fflush(stdout);
    return status;
}
