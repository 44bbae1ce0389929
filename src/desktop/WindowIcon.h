#pragma once

struct SDL_Window;

namespace tarven {

// Gives the window its icon: a Large unit as the game draws it, brown around yellow on
// black, its pixels as tall as the 4:3 screen showed them. Without one where SDL cannot
// make the picture.
void setWindowIcon(SDL_Window* window);

}  // namespace tarven
