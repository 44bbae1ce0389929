/*
 * Lists the recorded games of a folder for the menu, newest first, taking the date from each
 * file's name and the length from its contents, and writes a number of polls as minutes and
 * seconds.
 */
#include "menu/KeptGameList.h"

#include <algorithm>
#include <system_error>

#include "platform/FramebufferPlatform.h"
#include "recording/RecordingFiles.h"

namespace tarven {

// Minutes are not split into hours: 65 seconds give "1:05" and 3600 give "60:00".
std::string playLength(unsigned long long polls) {
    const auto seconds = static_cast<unsigned long long>(static_cast<double>(polls) / kPassesPerSecond + 0.5);
    const unsigned long long rest = seconds % 60;
    return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

// A folder that cannot be opened gives an empty list, as the error code keeps the iterator from
// throwing there.
std::vector<KeptGame> listKeptGames(const std::filesystem::path& folder, int most) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (isKeptGameName(name)) names.push_back(name);
    }
    // The names are the times the games began.
    std::sort(names.rbegin(), names.rend());
    std::vector<KeptGame> games;
    for (const std::string& name : names) {
        if (static_cast<int>(games.size()) >= most) break;
        KeptGame game;
        game.source = (folder / name).string();
        // A game that never began is none.
        if (holdsNoPoll(game.source)) continue;
        // The cuts take characters 0 to 9 as the date, 11 and 12 as the hour, 14 and 15 as the
        // minutes. They count on isKeptGameName() having let the name through.
        game.when = name.substr(0, 10) + " " + name.substr(11, 2) + ":" + name.substr(14, 2);
        const RecordingOrError read = readRecordingFile(game.source);
        // A file that cannot be read stays in the list, with "?" for its length.
        game.length = read.recording ? playLength(read.recording->polls()) : "?";
        games.push_back(std::move(game));
    }
    return games;
}

}  // namespace tarven
