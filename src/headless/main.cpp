#include <cstdio>
#include <cstring>
#include <string>

#include "headless/HeadlessReplay.h"

// tarven-headless FILE: replays a recorded game without a window, as fast as the machine
// goes, and prints its digest; the same as `tarven --play FILE --headless`, for machines
// that have no SDL.
int main(int argc, char** argv) {
    if (argc != 2 || std::strncmp(argv[1], "-", 1) == 0) {
        std::fputs("usage: tarven-headless FILE   (replays the recorded game in FILE and prints its digest)\n",
                   argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    const auto say = [](const std::string& line) { std::fprintf(stderr, "tarven: %s\n", line.c_str()); };
    const std::optional<tarven::Recording> recording = tarven::readReplay(argv[1], say);
    if (!recording) return 2;
    std::fputs(tarven::replayHeadless(*recording).c_str(), stdout);
    return 0;
}
