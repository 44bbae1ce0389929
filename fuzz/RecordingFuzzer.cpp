// libFuzzer target: the input is a recording file, read as it would arrive from a peer, in
// pieces of a size that the input's length chooses (so that recordings are seeds as they are). Whatever the reader takes is replayed on the
// checked headless machine, so that recorded keys are held to every invariant too.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Invariants.h"
#include "session/GameSession.h"

namespace {
// A replay of more polls than this is no short game; the reader's limits are what count.
constexpr std::uint64_t kLongestReplay = 20'000;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t piece = 1 + size % 97;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tarven::RecordingReader reader;
    while (!text.empty() && reader.feed(text.substr(0, piece))) text.remove_prefix(std::min(piece, text.size()));
    if (!reader.close() && !reader.headerRead()) return 0;
    const tarven::Recording& recording = reader.recording();
    if (recording.polls() > kLongestReplay) return 0;
    try {
        tarven::fuzz::CheckedPlatform platform(1);
        platform.machine().recordTones(false);
        tarven::RecordingPolls polls(recording);
        const tarven::SessionAsked asked = tarven::SessionAsked::replay(polls, recording.seed);
        tarven::ProgramObserver observer;
        observer.add(platform);
        tarven::GameSession session(platform, asked, observer);
        tarven::runHeadless(session, observer);
    } catch (const tarven::fuzz::InvariantBroken& broken) {
        std::fprintf(stderr, "invariant broken: %s\n", broken.what.c_str());
        std::abort();
    }
    return 0;
}
