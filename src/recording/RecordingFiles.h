#pragma once
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UserFolders.h"
#include "recording/Recorder.h"

namespace tarven {

// A recording file, written block by block and handed to the system at once, so that a
// program that is killed leaves every block it wrote. A write that fails is told once on
// stderr, and the game goes on unrecorded.
class RecordingFile : public RecordingSink {
public:
    enum class Open { Replace, OnlyNew };
    // Fails (open() false, error() says why) when the file cannot be made, or, with
    // OnlyNew, when it exists.
    RecordingFile(const std::filesystem::path& path, Open how);
    ~RecordingFile() override;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    bool open() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }
    int errorNumber() const { return errorNumber_; }
    const std::filesystem::path& path() const { return path_; }
    void write(std::string_view block) override;

private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::string error_;
    int errorNumber_ = 0;
};

// Reads a whole file; on a fault, one line that names the file and says what is wrong.
struct RecordingOrError {
    std::optional<Recording> recording;
    std::string error;
};
RecordingOrError readRecordingFile(const std::string& path);

// How many of the last games the program keeps.
constexpr int kKeptGames = 10;

// $XDG_DATA_HOME/tarven/recordings, else ~/.local/share/tarven/recordings.
std::optional<std::filesystem::path> keptGamesFolder(const Environment& environment);

// The name of a kept game begun at `when` (local time): 2026-12-24_18-05-59.tarven, with
// "-2", "-3" ... after the time when games begin within one second.
std::string keptGameName(const std::tm& when, int sameSecond = 1);
bool isKeptGameName(std::string_view name);

// Makes the folder and a new file in it for a game begun now, then removes the oldest
// kept games beyond kKeptGames (the new one counted). Fails with the reason in error().
std::unique_ptr<RecordingFile> startKeptGame(const std::filesystem::path& folder, std::string& error);

// Removes the oldest kept games (by name, which is by time) beyond `keep`; other files in
// the folder are left alone.
void pruneKeptGames(const std::filesystem::path& folder, int keep);

}  // namespace tarven
