#pragma once
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LogLine.h"
#include "platform/UserFolders.h"
#include "recording/Recorder.h"

namespace tarven {

// A recording file, written block by block and handed to the system at once, so that a
// program that is killed leaves every block it wrote. A write that fails is told once to
// `log`, and the game goes on unrecorded.
class RecordingFile : public RecordingSink {
public:
    enum class Open { Replace, OnlyNew };
    // Fails (open() false, error() says why) when the file cannot be made, or, with
    // OnlyNew, when it exists.
    RecordingFile(const std::filesystem::path& path, Open how, LogLine log = {});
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
    LogLine log_;
};

// The recording of one game as the program keeps it: its file is made only when the first
// block comes, which the recorder writes once the game has read its first poll. So a game
// that never began (a window that could not open) leaves no file behind, empty or not, and
// pushes no kept game out. A file that cannot be made is told once to `log`, and the game
// goes on unrecorded.
class GameRecording : public RecordingSink {
public:
    // Makes the file with the first block in it; none when it cannot, and `error` says why.
    using Make = std::function<std::unique_ptr<RecordingFile>(std::string_view firstBlock, std::string& error)>;
    GameRecording(Make make, LogLine log) : make_(std::move(make)), log_(std::move(log)) {}

    void write(std::string_view block) override;
    // The file being written; empty until it is made.
    std::filesystem::path path() const { return file_ ? file_->path() : std::filesystem::path(); }

private:
    Make make_;
    LogLine log_;
    std::unique_ptr<RecordingFile> file_;
    bool tried_ = false;
};

// A game recorded into `path`, which is replaced once the game has begun. What goes wrong
// with the file is told to `log`.
std::unique_ptr<GameRecording> recordInto(const std::filesystem::path& path, LogLine log);
// A game kept in `folder` among the last games (startKeptGame, once it has begun).
std::unique_ptr<GameRecording> keepGameIn(const std::filesystem::path& folder, LogLine log);

// Reads a whole file; on a fault, one line that names the file and says what is wrong.
struct RecordingOrError {
    std::optional<Recording> recording;
    std::string error;
};
RecordingOrError readRecordingFile(const std::string& path);

// The recording's text in one block (one sum rather than one a second): for a link, which
// is read whole.
std::string recordingInOneBlock(const Recording& recording);

// How many of the last games the program keeps.
constexpr int kKeptGames = 10;

// $XDG_DATA_HOME/tarven/recordings, else ~/.local/share/tarven/recordings.
std::optional<std::filesystem::path> keptGamesFolder(const Environment& environment);

// The name of a kept game begun at `when` (local time): 2026-12-24_18-05-59.tarven, with
// "-2", "-3" ... after the time when games begin within one second.
std::string keptGameName(const std::tm& when, int sameSecond = 1);
bool isKeptGameName(std::string_view name);

// Makes the folder and a new file in it for a game begun now, with `firstBlock` in it,
// then removes the oldest kept games beyond kKeptGames (the new one counted, once it holds
// a poll). Fails with the reason in error().
std::unique_ptr<RecordingFile> startKeptGame(const std::filesystem::path& folder, std::string& error,
                                             std::string_view firstBlock = {}, LogLine log = {});

// Whether a recording file holds no poll: it is empty, or holds the seed alone (as an older
// program left a game that never began). Such a file is no kept game.
bool holdsNoPoll(const std::filesystem::path& file);

// Removes the oldest kept games (by name, which is by time) beyond `keep`; other files in
// the folder are left alone. A file of a kept game's name that holds no poll does not
// count, and goes once it is a minute old (a game begun a moment ago elsewhere may be
// writing its first block).
void pruneKeptGames(const std::filesystem::path& folder, int keep);

}  // namespace tarven
