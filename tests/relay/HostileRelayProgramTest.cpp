// A hostile relay of the test's own, in Beast, that the real desktop program joins: what
// it says reaches the terminal only as printable text, and a seat that cannot be ends the
// program with one line.
#ifdef TARVEN_DESKTOP_PROGRAM
#include <utility>  // before Asio: Boost 1.74 uses std::exchange without it

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "stream/RoomMessages.h"

namespace tarven::relay::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Takes connections one by one on a thread of its own: to each, after its first message,
// the messages of `script` and then a close with `reason`.
class FakeRelay {
public:
    // The acceptor is bound and listening before the thread starts, so port() is valid and
    // connections queue as soon as the constructor returns.
    FakeRelay(std::vector<std::string> script, std::string reason)
        : script_(std::move(script)), reason_(std::move(reason)) {
        acceptor_.open(tcp::v4());
        acceptor_.set_option(asio::socket_base::reuse_address(true));
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeRelay() {
        // Set before the wake-up connection: serve() looks at stop_ right after its accept
        // returns, and would otherwise treat the wake-up as a client.
        stop_ = true;
        // A connection of its own wakes the accept, which a close from here does not.
        asio::io_context io;
        tcp::socket wake(io);
        beast::error_code ignored;
        wake.connect({asio::ip::make_address("127.0.0.1"), port_}, ignored);
        // The thread uses the members, so it has to end before they are destroyed.
        thread_.join();
    }
    std::uint16_t port() const { return port_; }

private:
    void serve() {
        while (!stop_) {
            beast::error_code error;
            tcp::socket socket(io_);
            acceptor_.accept(socket, error);
            if (error || stop_) return;
            websocket::stream<tcp::socket> ws(std::move(socket));
            ws.accept(error);
            if (error) continue;
            ws.binary(true);
            beast::flat_buffer first;
            // The script waits for the client's first message, whatever it holds; its content is
            // never looked at.
            ws.read(first, error);
            for (const std::string& message : script_) {
                // One error code runs through read, writes and close: after the first failure the
                // remaining messages and the close are skipped, and the loop goes back to accept.
                if (!error) ws.write(asio::buffer(message), error);
            }
            if (!error) ws.close(websocket::close_reason(websocket::close_code::policy_error, reason_), error);
        }
    }

    std::vector<std::string> script_;
    std::string reason_;
    asio::io_context io_;
    // Built from io_, so it has to stay declared after it.
    tcp::acceptor acceptor_{io_};
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct ProgramRun {
    // Stays -1 when there was no pipe or the program was killed for time, so neither can pass for
    // an exit status.
    int status = -1;
    std::string output;
};

// The desktop program with `arguments` and a home of its own, no display, its output and
// errors together; killed after `seconds`.
ProgramRun desktop(const std::vector<std::string>& arguments, const std::filesystem::path& home, double seconds) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // Both streams go into one pipe, so the test sees errors and output in the order they were
        // written.
        dup2(ends[1], STDOUT_FILENO);
        dup2(ends[1], STDERR_FILENO);
        close(ends[0]);
        close(ends[1]);
        // Home and XDG folders all lie under the test's folder, so the run neither reads nor
        // changes the settings of whoever runs the tests.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<std::string> words = {TARVEN_DESKTOP_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // execv wants pointers to writable characters. They point into `words`, which must not
        // change from here on.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held a write end of its own, read() would never report the end of the
    // output.
    close(ends[1]);
    ProgramRun run;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char bytes[4096];
    while (std::chrono::steady_clock::now() < until) {
        const ssize_t got = read(ends[0], bytes, sizeof bytes);
        if (got <= 0) break;
        run.output.append(bytes, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    // The end of the output is not yet the end of the process, so its exit is polled against the
    // same deadline.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A death by signal is reported as a shell does: signal 11 gives 139, which a test expecting 1
    // cannot mistake for an orderly exit.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

bool printable(const std::string& text) {
    for (const char c : text) {
        // Newline is the only control character let through; tab, carriage return, escape and
        // delete fail. Where char is signed, bytes from 0x80 up are negative and fail the first
        // comparison, elsewhere they fail the second.
        if ((c < 0x20 && c != '\n') || c > 0x7e) return false;
    }
    return true;
}

// The encoded bytes of a room message, ready to be a line of a FakeRelay script.
std::string wire(online::RoomMessage message) { return online::encode(online::WireMessage(std::move(message))); }

TEST(HostileRelayProgram, TheDesktopPrintsNothingRawOfWhatAHostileRelaySays) {
    struct Case {
        const char* what;
        std::vector<std::string> script;
        std::string reason;
        const char* says;
    };
    // `says` must turn up in the output, so a program that prints nothing at all fails too. In the
    // second case "?]0;owned" shows the escape byte replaced by a question mark while the
    // printable rest stays.
    const std::vector<Case> cases = {
        {"a code that clears the screen", {wire(online::Seated{online::Role::Watcher, "\x1b[2J", "", 1, 0, 0})}, "",
         "left the room"},
        {"a close reason that sets the title and the clipboard", {}, "\x1b]0;owned\x07\x1b]52;c;b3duZWQ=\x07",
         "?]0;owned"},
        {"a billion billion polls kept", {wire(online::Seated{online::Role::Watcher, "K7M3PQX", "", 1, 0, 999'999'999'999'999ull})},
         "", "left the room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tarven::test::TempFolder home;
        FakeRelay relay(c.script, c.reason);
        // A fresh home and relay for each case. The code given to --watch need not match the one
        // in the script, as the relay seats whoever speaks.
        const ProgramRun run = desktop({"--watch", "K7M3PQX", "--server", "ws://127.0.0.1:" + std::to_string(relay.port())},
                                home.path(), 30);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(printable(run.output)) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace tarven::relay::test
#endif
