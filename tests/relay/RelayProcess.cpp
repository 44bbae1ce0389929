/*
 * Runs the relay program as a child process for the tests, either kept alive behind a RelayProcess
 * or run once to its end by runRelay. The RelayProcess constructor forks, sends the child's
 * standard error to a temporary file and its standard output into a pipe, then blocks until the
 * first output line gives the port. pid_ names the child only until it is reaped: running() and
 * wait() both set it to -1 when waitpid collects it, so that no later signal reaches a reused
 * process id. The destructor kills a child that still runs and removes the log.
 */
#include "RelayProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#ifndef TARVEN_RELAY_PROGRAM
#error "TARVEN_RELAY_PROGRAM names the relay the tests start"
#endif

namespace tarven::relay::test {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

RelayProcess::RelayProcess(const std::vector<std::string>& options, const std::string& bind) {
    char logName[] = "/tmp/tarven-relay-log-XXXXXX";
    const int log = mkstemp(logName);
    logPath_ = logName;
    int pipeEnds[2];
    if (log < 0 || pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe or log file for the relay";
        return;
    }
    // Port 0 asks the system for a free port. The caller's options come last, so a "--port" among
    // them follows this one on the command line.
    std::vector<std::string> words = {TARVEN_RELAY_PROGRAM, "--port", "0"};
    if (!bind.empty()) words.insert(words.end(), {"--bind", bind});
    words.insert(words.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        close(log);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output the
        // child copied from the test program.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or read() would never report end of file
    // after the child dies.
    close(pipeEnds[1]);
    close(log);
    output_ = pipeEnds[0];
    const std::string line = outputLine(10);
    const std::string said = "listening on ";
    const std::size_t colon = line.rfind(':');
    // rfind(said, 0) == 0 means "starts with". The last colon is taken because an IPv6 address has
    // colons of its own: "listening on [::1]:40411" gives address_ "[::1]:40411" and port_ 40411.
    if (line.rfind(said, 0) == 0 && colon != std::string::npos) {
        address_ = line.substr(said.size());
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    } else {
        ADD_FAILURE() << "the relay did not say where it listens: '" << line << "'; its log: " << this->log();
    }
}

RelayProcess::~RelayProcess() {
    if (pid_ > 0 && running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
    if (!logPath_.empty()) unlink(logPath_.c_str());
}

std::string RelayProcess::outputLine(double seconds) {
    const auto start = Clock::now();
    while (true) {
        // One read may bring several lines or half of one, so what follows the newline stays in
        // pending_ for the next call.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const double left = seconds - secondsSince(start);
        if (left <= 0 || output_ < 0) return {};
        pollfd wait{output_, POLLIN, 0};
        // The added millisecond rounds up: with 0.0004 seconds left the cast gives 0, and poll
        // would return at once and spin.
        if (poll(&wait, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char bytes[4096];
        const ssize_t got = read(output_, bytes, sizeof bytes);
        if (got <= 0) return {};
        pending_.append(bytes, static_cast<std::size_t>(got));
    }
}

bool RelayProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
        pid_ = -1;
        // A death by signal is told as shells tell it: SIGKILL, 9, becomes 137. It is kept for a
        // later wait(), which finds pid_ at -1.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return ended == 0;
}

void RelayProcess::signal(int number) {
    if (pid_ > 0) kill(pid_, number);
}

int RelayProcess::wait(double seconds) {
    if (pid_ <= 0) return status_;
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

RelayRun runRelay(const std::vector<std::string>& arguments, double seconds) {
    RelayRun run;
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return run;
    std::vector<std::string> words = {TARVEN_RELAY_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (const int end : {out[0], out[1], err[0], err[1]}) close(end);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    const auto start = Clock::now();
    pollfd ends[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&run.output, &run.errors};
    int open = 2;
    // Both pipes are drained in one loop, because a child blocked on a full error pipe would never
    // finish its output.
    while (open > 0 && secondsSince(start) < seconds) {
        if (poll(ends, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) continue;
            char bytes[4096];
            const ssize_t got = read(ends[i].fd, bytes, sizeof bytes);
            if (got > 0) {
                into[i]->append(bytes, static_cast<std::size_t>(got));
            } else {
                close(ends[i].fd);
                // poll() ignores a negative descriptor, so the finished pipe stays in the array
                // without waking the loop.
                ends[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& end : ends) {
        if (end.fd >= 0) close(end.fd);
    }
    while (secondsSince(start) < seconds) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Out of time: the child is killed and reaped, and run.status stays -1 beside whatever output
    // was gathered.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return run;
}

std::string RelayProcess::log() const {
    std::ifstream in(logPath_);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tarven::relay::test
