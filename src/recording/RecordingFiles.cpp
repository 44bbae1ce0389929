/*
 * Moves recordings between memory and disk. On the way out, a GameRecording makes its file at the
 * first block and hands later blocks to a RecordingFile, which flushes each one; on the way in,
 * chunks are fed to a RecordingReader and its verdict is taken at the end. Kept games are ordered
 * by their names alone, so the format that keptGameName writes, the pattern that isKeptGameName
 * checks and the offsets used for sorting in pruneKeptGames must change together.
 */
#include "recording/RecordingFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace tarven {

namespace fs = std::filesystem;

namespace {
// A file past this is no recording (an hour of play is some tens of kilobytes).
constexpr std::uintmax_t kLargestFile = 64ull << 20;
// A file that holds no poll is shorter than this: the seed's block, an end and its sum.
constexpr std::uintmax_t kLongestWithoutPolls = 1024;
// A file that holds no poll may be a game begun elsewhere a moment ago, its first block
// still on the way; past this it is left over.
constexpr auto kFirstBlockWritten = std::chrono::minutes(1);
}  // namespace

// Replays the recording into a new writer, poll by poll: a run with emptyPollsBefore 2 and key "a"
// becomes the polls "", "", "a". An unfinished recording is flushed rather than finished, so it
// gains no end that the game never had.
std::string recordingInOneBlock(const Recording& recording) {
    RecordingWriter writer;
    std::string text = writer.start(recording.programVersion, recording.seed);
    for (const RecordedKey& run : recording.keys) {
        for (std::uint64_t i = 0; i < run.emptyPollsBefore; ++i) writer.poll("");
        writer.poll(run.key);
    }
    for (std::uint64_t i = 0; i < recording.emptyPollsAfter; ++i) writer.poll("");
    return text + (recording.finished ? writer.finish() : writer.flush());
}

RecordingOrError readRecordingFile(const std::string& path) {
    const auto unreadable = [&path](int error) {
        return RecordingOrError{std::nullopt, path + ": cannot be read (" + std::strerror(error) + ")"};
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unreadable(errno);
    // Closes the descriptor on every return below. The error number is passed to unreadable by
    // value, so the close cannot change the reason reported.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return unreadable(errno);
    // Opening a directory read-only succeeds, so it has to be turned away here to get a clear
    // message.
    if (S_ISDIR(info.st_mode)) return unreadable(EISDIR);
    // Only a regular file's size means anything here; a pipe, for one, is read without this limit.
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > kLargestFile) {
        return {std::nullopt, path + ": too large to be a Tarven recording"};
    }
    RecordingReader reader;
    char buffer[1 << 14];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that arrived before any data is no fault: read again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return unreadable(errno);
        if (got == 0 || !reader.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) break;
    }
    if (!reader.close()) return {std::nullopt, path + ": " + *reader.error()};
    return {reader.recording(), {}};
}

void GameRecording::write(std::string_view block) {
    // tried_ allows a single attempt. If it fails, file_ stays null and later blocks are dropped
    // without another message.
    if (!file_ && !tried_) {
        tried_ = true;
        std::string error;
        file_ = make_(block, error);
        if (!file_ && log_) log_(error + "; the game is not recorded");
        // make_ was given this block to put in the file, so writing it below as well would double
        // it.
        return;
    }
    if (file_) file_->write(block);
}

std::unique_ptr<GameRecording> recordInto(const fs::path& path, LogLine log) {
    return std::make_unique<GameRecording>([path, log](std::string_view firstBlock, std::string& error) {
        auto file = std::make_unique<RecordingFile>(path, RecordingFile::Open::Replace, log);
        if (!file->open()) {
            error = file->error();
            // The type is spelled out because both returns of the lambda must deduce the same one;
            // a bare nullptr would not.
            return std::unique_ptr<RecordingFile>();
        }
        file->write(firstBlock);
        return file;
    }, log);
}

std::unique_ptr<GameRecording> keepGameIn(const fs::path& folder, LogLine log) {
    return std::make_unique<GameRecording>([folder, log](std::string_view firstBlock, std::string& error) {
        return startKeptGame(folder, error, firstBlock, log);
    }, log);
}

RecordingFile::RecordingFile(const fs::path& path, Open how, LogLine log) : path_(path), log_(std::move(log)) {
    // With O_EXCL the check for an existing file and its creation are one step, so two programs
    // starting in the same second cannot both take a name.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (how == Open::OnlyNew ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0 || (file_ = ::fdopen(fd, "w")) == nullptr) {
        // Saved before the close below can overwrite errno.
        errorNumber_ = errno;
        error_ = path.string() + ": " + std::strerror(errorNumber_);
        if (fd >= 0) ::close(fd);
    }
}

RecordingFile::~RecordingFile() {
    // Closing can still report a failed write. After a failure in write file_ is null, so the file
    // is not closed twice.
    if (file_ != nullptr && std::fclose(file_) != 0 && log_) {
        log_(path_.string() + ": the recording could not be finished: " + std::strerror(errno));
    }
}

void RecordingFile::write(std::string_view block) {
    if (file_ == nullptr || block.empty()) return;
    if (std::fwrite(block.data(), 1, block.size(), file_) != block.size() || std::fflush(file_) != 0) {
        // Kept before fclose, which may set errno itself. Clearing file_ afterwards makes later
        // blocks return at the top, so the failure is logged once.
        const int error = errno;
        std::fclose(file_);
        if (log_) log_(path_.string() + ": the recording stops here: " + std::strerror(error));
        file_ = nullptr;
    }
}

std::optional<fs::path> keptGamesFolder(const Environment& environment) {
    const std::optional<fs::path> data = userFolder(environment, "XDG_DATA_HOME", ".local/share");
    if (!data) return std::nullopt;
    return *data / "recordings";
}

std::string keptGameName(const std::tm& when, int sameSecond) {
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &when);
    std::string name = text;
    if (sameSecond > 1) {
        name += '-';
        name += std::to_string(sameSecond);
    }
    return name + ".tarven";
}

bool isKeptGameName(std::string_view name) {
    // YYYY-MM-DD_HH-MM-SS, an optional -N, then .tarven
    constexpr std::string_view pattern = "dddd-dd-dd_dd-dd-dd";
    constexpr std::string_view extension = ".tarven";
    // The length check also keeps the unsigned subtraction below from wrapping round.
    if (name.size() < pattern.size() + extension.size() || !name.ends_with(extension)) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (pattern[i] == 'd' ? !digit : name[i] != pattern[i]) return false;
    }
    // What stands between the time and the extension: a name of 28 characters leaves 28 - 19 - 7 =
    // 2, such as "-2".
    std::string_view rest = name.substr(pattern.size(), name.size() - pattern.size() - extension.size());
    if (rest.empty()) return true;
    if (rest.size() < 2 || rest[0] != '-') return false;
    rest.remove_prefix(1);
    return std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::unique_ptr<RecordingFile> startKeptGame(const fs::path& folder, std::string& error, std::string_view firstBlock,
                                             LogLine log) {
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = folder.string() + ": " + code.message();
        return nullptr;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The next number is tried only when the name is taken; any other failure would meet every
    // name alike and ends the search at once.
    for (int sameSecond = 1; sameSecond <= 100; ++sameSecond) {
        auto file = std::make_unique<RecordingFile>(folder / keptGameName(local, sameSecond),
                                                    RecordingFile::Open::OnlyNew, log);
        if (file->open()) {
            file->write(firstBlock);
            // Pruned after the first block is written, so that the new game counts towards the
            // limit. If that block is empty, the file holds no poll and is spared for being new.
            pruneKeptGames(folder, kKeptGames);
            return file;
        }
        if (file->errorNumber() != EEXIST) {
            error = file->error();
            return nullptr;
        }
    }
    error = folder.string() + ": too many games begun in one second";
    return nullptr;
}

bool holdsNoPoll(const fs::path& file) {
    std::error_code code;
    const std::uintmax_t size = fs::file_size(file, code);
    if (code || size > kLongestWithoutPolls) return false;
    if (size == 0) return true;
    const RecordingOrError read = readRecordingFile(file.string());
    // A file that cannot be read gives false, so pruning counts it as a game instead of removing
    // it as an empty one.
    return read.recording && read.recording->polls() == 0;
}

void pruneKeptGames(const fs::path& folder, int keep) {
    std::error_code code;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        const std::string name = it->path().filename().string();
        if (!isKeptGameName(name) || !it->is_regular_file(code)) continue;
        if (!holdsNoPoll(it->path())) {
            names.push_back(name);
        } else if (const auto written = fs::last_write_time(it->path(), code);
                   !code && fs::file_time_type::clock::now() - written > kFirstBlockWritten) {
            fs::remove(it->path(), code);
        }
        code.clear();
    }
    if (static_cast<int>(names.size()) <= keep) return;
    // By time: the seconds, then the count of games within a second.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // The number starts after the 19 characters of the time and a dash, and ends before the 7
        // of the extension. A name of 26 characters has no number and counts as 1.
        const auto sameSecond = [](const std::string& name) {
            std::uint64_t n = 1;
            if (name.size() > 26) std::from_chars(name.data() + 20, name.data() + name.size() - 7, n);
            return n;
        };
        // Plain text order serves only between different seconds. Within one it would put "-10"
        // before "-2", and "-2.tarven" before ".tarven", since a dash sorts before a dot.
        if (a.substr(0, 19) != b.substr(0, 19)) return a < b;
        return sameSecond(a) < sameSecond(b);
    });
    // Oldest first: with 12 names and keep 10, indices 0 and 1 are removed. A removal that fails
    // does not stop the others.
    for (std::size_t i = 0; i + static_cast<std::size_t>(keep) < names.size(); ++i) {
        fs::remove(folder / names[i], code);
    }
}

}  // namespace tarven
