/*
 * Makes a uniquely named folder under the system's temporary directory when constructed and
 * deletes its whole tree when destroyed, so the folder lives exactly as long as the object.
 */
#pragma once
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tarven::test {

// A fresh folder of the test's own, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string,
        // and the path is taken from that string afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarven-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
        path_ = pattern;
    }
    ~TempFolder() {
        // With an error_code, remove_all reports file errors there instead of throwing them out of
        // a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tarven::test
