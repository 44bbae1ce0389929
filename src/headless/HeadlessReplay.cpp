#include "headless/HeadlessReplay.h"

#include "headless/HeadlessMachine.h"
#include "session/GameSession.h"
#include "recording/GameDigest.h"
#include "recording/RecordingFiles.h"

namespace tarven {

std::optional<Recording> readReplay(const std::string& path, const LogLine& log) {
    RecordingOrError read = readRecordingFile(path);
    if (!read.recording) {
        if (log) log(read.error);
        return std::nullopt;
    }
    if (read.recording->programVersion != thisProgramVersion() && log) {
        log(path + " was recorded by tarven " + read.recording->programVersion + ", this is " +
            std::string(thisProgramVersion()) + ": it may not replay as it was played");
    }
    return std::move(read.recording);
}

std::string replayHeadless(const Recording& recording) {
    HeadlessMachine machine;
    machine.recordTones(false);
    FinalGameState final;
    ProgramObserver observer;
    observer.add(final);
    RecordingPolls polls(recording);
    SessionAsked game = SessionAsked::replay(polls, recording.seed);
    const GameEnd end = playSession(machine, game, observer);
    std::string said;
    if (end.replay == Replayer::End::RecordingUsedUp && recording.finished) {
        said += "replay: the game asked for more polls than were recorded\n";
    } else if (end.replay == Replayer::End::RecordingUsedUp) {
        said += "replay: the recording stops before the game ended\n";
    }
    const std::optional<GameState> state = final.state();
    return said + "replay: " + std::to_string(end.polls) + " polls, digest " +
           digestText(gameDigest(state.value_or(GameState{}), machine.screen())) + "\n";
}

}  // namespace tarven
