/*
 * Gives a test its own folder under the system's temporary directory: built in the constructor,
 * deleted in the destructor, and not copyable, so one object owns each path.
 */
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tarven::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder() {
        static int count = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("tarven-settings-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
        // Process ids get reused, so a folder of this name may remain from an earlier run.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // With an error code, a failed removal throws no filesystem_error from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tarven::testing
