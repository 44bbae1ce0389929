// Replays key-stream inputs (files or directories of them) through the same checked run as
// the fuzzer, without libFuzzer: the seed corpus and every kept crash input stay tests.
//   tarven_fuzz_replay PATH...            runs every input; fails at a broken invariant
//   tarven_fuzz_replay --check-seeds [D]  plays the seed games and checks how each ends
//                                         (and that directory D holds them as they are)
//   tarven_fuzz_replay --write-seeds D    writes the seed games into directory D
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Invariants.h"
#include "KeyRun.h"
#include "SeedGames.h"

namespace fs = std::filesystem;
using namespace tarven;
using namespace tarven::fuzz;

namespace {

const char* endName(RunEnd end) { return end == RunEnd::EndProgram ? "endProgram" : "input used up"; }

// A file that can't be opened reads as empty, so a missing corpus file shows up in checkSeeds() as
// differing from a seed that has bytes.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Catches a broken invariant here, per file, so that one bad input is reported and the remaining
// ones still run.
bool replayFile(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    try {
        const KeyRunResult result = runKeyStream(bytes.data(), bytes.size());
        std::printf("%s: %zu bytes, %s, %llu polls, %llu shots%s\n", path.filename().c_str(), bytes.size(),
                    endName(result.end), static_cast<unsigned long long>(result.polls),
                    static_cast<unsigned long long>(result.shots), result.bannerShown ? ", banner" : "");
        return true;
    } catch (const InvariantBroken& broken) {
        std::printf("%s: invariant broken: %s\n", path.c_str(), broken.what.c_str());
        return false;
    }
}

// Plays every seed even after a failure and returns whether all were as meant. An empty corpus
// name skips the comparison with files and leaves only the games themselves to check.
bool checkSeeds(const std::string& corpus) {
    bool ok = true;
    for (const SeedGame& seed : seedGames()) {
        if (!corpus.empty() && readBytes(fs::path(corpus) / seed.name) != seed.bytes) {
            std::printf("%s: the corpus file differs from the seed game; rewrite it with --write-seeds\n",
                        seed.name.c_str());
            ok = false;
        }
        // Stays empty while all is well; any text in it both describes the failure and fails the
        // seed.
        std::string problem;
        try {
            const KeyRunResult result = runKeyStream(seed.bytes.data(), seed.bytes.size());
            // The end is compared first, then the banner, and the final state only if both match,
            // so just the first mismatch is reported.
            if (result.end != seed.end) {
                problem = std::string("ended by ") + endName(result.end);
            } else if (result.bannerShown != seed.banner) {
                problem = seed.banner ? "no banner" : "a banner";
            } else {
                // The seed's own check follows the same convention: it returns an empty string
                // when the final state is as meant.
                problem = seed.expect(result.finalState);
            }
            std::printf("%s: %s, %llu shots: %s\n", seed.name.c_str(), endName(result.end),
                        static_cast<unsigned long long>(result.shots), problem.empty() ? "as meant" : problem.c_str());
        } catch (const InvariantBroken& broken) {
            problem = "invariant broken: " + broken.what;
            std::printf("%s: %s\n", seed.name.c_str(), problem.c_str());
        }
        ok = ok && problem.empty();
    }
    return ok;
}

bool writeSeeds(const fs::path& directory) {
    fs::create_directories(directory);
    for (const SeedGame& seed : seedGames()) {
        std::ofstream out(directory / seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        // A file that could not be opened or written leaves the stream in a failed state, and the
        // remaining seeds are then not attempted.
        if (!out) return false;
    }
    return true;
}

}  // namespace

// Exits with 0 when everything held, 1 when an input, a seed or a write failed, and 2 when called
// without arguments.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.size() <= 2 && args[0] == "--check-seeds") {
        return checkSeeds(args.size() == 2 ? args[1] : "") ? 0 : 1;
    }
    if (args.size() == 2 && args[0] == "--write-seeds") return writeSeeds(args[1]) ? 0 : 1;
    if (args.empty()) {
        std::fprintf(stderr, "usage: tarven_fuzz_replay PATH... | --check-seeds [DIR] | --write-seeds DIR\n");
        return 2;
    }
    bool ok = true;
    int inputs = 0;
    for (const std::string& arg : args) {
        std::vector<fs::path> files;
        if (fs::is_directory(arg)) {
            for (const auto& entry : fs::directory_iterator(arg)) {
                const bool hidden = entry.path().filename().string()[0] == '.';
                // Only regular files directly in the directory count; subdirectories are not
                // entered.
                if (entry.is_regular_file() && !hidden) files.push_back(entry.path());
            }
            // A directory is listed in no particular order, so sorting keeps the output the same
            // from run to run.
            std::sort(files.begin(), files.end());
        } else if (fs::is_regular_file(arg)) {
            files.emplace_back(arg);
        } else {
            std::printf("%s: no such input\n", arg.c_str());
            // An unknown path fails the whole run but does not stop it: the other arguments are
            // still replayed.
            ok = false;
        }
        for (const fs::path& file : files) {
            // replayFile() must stand on the left: with `ok` first, && would skip every replay
            // after the first failure.
            ok = replayFile(file) && ok;
            ++inputs;
        }
    }
    // Inputs that broke an invariant are counted too, paths that were not found are not. An empty
    // directory adds nothing and is no failure.
    std::printf("%d inputs replayed\n", inputs);
    return ok ? 0 : 1;
}
