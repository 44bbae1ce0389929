#pragma once

struct SDL_Renderer;
struct SDL_Window;

namespace tarven {

// A renderer that draws the window on a GPU, in step with the display where it can; null
// when the machine has no GPU, or when every renderer SDL offers would rasterize in
// software after all. The window's surface, drawn on the CPU, then costs less.
SDL_Renderer* createGpuRenderer(SDL_Window* window);

}  // namespace tarven
