#include "engine/backends/sdl/SdlWindow.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {
namespace {

// SDL quietly falls back to a window-less driver when there is no display; the game treats that as
// having no display, unless someone asked for that driver on purpose.
bool IsHeadlessDriver(const char* driver) {
    if (!driver) return true;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return !(wanted && std::strcmp(wanted, driver) == 0);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowConfig& config, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return nullptr;
    };
#if defined(__linux__) && !defined(__ANDROID__)
    // Without either variable there is no desktop to open a window on; asking SDL would only make its
    // drivers complain on the way to the same answer.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland) && !std::getenv("SDL_VIDEODRIVER"))
        return fail("no display available (set DISPLAY or WAYLAND_DISPLAY, or run with --headless)");
#endif
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    // The game handles its own quit signals; SDL's would race them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Touches and the mouse are told apart by the event pump; phones get real touches, desktops a mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("no display available (") + SDL_GetError() + ")");
    auto window = std::unique_ptr<SdlWindow>(new SdlWindow());
    window->_driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (IsHeadlessDriver(SDL_GetCurrentVideoDriver()))
        return fail("no display available (set DISPLAY or WAYLAND_DISPLAY, or run with --headless)");

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    // The scene is drawn offscreen with its own depth and multisampling; the window only shows it.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window->_window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       config.width, config.height, flags);
    if (!window->_window) return fail(std::string("cannot open a window (") + SDL_GetError() + ")");
    window->_context = SDL_GL_CreateContext(window->_window);
    if (!window->_context)
        return fail(std::string("cannot create an OpenGL ES 3.0 context (") + SDL_GetError() + ")");
    SDL_GL_MakeCurrent(window->_window, static_cast<SDL_GLContext>(window->_context));
    window->_vsync = SDL_GL_SetSwapInterval(1) == 0 && config.vsync;
    if (!config.vsync) SDL_GL_SetSwapInterval(0);
    window->SetScreenSaverAllowed(false);
    return window;
}

SdlWindow::~SdlWindow() {
    SDL_EnableScreenSaver();
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int SdlWindow::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return w;
}

int SdlWindow::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return h;
}

int SdlWindow::windowWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    return w;
}

int SdlWindow::windowHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    return h;
}

bool SdlWindow::minimized() const {
    return (SDL_GetWindowFlags(_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

uint32_t SdlWindow::windowId() const {
    return SDL_GetWindowID(_window);
}

void SdlWindow::SwapBuffers() {
    SDL_GL_SwapWindow(_window);
}

void SdlWindow::SetScreenSaverAllowed(bool allowed) {
    if (allowed == _screenSaverAllowed && SDL_IsScreenSaverEnabled() == (allowed ? SDL_TRUE : SDL_FALSE))
        return;
    _screenSaverAllowed = allowed;
    if (allowed) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

}  // namespace engine
