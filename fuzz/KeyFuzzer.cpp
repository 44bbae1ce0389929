// libFuzzer target: the input bytes are the keyboard (see KeyDriver.h) of one whole
// program on the headless machine, with every invariant checked at every platform call.
#include <cstdio>
#include <cstdlib>

#include "Invariants.h"
#include "KeyRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        tarven::fuzz::runKeyStream(data, size);
    } catch (const tarven::fuzz::InvariantBroken& broken) {
        std::fprintf(stderr, "invariant broken: %s\n", broken.what.c_str());
        std::abort();
    }
    return 0;
}
