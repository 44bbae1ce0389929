#include "core/Program.h"
#include "platform/sdl/SdlPlatform.h"

int main() {
    tarven::SdlPlatform platform;
    tarven::runProgram(platform);
}
