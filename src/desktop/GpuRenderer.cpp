#include "desktop/GpuRenderer.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>
#include <filesystem>

namespace tarven {

namespace {

// Whether a renderer draws with the CPU after all: SDL's software renderer, or OpenGL on
// a software rasterizer such as llvmpipe (what a virtual X server offers).
bool rasterizesInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    // The renderer's context is current right after it was made.
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = getString != nullptr ? getString(GL_RENDERER) : nullptr;
    if (name == nullptr) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* software : {"llvmpipe", "softpipe", "Software", "swrast", "GDI Generic"}) {
        if (std::strstr(text, software) != nullptr) return true;
    }
    return false;
}

// Whether the machine has a graphics device a GPU renderer could use. Without one, OpenGL
// could only rasterize in software, and merely trying it takes a tenth of a second (the
// driver is loaded and its threads started) before it is found wanting.
bool mayHaveGpu() {
#if defined(__linux__)
    std::error_code error;
    for (const char* device : {"/dev/dri", "/dev/nvidia0", "/dev/dxg"}) {
        if (std::filesystem::exists(device, error)) return true;
    }
    return false;
#else
    return true;
#endif
}

}  // namespace

SDL_Renderer* createGpuRenderer(SDL_Window* window) {
    if (!mayHaveGpu()) return nullptr;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer != nullptr && rasterizesInSoftware(renderer)) {
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    return renderer;
}

}  // namespace tarven
