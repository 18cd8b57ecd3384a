#include "engine/platform/Application.h"

#include <cctype>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/UrlOpener.h"

namespace engine {
namespace {
IUrlOpener*& Opener() {
    static IUrlOpener* opener = nullptr;
    return opener;
}
}  // namespace

const std::string& Application::persistentDataPath() {
    return DataFolder::Path();
}

void Application::Quit() {
    _quitRequested = true;
}

Event<>& Application::quitting() {
    static Event<> e;
    return e;
}

Event<bool>& Application::focusChanged() {
    static Event<bool> e;
    return e;
}

bool Application::IsOpenableUrl(const std::string& url) {
    auto starts = [&](const char* prefix) {
        size_t n = std::char_traits<char>::length(prefix);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    if (!(starts("http://") || starts("https://") || starts("mailto:"))) return false;
    // Only the characters an address may carry unescaped: no spaces, controls, quotes, backticks, pipes,
    // angle brackets or backslashes reach the opener, which is a script on most desktops.
    static constexpr std::string_view kAllowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
    for (char c : url)
        if (kAllowed.find(c) == std::string_view::npos) return false;
    return true;
}

bool Application::OpenURL(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("Refused to open \"" + url + "\": only http, https and mailto addresses are opened");
        return false;
    }
    if (!Opener() && _headless) {
        // No window, nobody to read the page: a test or soak run must not open browser tabs.
        Log::Info("Not opening \"" + url + "\": running headless");
        return true;
    }
    IUrlOpener* opener = Opener() ? Opener() : &PlatformUrlOpener();
    return opener->Open(url);
}

void Application::SetUrlOpener(IUrlOpener* opener) {
    Opener() = opener;
}

void Application::ResetForNewProcess() {
    _targetFrameRate = -1;
    _quitting = false;
    _quitRequested = false;
    _paused = false;
    _replaying = false;
    _attendedReplay = false;
    quitting().Clear();
    focusChanged().Clear();
}

}  // namespace engine
