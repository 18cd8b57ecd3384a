// A page for the storage check: it counts its visits, the changes asked of it and the times it was hidden
// in the preferences store, which the browser keeps in IndexedDB. window.storageState shows the counts.
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <string>

#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/platform/WebStorage.h"

// clang-format off
EM_JS(void, publish_state, (int ready, int persistent, int visits, int changes, int hidden, int started,
                            int finished), {
    window.storageState = { ready: !!ready, persistent: !!persistent, visits: visits, changes: changes,
                            hidden: hidden, started: started, finished: finished };
});
// clang-format on

namespace {

bool g_ready = false;
bool g_persistent = false;

int Count(const char* key) {
    return engine::Prefs::Store().GetInt(key);
}

void Bump(const char* key) {
    engine::Prefs::Store().SetInt(key, Count(key) + 1);
}

// Refreshed often enough for a test to poll it.
void Publish(void*) {
    publish_state(g_ready, g_persistent, Count("visits"), Count("changes"), Count("hidden"),
                  engine::WebStorage::WritesStarted(), engine::WebStorage::WritesFinished());
    emscripten_set_timeout(Publish, 20, nullptr);
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void storage_page_change() {
    Bump("changes");
    Publish(nullptr);
}
EMSCRIPTEN_KEEPALIVE int storage_page_writes_started() {
    return engine::WebStorage::WritesStarted();
}
}

int main() {
    const std::string folder = engine::DataFolder::DefaultPath();
    engine::WebStorage::SetPageHiddenHandler([](bool hidden) {
        // What a paused game does: save, then flush the store.
        if (!hidden) return;
        Bump("hidden");
        engine::Prefs::Store().Flush();
    });
    engine::WebStorage::Mount(folder, [folder](bool ok) {
        g_persistent = ok;
        engine::Prefs::Open(folder);
        Bump("visits");
        g_ready = true;
    });
    Publish(nullptr);
}
