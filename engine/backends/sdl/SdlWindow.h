#pragma once
// The game's window with its GLES 3.0 context. On X11 the context comes through EGL so that the same
// GLES driver path serves desktop, Xvfb and phones.
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct WindowConfig {
    std::string title = "Zorblings";
    int width = 1280, height = 720;  // window size in screen units (pixels on a normal-density desktop)
    bool resizable = true;
    bool vsync = true;
};

class SdlWindow {
public:
    // Null with *error set when there is no display or no GLES 3.0 context can be made.
    static std::unique_ptr<SdlWindow> Open(const WindowConfig& config, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Size of the GL drawable in pixels (larger than the window size on high-density screens).
    int drawableWidth() const;
    int drawableHeight() const;
    int windowWidth() const;
    int windowHeight() const;
    // Whether swapping waits for the display (when it does not, the runner paces the frames itself).
    bool vsync() const { return _vsync; }
    bool minimized() const;
    uint32_t windowId() const;
    const std::string& videoDriver() const { return _driver; }

    void SwapBuffers();
    // Lets the screen dim and lock, or keeps it awake.
    void SetScreenSaverAllowed(bool allowed);

private:
    SdlWindow() = default;
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _vsync = false;
    bool _screenSaverAllowed = false;
    std::string _driver;
};

}  // namespace engine
