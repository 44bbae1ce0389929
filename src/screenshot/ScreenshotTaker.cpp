/*
 * Keeps the slow work of a screenshot off the calling thread. take copies the screen into
 * waiting_, the worker started by the constructor removes one shot at a time and saves it, and
 * poll picks up the outcomes from results_. One mutex guards both queues and the stopping flag,
 * and it is not held while a picture is written.
 */
#include "screenshot/ScreenshotTaker.h"

#include <ctime>
#include <exception>
#include <string>
#include <utility>

namespace tarven {

namespace {

std::tm localTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // Falls back to UTC if the local time cannot be worked out, so the name still has a time.
    if (localtime_r(&seconds, &local) == nullptr) gmtime_r(&seconds, &local);
    return local;
}

}  // namespace

ScreenshotTaker::ScreenshotTaker() : ScreenshotTaker(screenshotFolder(processEnvironment).value_or(std::filesystem::path{})) {}

ScreenshotTaker::ScreenshotTaker(std::filesystem::path folder)
    : folder_(std::move(folder)), worker_([this] { work(); }) {}

ScreenshotTaker::~ScreenshotTaker() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

bool ScreenshotTaker::take(const Screen& screen, std::chrono::system_clock::time_point when) {
    auto shot = std::make_unique<Shot>(screen, when);
    {
        std::lock_guard lock(mutex_);
        if (waiting_.size() >= kMostWaiting) {
            results_.push_back({{}, "screenshot not taken: " + std::to_string(kMostWaiting) +
                                        " are still waiting to be written to " + folder_.string()});
            return false;
        }
        waiting_.push_back(std::move(shot));
    }
    wake_.notify_one();
    return true;
}

std::optional<ScreenshotResult> ScreenshotTaker::poll() {
    std::lock_guard lock(mutex_);
    if (results_.empty()) return std::nullopt;
    ScreenshotResult result = std::move(results_.front());
    results_.pop_front();
    return result;
}

void ScreenshotTaker::work() {
    for (;;) {
        std::unique_ptr<Shot> shot;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            // Stopping still writes what was accepted.
            if (waiting_.empty()) return;
            shot = std::move(waiting_.front());
            waiting_.pop_front();
        }
        ScreenshotResult result;
        // An exception leaving a thread's function would end the program, so it becomes a result
        // instead.
        try {
            result = saveScreenshot(shot->screen, folder_, localTime(shot->when));
        } catch (const std::exception& failure) {
            result = {{}, "cannot save a screenshot in " + folder_.string() + ": " + failure.what()};
        }
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(result));
    }
}

}  // namespace tarven
