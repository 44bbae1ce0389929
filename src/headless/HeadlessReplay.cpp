#include "headless/HeadlessReplay.h"

#include <cstdio>

#include "headless/HeadlessMachine.h"
#include "session/GameSession.h"
#include "recording/GameDigest.h"
#include "recording/RecordingFiles.h"

namespace tarven {

std::optional<Recording> readReplay(const std::string& path) {
    RecordingOrError read = readRecordingFile(path);
    if (!read.recording) {
        std::fprintf(stderr, "tarven: %s\n", read.error.c_str());
        return std::nullopt;
    }
    if (read.recording->programVersion != thisProgramVersion()) {
        std::fprintf(stderr, "tarven: %s was recorded by tarven %s, this is %s: it may not replay as it was played\n",
                     path.c_str(), read.recording->programVersion.c_str(), std::string(thisProgramVersion()).c_str());
    }
    return std::move(read.recording);
}

int replayHeadless(const Recording& recording) {
    HeadlessMachine machine;
    machine.recordTones(false);
    FinalGameState final;
    ProgramObserver observer;
    observer.add(final);
    RecordingPolls polls(recording);
    SessionAsked game;
    game.seed = recording.seed;
    game.replay = &polls;
    const GameEnd end = playSession(machine, game, observer);
    if (end.replay == Replayer::End::RecordingUsedUp && recording.finished) {
        std::printf("replay: the game asked for more polls than were recorded\n");
    } else if (end.replay == Replayer::End::RecordingUsedUp) {
        std::printf("replay: the recording stops before the game ended\n");
    }
    const std::optional<GameState> state = final.state();
    std::printf("replay: %llu polls, digest %s\n", static_cast<unsigned long long>(end.polls),
                digestText(gameDigest(state.value_or(GameState{}), machine.screen())).c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace tarven
