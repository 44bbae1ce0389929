#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desktop/SdlPlatform.h"
#include "headless/HeadlessReplay.h"
#include "input/Bindings.h"
#include "menu/MenuOverlay.h"
#include "netplay/NetPlatforms.h"
#include "network/NetSession.h"
#include "network/SeatFile.h"
#include "online/RoomLinks.h"
#include "options/CommandLine.h"
#include "platform/Random.h"
#include "play/PlayGame.h"
#include "recording/RecordingFiles.h"
#include "settings/RememberedSetup.h"
#include "settings/Settings.h"
#include "settings/SettingsOverrides.h"
#include "websocket/WebSocketChannel.h"

namespace {

// The settings' key rebindings, each refused with a warning where it cannot be.
void rebindKeys(const tarven::Settings& settings, const std::filesystem::path& file) {
    for (const tarven::KeyRebinding& r : settings.keys) {
        if (const std::optional<std::string> why = tarven::activeBindings().rebind(r.name, r.key)) {
            std::fprintf(stderr, "tarven: %s:%d: %s = \"%s\": %s; the default stays\n", file.c_str(), r.line,
                         r.name.c_str(), r.key.c_str(), why->c_str());
        }
    }
}

// The recording asked for, or else a new kept game; none (with a warning) when neither
// can be written, and the game is played all the same.
std::unique_ptr<tarven::RecordingFile> recordingFor(const tarven::Options& options) {
    std::string error;
    std::unique_ptr<tarven::RecordingFile> file;
    if (options.recordTo) {
        file = std::make_unique<tarven::RecordingFile>(*options.recordTo, tarven::RecordingFile::Open::Replace);
        if (!file->open()) error = file->error();
    } else if (const auto folder = tarven::keptGamesFolder(tarven::Environment(tarven::processEnvironment))) {
        file = tarven::startKeptGame(*folder, error);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "tarven: %s; the game is not recorded\n", error.c_str());
        return nullptr;
    }
    return file && file->open() ? std::move(file) : nullptr;
}

// The kept games the menu offers: all but the one being written, which is the game on
// screen.
struct KeptGames {
    std::optional<std::filesystem::path> folder;
    std::filesystem::path playing;

    std::vector<tarven::KeptGame> list() const {
        if (!folder) return {};
        std::vector<tarven::KeptGame> games = tarven::listKeptGames(*folder, tarven::kKeptGames + 1);
        std::erase_if(games, [this](const tarven::KeptGame& game) { return std::filesystem::path(game.source) == playing; });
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
    // Where the guest keeps its seat while the game lasts. A relay's room keeps its seat
    // in its link instead, which takes it up again by itself.
    std::optional<std::filesystem::path> seat;
};

// A room on the relay: made, and told on stdout for the other player (its code and the
// page that joins it), or joined to play or to watch.
void connectRoom(const tarven::RoomAsked& room, const std::string& url, Network& network, std::string& error) {
    using tarven::online::Role;
    if (room.role == Role::Maker) {
        std::unique_ptr<tarven::online::RoomHostLink> host =
            tarven::online::RoomHostLink::make(tarven::websocket::webSocketOpener(), url, network.seed, error);
        if (!host) return;
        const std::string& code = host->seat().code;
        std::printf("room %s %s\n", code.c_str(), tarven::online::roomLink(url, code).c_str());
        std::fflush(stdout);
        network.host = std::move(host);
        return;
    }
    std::unique_ptr<tarven::online::RoomGuestLink> guest =
        tarven::online::RoomGuestLink::join(tarven::websocket::webSocketOpener(), url, room.code, room.role, error);
    if (!guest) return;
    network.seed = guest->seed();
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
        connectRoom(*options.room, std::get<std::string>(relay), network, error);
    } else if (options.hostPort) {
        network.host = tarven::net::HostSession::listen(static_cast<std::uint16_t>(*options.hostPort), network.seed, error);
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
        std::unique_ptr<tarven::net::GuestSession> guest =
            tarven::net::GuestSession::join(address->host, address->port, 10.0, error, token);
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

// The game asked for, in the window: a recorded one to watch, or one played here, over the
// network or at this keyboard, recorded unless no recording can be written. Its exit status.
// The menu follows it, to list the keys of the phase on screen.
int playAsked(tarven::SdlPlatform& window, const tarven::Options& options, const std::optional<tarven::Recording>& replay,
              Network& network, const tarven::ComputerChoice& computer, tarven::MenuOverlay& menu, KeptGames& kept) {
    tarven::GameToPlay game;
    tarven::ProgramObserver observer;
    const tarven::ProgramObserver::Listening menuListens(observer, menu);
    if (replay) {
        tarven::RecordingPolls polls(*replay);
        game.seed = replay->seed;
        game.replay = &polls;
        game.escapeEndsReplay = true;
        return tarven::playGame(window, game, observer).status;
    }
    const std::unique_ptr<tarven::RecordingFile> file = recordingFor(options);
    kept.playing = file ? file->path() : std::filesystem::path{};
    game.seed = network.seed;
    game.recording = file.get();
    const auto status = [&window](const std::string& text) { window.showStatus(text); };
    if (network.host) {
        tarven::net::HostPlatform host(window, *network.host, status, &window);
        const tarven::ProgramObserver::Listening digests(observer, host);
        return tarven::playGame(host, game, observer).status;
    }
    if (network.guest) {
        tarven::net::GuestPlatform guest(window, *network.guest, status, &window);
        const tarven::ProgramObserver::Listening checks(observer, guest);
        game.replay = &guest;
        return tarven::playGame(guest, game, observer).status;
    }
    game.computer = tarven::seatsFor(computer);
    return tarven::playGame(window, game, observer).status;
}

// A game the menu chose: a kept one to watch, or a new one at this keyboard, kept as any
// other.
int playChosen(tarven::SdlPlatform& window, const tarven::MenuChoice& choice, tarven::MenuOverlay& menu, KeptGames& kept) {
    tarven::GameToPlay game;
    tarven::ProgramObserver observer;
    const tarven::ProgramObserver::Listening menuListens(observer, menu);
    window.showStatus("");
    kept.playing.clear();
    if (choice.watch) {
        const std::optional<tarven::Recording> replay = tarven::readReplay(*choice.watch);
        if (!replay) return tarven::kUsageErrorStatus;
        tarven::RecordingPolls polls(*replay);
        game.seed = replay->seed;
        game.replay = &polls;
        game.escapeEndsReplay = true;
        return tarven::playGame(window, game, observer).status;
    }
    const std::unique_ptr<tarven::RecordingFile> file = recordingFor(tarven::Options{});
    kept.playing = file ? file->path() : std::filesystem::path{};
    game.seed = tarven::secondsSinceMidnight();
    game.recording = file.get();
    game.computer = tarven::seatsFor(choice.players);
    return tarven::playGame(window, game, observer).status;
}

}  // namespace

int main(int argc, char** argv) {
    const tarven::CommandLine commandLine = tarven::parseCommandLine(argc, argv);
    if (const auto* exit = std::get_if<tarven::Exit>(&commandLine)) {
        std::fputs(exit->text.c_str(), exit->stream == tarven::OutputStream::Stdout ? stdout : stderr);
        return exit->status;
    }
    const auto& options = std::get<tarven::Options>(commandLine);

    std::optional<tarven::Recording> replay;
    if (options.replay) {
        replay = tarven::readReplay(*options.replay);
        if (!replay) return tarven::kUsageErrorStatus;
        if (options.headless) return tarven::replayHeadless(*replay);
    }

    const std::optional<std::filesystem::path> file = tarven::settingsFilePath(tarven::Environment(tarven::processEnvironment));
    tarven::LoadedSettings loaded = file ? tarven::loadSettings(*file) : tarven::LoadedSettings{};
    for (const std::string& warning : loaded.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    if (file) rebindKeys(loaded.settings, *file);
    // A first run is one with no settings file yet.
    const bool firstRun = !file || !std::filesystem::exists(*file);
    if (const std::optional<std::string> error = tarven::rememberServer(loaded.settings, options.server, file)) {
        std::fprintf(stderr, "%s\n", error->c_str());
    }

    Network network;
    if (const std::optional<int> failed = connectNetwork(options, loaded.settings, network)) return *failed;

    const auto [computer, computerError] = tarven::rememberComputerChoice(loaded.settings, options.overrides, file);
    if (computerError) std::fprintf(stderr, "%s\n", computerError->c_str());
    tarven::RememberedSetup remembered(file, loaded.settings);
    KeptGames kept{tarven::keptGamesFolder(tarven::Environment(tarven::processEnvironment)), {}};
    tarven::MenuOverlay menu([&kept] { return kept.list(); });
    int status = 0;
    try {
        tarven::DesktopSetup setup = tarven::withOverrides(loaded.settings.desktop, options.overrides);
        // The guest plays Green: its first pad is Green's, as the host's is Yellow's.
        if (options.join || (options.room && options.room->role == tarven::online::Role::Guest)) setup.swapPads = true;
        tarven::SdlPlatform window(setup, &remembered);
        // A network game is never held: the other machine would wait on this one, and
        // give up on it.
        if (!network.host && !network.guest) {
            window.setOverlayMenu(&menu);
            if (firstRun) window.showHint("F1: keys and menu", 10.0);
        }
        status = playAsked(window, options, replay, network, computer, menu, kept);
        // What the menu chose ended the game before; the next one plays in the same window.
        while (const std::optional<tarven::MenuChoice> next = menu.takeChoice()) {
            status = playChosen(window, *next, menu, kept);
        }
    } catch (const tarven::ProgramExit& exit) {
        status = exit.status;  // the window did not open
    }
    if (network.seat) tarven::net::removeSeat(*network.seat);  // the game is over, either way
    std::fflush(stdout);
    return status;
}
