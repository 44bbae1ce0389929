/*
 * Reads a recorded game and plays it again without a window, to sum up its end in a digest. The
 * full replayToEnd does the work on a machine and observer the caller may have prepared; the short
 * one supplies fresh ones, and replayHeadless puts its result into words.
 */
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
    // Another version is only worth a warning, so the recording is still returned; without a log
    // the difference passes silently.
    if (read.recording->programVersion != thisProgramVersion() && log) {
        log(path + " was recorded by tarven " + read.recording->programVersion + ", this is " +
            std::string(thisProgramVersion()) + ": it may not replay as it was played");
    }
    return std::move(read.recording);
}

ReplayedEnd replayToEnd(HeadlessMachine& machine, const Recording& recording, ProgramObserver& observer) {
    machine.recordTones(false);
    FinalGameState final;
    // Declared after final, so it is destroyed first and the listener outlives its registration.
    const ProgramObserver::Listening finalListens(observer, final);
    RecordingPolls polls(recording);
    ReplayedEnd replayed;
    replayed.end = playSession(machine, SessionAsked::replay(polls, recording.seed), observer);
    // The digest is taken after the session returns, when the machine still holds its last screen;
    // a game that never gave a state counts as a default GameState.
    replayed.digest = gameDigest(final.state().value_or(GameState{}), machine.screen());
    return replayed;
}

ReplayedEnd replayToEnd(const Recording& recording) {
    HeadlessMachine machine;
    ProgramObserver observer;
    return replayToEnd(machine, recording, observer);
}

std::string replayHeadless(const Recording& recording) {
    const ReplayedEnd replayed = replayToEnd(recording);
    std::string said;
    // The finished mark tells two cases apart: with it, the replay went on beyond the recorded
    // end; without it, the recording itself was cut off early.
    if (replayed.end.replay == Replayer::End::RecordingUsedUp && recording.finished) {
        said += "replay: the game asked for more polls than were recorded\n";
    } else if (replayed.end.replay == Replayer::End::RecordingUsedUp) {
        said += "replay: the recording stops before the game ended\n";
    }
    return said + "replay: " + std::to_string(replayed.end.polls) + " polls, digest " + digestText(replayed.digest) +
           "\n";
}

}  // namespace tarven
