// Where the settings file lives, and reading and replacing it on disk.
#include "settings/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "input/Bindings.h"

namespace tarven {
namespace fs = std::filesystem;

namespace {

std::string errorText(int error) { return std::system_category().message(error); }

// Reads the whole file; an errno value when it cannot.
int readAll(const fs::path& file, std::string& text) {
    // Not blocking, so that a pipe in the file's place cannot hang the start.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
    }
    char buffer[4096];
    while (error == 0) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    ::close(fd);
    return error;
}

int writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote >= 0) {
            done += static_cast<size_t>(wrote);
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// A new file beside the target that no one else is writing: its name is this process's
// and this call's, and O_EXCL refuses a name already taken. A descriptor, or -errno.
int createTemporary(const fs::path& folder, const fs::path& target, fs::path& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + a temporary.
        std::string name = ".";
        name += target.filename().string();
        name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        temporary = folder / name;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            return -errno;
        }
    }
    return -EEXIST;
}

}  // namespace

std::optional<fs::path> settingsFilePath(const Environment& environment) {
    const std::optional<fs::path> folder = userFolder(environment, "XDG_CONFIG_HOME", ".config");
    if (!folder) return std::nullopt;
    return *folder / "settings.toml";
}

LoadedSettings loadSettings(const fs::path& file) {
    std::string text;
    if (const int error = readAll(file, text); error != 0) {
        LoadedSettings loaded;
        if (error != ENOENT) {
            loaded.warnings.push_back("tarven: " + file.string() + ": cannot be read (" +
                                      (error == EINVAL ? std::string("not a regular file") : errorText(error)) +
                                      "); using the defaults");
            loaded.warningLines.push_back(0);
        }
        return loaded;
    }
    return parseSettings(text, file.string());
}

std::vector<std::string> applyKeyRebindings(const LoadedSettings& loaded, std::string_view fileName) {
    std::vector<std::pair<int, std::string>> warnings;
    for (std::size_t i = 0; i < loaded.warnings.size(); ++i) {
        warnings.emplace_back(i < loaded.warningLines.size() ? loaded.warningLines[i] : 0, loaded.warnings[i]);
    }
    for (const KeyRebinding& r : loaded.settings.keys) {
        if (const std::optional<std::string> why = playerBindings().rebind(r.name, r.key)) {
            warnings.emplace_back(r.line, "tarven: " + std::string(fileName) + ":" + std::to_string(r.line) + ": " +
                                              r.name + " = \"" + r.key + "\": " + *why + "; the default stays");
        }
    }
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> lines;
    for (auto& [line, text] : warnings) lines.push_back(std::move(text));
    return lines;
}

std::optional<std::string> saveSettings(const fs::path& file, const Settings& settings) {
    const auto failure = [&](const std::string& reason) {
        return "tarven: cannot save " + file.string() + ": " + reason;
    };
    // A settings file that is a link (into a folder of dotfiles, say) stays one: the file
    // it points to is the one replaced.
    fs::path target = file;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        if (auto resolved = fs::weakly_canonical(file, ec); !ec) {
            target = std::move(resolved);
        }
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::create_directories(folder, ec);
    if (ec) {
        return failure(ec.message());
    }

    fs::path temporary;
    const int fd = createTemporary(folder, target, temporary);
    if (fd < 0) {
        return failure(errorText(-fd));
    }
    // A person who made the file private keeps it private.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    int error = writeAll(fd, formatSettings(settings));
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return failure(errorText(error));
    }
    // The rename itself is on disk only once the folder is; a folder that cannot be
    // synced (some file systems refuse) still has the whole new file or the whole old one.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

}  // namespace tarven
