#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/ProgramObserver.h"
#include "headless/HeadlessMachine.h"
#include "input/KeyTable.h"
#include "screenshot/Screenshot.h"

// tarven-picture OUT.png SEED PHASE KEY...: plays a game from SEED on the headless
// machine, the keys typed one a poll, and once they are used up writes the screen as F12
// saves it. The game must then be in PHASE (shop, placement, battle or banner), so that a
// script that labels the picture never labels another screen. The pictures in docs/ are
// made with it.
namespace {

// The phase the program is in, as the keys' phases name it: the shell's flight is the battle's.
class PhaseSeen final : public tarven::ProgramListener {
public:
    void entered(const tarven::ProgramPhase& phase) override {
        phase_ = phase.phase == tarven::Phase::Flight ? tarven::Phase::Aiming : phase.phase;
    }
    tarven::Phase phase() const { return phase_; }

private:
    tarven::Phase phase_ = tarven::Phase::Shop;
};

std::string nameOf(tarven::Phase phase) {
    for (const tarven::KeyPhase& p : tarven::kKeyPhases) {
        if (p.phase == phase) return std::string(p.name);
    }
    return "?";
}

int usage() {
    std::fputs("usage: tarven-picture OUT.png SEED PHASE KEY...   (PHASE: shop, placement, battle or banner;\n"
               "       each KEY one character, typed at one poll)\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string out = argv[1];
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(argv[2], &end, 10);
    const std::optional<tarven::Phase> expected = tarven::keyPhaseNamed(argv[3]);
    if (*argv[2] == '\0' || *end != '\0' || !expected) return usage();
    std::vector<std::string> keys;
    for (int i = 4; i < argc; ++i) {
        if (std::string(argv[i]).size() != 1) return usage();
        keys.emplace_back(argv[i]);
    }

    tarven::HeadlessMachine machine(seed);
    machine.recordTones(false);
    machine.typeKeys(keys);
    machine.endWhenScriptDone(true);
    PhaseSeen seen;
    tarven::ProgramObserver observer;
    observer.add(seen);
    if (tarven::runHeadless(machine, observer) != tarven::RunEnd::ScriptExhausted) {
        std::fprintf(stderr, "tarven-picture: the game ended before its keys were used up\n");
        return 1;
    }
    if (seen.phase() != *expected) {
        std::fprintf(stderr, "tarven-picture: the keys end in the %s, not the %s\n", nameOf(seen.phase()).c_str(), argv[3]);
        return 1;
    }
    try {
        const std::vector<std::uint8_t> png = tarven::encodePng(tarven::screenshotPicture(machine.screen()));
        std::ofstream file(out, std::ios::binary);
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        file.close();
        if (!file) {
            std::fprintf(stderr, "tarven-picture: could not write %s\n", out.c_str());
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarven-picture: %s\n", error.what());
        return 1;
    }
    return 0;
}
