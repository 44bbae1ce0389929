#pragma once
#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarven::relay::test {

// A real tarven-relay, started for a test at a free port of `bind` (every address if
// empty) with the options given, and stopped with it.
class RelayProcess {
public:
    explicit RelayProcess(const std::vector<std::string>& options = {}, const std::string& bind = "127.0.0.1");
    ~RelayProcess();
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    // 0 when it did not say where it listens.
    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Where it said it listens: "127.0.0.1:40411".
    const std::string& address() const { return address_; }
    void signal(int number);
    // Its exit status once it ended; -1 if it did not within `seconds`.
    int wait(double seconds);
    // SIGTERM, then its exit status.
    int terminate(double seconds = 10) {
        signal(SIGTERM);
        return wait(seconds);
    }
    bool running();
    // What it wrote on standard error so far.
    std::string log() const;
    // The next line of its standard output within `seconds`; empty if none.
    std::string outputLine(double seconds);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    std::string logPath_;
    std::string address_;
    std::uint16_t port_ = 0;
    int status_ = -1;
};

// The relay run to its end with `arguments`, as one that refuses its command line is.
struct RelayRun {
    int status = -1;  // -1: it did not end within the seconds given
    std::string output;
    std::string errors;
};
RelayRun runRelay(const std::vector<std::string>& arguments, double seconds = 10);

}  // namespace tarven::relay::test
