#include <cstdio>
#include <variant>

#include "computer/ComputerPlatform.h"
#include "core/Program.h"
#include "input/Bindings.h"
#include "network/NetPlatforms.h"
#include "options/CommandLine.h"
#include "platform/Random.h"
#include "headless/HeadlessMachine.h"
#include "settings/RememberedSetup.h"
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
[[noreturn]] void playRecorded(tarven::Platform& machine, std::uint64_t seed, const tarven::Options& options) {
    const std::unique_ptr<tarven::RecordingFile> file = recordingFor(options);
    if (!file) tarven::runProgram(machine);
    tarven::Recorder recorder(machine, seed, *file);
    tarven::runProgram(recorder);
}

// Replays without a window, as fast as the machine goes; the last line is the digest
// of the final state and screen, for comparing two replays.
int replayHeadless(const tarven::Recording& recording) {
    tarven::HeadlessMachine machine;
    machine.recordTones(false);
    const tarven::FinalGameState final;
    tarven::RecordingPolls polls(recording);
    tarven::Replayer replayer(machine, recording.seed, polls, false);
    tarven::runHeadless(replayer);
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

// A local game, the computer playing the sides it was given.
[[noreturn]] void playLocal(tarven::Platform& machine, std::uint64_t seed, const tarven::Options& options,
                            const tarven::ComputerChoice& choice) {
    std::vector<tarven::ComputerSeat> seats;
    for (tarven::Side side : tarven::sidesOf(choice.sides)) seats.push_back({side, choice.strength});
    if (seats.empty()) playRecorded(machine, seed, options);
    tarven::ComputerPlatform computer(machine, seats, seed);
    playRecorded(computer, seed, options);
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

    const auto [computer, computerError] = tarven::rememberComputerChoice(loaded.settings, options.overrides, file);
    if (computerError) std::fprintf(stderr, "%s\n", computerError->c_str());
    tarven::RememberedSetup remembered(file, loaded.settings);
    try {
        tarven::DesktopSetup setup = tarven::withOverrides(loaded.settings.desktop, options.overrides);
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
            playRecorded(host, seed, options);
        }
        if (guestSession) {
            tarven::net::GuestPlatform guest(platform, *guestSession, status);
            playRecorded(guest, seed, options);
        }
        playLocal(platform, seed, options, computer);
    } catch (const tarven::ProgramExit& exit) {
        std::fflush(stdout);
        return exit.status;
    }
}
