#pragma once
#include "platform/Platform.h"

namespace tarven {

[[noreturn]] void runProgram(Platform& platform);

}  // namespace tarven
