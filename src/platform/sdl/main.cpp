/*
 * Starts the desktop game: the command line first, then the settings file and its key rebindings,
 * then the program on an SdlPlatform. A command line that asks to exit does so before any settings
 * are read. A ProgramExit thrown from the platform or the program becomes the process's exit
 * status.
 */
#include <cstdio>
#include <variant>

#include "core/Program.h"
#include "input/Bindings.h"
#include "options/CommandLine.h"
#include "platform/sdl/RememberedSetup.h"
#include "platform/sdl/SdlPlatform.h"
#include "settings/Settings.h"

namespace {

// The settings' key rebindings, each refused with a warning where it cannot be.
void rebindKeys(const tarven::Settings& settings, const std::filesystem::path& file) {
    // A refused rebinding is reported with its line in the file and the loop goes on, so one bad
    // entry does not cost the others.
    for (const tarven::KeyRebinding& r : settings.keys) {
        if (const std::optional<std::string> why = tarven::activeBindings().rebind(r.name, r.key)) {
            std::fprintf(stderr, "tarven: %s:%d: %s = \"%s\": %s; the default stays\n", file.c_str(), r.line,
                         r.name.c_str(), r.key.c_str(), why->c_str());
        }
    }
}

// The command line holds for this run only: over the settings, never into them.
tarven::DesktopSetup withOptions(tarven::DesktopSetup setup, const tarven::Options& options) {
    if (options.fullscreen) setup.fullscreen = *options.fullscreen;
    if (options.windowSize) setup.windowSize = options.windowSize;
    if (options.volume) setup.volume = *options.volume;
    // An option that was not given leaves the setting alone. Mute can only be switched on from
    // here, never off.
    if (options.mute) setup.mute = true;
    return setup;
}

}  // namespace

int main(int argc, char** argv) {
    const tarven::CommandLine commandLine = tarven::parseCommandLine(argc, argv);
    if (const auto* exit = std::get_if<tarven::Exit>(&commandLine)) {
        std::fputs(exit->text.c_str(), exit->stream == tarven::OutputStream::Stdout ? stdout : stderr);
        return exit->status;
    }
    const auto& options = std::get<tarven::Options>(commandLine);

    const std::optional<std::filesystem::path> file = tarven::settingsFilePath(tarven::Environment(tarven::processEnvironment));
    tarven::LoadedSettings loaded = file ? tarven::loadSettings(*file) : tarven::LoadedSettings{};
    for (const std::string& warning : loaded.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    // Done before the program runs, since the bindings are shared through activeBindings and not
    // handed to the platform.
    if (file) rebindKeys(loaded.settings, *file);

    // Declared before the platform, which is given its address, so that it is destroyed after it.
    // It gets the settings without the command line's options.
    tarven::RememberedSetup remembered(file, loaded.settings);
    try {
        tarven::SdlPlatform platform(withOptions(tarven::setupFrom(loaded.settings), options), &remembered);
        tarven::runProgram(platform);
    } catch (const tarven::ProgramExit& exit) {
        // Unwinding has already destroyed the platform here.
        std::fflush(stdout);
        return exit.status;
    }
}
