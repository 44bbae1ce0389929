#pragma once

namespace tarven {

// Every operation of the Platform interface, for whatever watches the game's calls.
enum class PlatformCall {
    SetGraphicsMode, ClearScreen, SetDrawColor, DrawLine, DrawBox, FillBox, DrawCircle,
    SetPaletteEntry, PrintAt, PollKey, PlayTone, PauseOrKey, SeedRandom, RandomUnit, EndProgram,
};

}  // namespace tarven
