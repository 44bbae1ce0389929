#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tarven::bench {

// A relay started from `words` (its program first): its process, and its stdout to read
// line by line (none when no pipe could be made; then no process either).
struct StartedRelay {
    pid_t pid = -1;
    FILE* output = nullptr;
};

inline StartedRelay startRelay(std::vector<std::string> words) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    return {pid, fdopen(ends[0], "r")};
}

// The port in the relay's first line, "listening on ADDRESS:PORT"; 0 for any other line.
inline std::uint16_t portListenedOn(const std::string& said) {
    const std::size_t colon = said.rfind(':');
    if (said.rfind("listening on ", 0) != 0 || colon == std::string::npos) return 0;
    return static_cast<std::uint16_t>(std::stoi(said.substr(colon + 1)));
}

}  // namespace tarven::bench
