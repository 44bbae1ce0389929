#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Screen.h"
#include "screenshot/Screenshot.h"

namespace tarven {

// Takes screenshots without holding up the game: take() copies the screen and hands it
// to a worker thread, which scales, encodes and writes it; the game thread calls poll()
// once a frame to learn how each one went.
//
// Shots taken while others are still being written wait their turn, up to
// kMostWaiting of them; a shot beyond that (a held key) is refused. Every take, refused
// or not, gives exactly one result through poll, in the order taken.
//
// The destructor waits for the worker to write every shot it accepted.
class ScreenshotTaker {
public:
    static constexpr std::size_t kMostWaiting = 4;

    // Into the folder screenshotFolder gives for the process's environment.
    ScreenshotTaker();
    // Into `folder`; an empty one gives every shot an error.
    explicit ScreenshotTaker(std::filesystem::path folder);
    ~ScreenshotTaker();
    ScreenshotTaker(const ScreenshotTaker&) = delete;
    ScreenshotTaker& operator=(const ScreenshotTaker&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // Hands a copy of the screen to the worker, the file named by `when` in local time.
    // Never waits for the writing. False where the shot was refused.
    bool take(const Screen& screen, std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

    // The next result, where one is there; never waits for one.
    std::optional<ScreenshotResult> poll();

private:
    struct Shot {
        Screen screen;
        std::chrono::system_clock::time_point when;
    };
    void work();

    std::filesystem::path folder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Copied outside the lock, so that only a pointer moves under it.
    std::deque<std::unique_ptr<Shot>> waiting_;  // the one being written is no longer here
    std::deque<ScreenshotResult> results_;
    bool stopping_ = false;
    std::thread worker_;  // last: started once everything it uses is there
};

}  // namespace tarven
