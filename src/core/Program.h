#pragma once
#include "platform/Platform.h"

namespace tarven {

// The whole program on `platform`; core/ProgramObserver.h has it with listeners.
[[noreturn]] void runProgram(Platform& platform);

}  // namespace tarven
