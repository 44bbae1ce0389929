#include <cstdio>
#include <variant>

#include "computer/ComputerPlatform.h"
#include "core/Program.h"
#include "input/Bindings.h"
#include "network/NetPlatforms.h"
#include "options/CommandLine.h"
#include "platform/Random.h"
#include "headless/HeadlessPlatform.h"
#include "desktop/RememberedSetup.h"
#include "desktop/SdlPlatform.h"
#include "recording/GameDigest.h"
#include "recording/RecordingFiles.h"
#include "recording/Replayer.h"
#include "settings/Settings.h"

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

// The command line holds for this run only: over the settings, never into them.
tarven::DesktopSetup withOptions(tarven::DesktopSetup setup, const tarven::Options& options) {
    if (options.fullscreen) setup.fullscreen = *options.fullscreen;
    if (options.windowSize) setup.windowSize = options.windowSize;
    if (options.volume) setup.volume = *options.volume;
    if (options.mute) setup.mute = true;
    return setup;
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

// The game on `machine`, recorded unless no recording can be written.
[[noreturn]] void playRecorded(tarven::Platform& machine, std::uint64_t seed, const tarven::Options& options,
                               tarven::ProgramObserver& observer) {
    const std::unique_ptr<tarven::RecordingFile> file = recordingFor(options);
    if (!file) tarven::runProgram(machine, observer);
    tarven::Recorder recorder(machine, seed, *file);
    tarven::runProgram(recorder, observer);
}

// Replays without a window, as fast as the machine goes; the last line is the digest
// of the final state and screen, for comparing two replays.
int replayHeadless(const tarven::Recording& recording) {
    tarven::HeadlessMachine machine;
    machine.recordTones(false);
    tarven::FinalGameState final;
    tarven::ProgramObserver observer;
    observer.add(final);
    tarven::RecordingPolls polls(recording);
    tarven::Replayer replayer(machine, recording.seed, polls, false);
    tarven::runHeadless(replayer, observer);
    if (replayer.end() == tarven::Replayer::End::RecordingUsedUp && recording.finished) {
        std::printf("replay: the game asked for more polls than were recorded\n");
    } else if (replayer.end() == tarven::Replayer::End::RecordingUsedUp) {
        std::printf("replay: the recording stops before the game ended\n");
    }
    const std::optional<tarven::GameState> state = final.state();
    std::printf("replay: %llu polls, digest %s\n", static_cast<unsigned long long>(replayer.polls()),
                tarven::digestText(tarven::gameDigest(state.value_or(tarven::GameState{}), machine.screen())).c_str());
    return 0;
}

// Who the computer plays: the command line's choice, else the settings'. A choice on the
// command line is remembered, in a settings file that exists already.
tarven::ComputerChoice computerChoice(tarven::Settings& settings, const tarven::Options& options,
                                      const std::optional<std::filesystem::path>& file) {
    tarven::ComputerChoice choice = settings.computer;
    if (options.computer) choice.sides = *options.computer;
    if (options.strength) choice.strength = *options.strength;
    std::error_code absent;
    if (choice != settings.computer && file && std::filesystem::exists(*file, absent)) {
        settings.computer = choice;
        if (const std::optional<std::string> error = tarven::saveSettings(*file, settings)) {
            std::fprintf(stderr, "tarven: %s\n", error->c_str());
        }
    }
    return choice;
}

// A local game, the computer playing the sides it was given.
[[noreturn]] void playLocal(tarven::Platform& machine, std::uint64_t seed, const tarven::Options& options,
                            const tarven::ComputerChoice& choice) {
    std::vector<tarven::ComputerSeat> seats;
    for (tarven::Side side : tarven::sidesOf(choice.sides)) seats.push_back({side, choice.strength});
    tarven::ProgramObserver observer;
    if (seats.empty()) playRecorded(machine, seed, options, observer);
    tarven::ComputerPlatform computer(machine, seats, seed);
    observer.add(computer);
    playRecorded(computer, seed, options, observer);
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
        tarven::RecordingOrError read = tarven::readRecordingFile(*options.replay);
        if (!read.recording) {
            std::fprintf(stderr, "tarven: %s\n", read.error.c_str());
            return tarven::kUsageErrorStatus;
        }
        replay = std::move(read.recording);
        if (replay->programVersion != tarven::thisProgramVersion()) {
            std::fprintf(stderr, "tarven: %s was recorded by tarven %s, this is %s: it may not replay as it was played\n",
                         options.replay->c_str(), replay->programVersion.c_str(),
                         std::string(tarven::thisProgramVersion()).c_str());
        }
        if (options.headless) return replayHeadless(*replay);
    }

    const std::optional<std::filesystem::path> file = tarven::settingsFilePath(tarven::Environment(tarven::processEnvironment));
    tarven::LoadedSettings loaded = file ? tarven::loadSettings(*file) : tarven::LoadedSettings{};
    for (const std::string& warning : loaded.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    if (file) rebindKeys(loaded.settings, *file);

    // Drawn as the game always drew it, or the host's; the recording writes it down.
    std::uint64_t seed = tarven::secondsSinceMidnight();
    // The network comes before the window, so that a port in use or a host that does not
    // answer is one line without a window.
    std::unique_ptr<tarven::net::HostSession> hostSession;
    std::unique_ptr<tarven::net::GuestSession> guestSession;
    std::string networkError;
    if (options.hostPort) {
        hostSession = tarven::net::HostSession::listen(static_cast<std::uint16_t>(*options.hostPort), seed, networkError);
    } else if (options.join) {
        const std::optional<tarven::net::Address> address = tarven::net::parseAddress(*options.join);
        if (!address) {
            std::fprintf(stderr, "tarven: --join: '%s' is not a host or host:port\n", options.join->c_str());
            return tarven::kUsageErrorStatus;
        }
        guestSession = tarven::net::GuestSession::join(address->host, address->port, 10.0, networkError);
        if (guestSession) seed = guestSession->seed();
    }
    if (!networkError.empty()) {
        std::fprintf(stderr, "tarven: %s\n", networkError.c_str());
        return 1;
    }

    const tarven::ComputerChoice computer = computerChoice(loaded.settings, options, file);
    tarven::RememberedSetup remembered(file, loaded.settings);
    try {
        tarven::DesktopSetup setup = withOptions(tarven::setupFrom(loaded.settings), options);
        // The guest plays Green: its first pad is Green's, as the host's is Yellow's.
        if (options.join) setup.swapPads = true;
        tarven::SdlPlatform platform(setup, &remembered);
        if (replay) {
            tarven::RecordingPolls polls(*replay);
            tarven::Replayer replayer(platform, replay->seed, polls, true);
            tarven::runProgram(replayer);
        }
        const auto status = [&platform](const std::string& text) { platform.showStatus(text); };
        if (hostSession) {
            tarven::net::HostPlatform host(platform, *hostSession, seed, status);
            tarven::ProgramObserver observer;
            observer.add(host);
            playRecorded(host, seed, options, observer);
        }
        if (guestSession) {
            tarven::net::GuestPlatform guest(platform, *guestSession, status);
            tarven::ProgramObserver observer;
            observer.add(guest);
            playRecorded(guest, seed, options, observer);
        }
        playLocal(platform, seed, options, computer);
    } catch (const tarven::ProgramExit& exit) {
        std::fflush(stdout);
        return exit.status;
    }
}
