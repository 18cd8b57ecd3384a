// zorblings: the game's entry point. Parses the command line, prepares the data folder and the
// preferences store, then runs the windowed or the headless front-end.
#include <cstdio>

#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "app/WindowedRunner.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/platform/Signals.h"
#include "engine/platform/WebStorage.h"
#include "game/GameModule.h"
#include "game/economy/Save.h"

int main(int argc, char** argv) {
    std::string error;
    auto parsed = app::ParseOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "zorblings: %s\n%s", error.c_str(), app::Usage());
        return 2;
    }
    app::Options options = *parsed;
    if (options.help) {
        std::fputs(app::Usage(), stdout);
        return 0;
    }
    if (!options.contentDir.empty()) engine::Resources::SetContentRoot(options.contentDir);

    std::string folder = options.dataDir.empty() ? engine::DataFolder::DefaultPath() : options.dataDir;
    if (!engine::DataFolder::Set(folder)) return 1;
    engine::Random::InitState(options.seed);
    engine::InstallQuitSignalHandlers();
    game::RegisterGame();

    // In a page the saved files arrive from the browser's storage first; elsewhere this runs at once.
    int status = 0;
    engine::WebStorage::Mount(folder, [&status, options, folder](bool) {
        std::string openError;
        // The store holds the folder's lock: a copy already running on it refuses us before any reset.
        if (!engine::Prefs::Open(folder, &openError)) {
            std::fprintf(stderr, "zorblings: %s\n", openError.c_str());
            status = 1;
            return;
        }
        if (options.reset) game::Save::WipeAll();
        if (options.headless) {
            status = app::RunHeadless(options);
            engine::Prefs::Close();
        } else {
            status = app::RunWindowed(options, [] {
                engine::Prefs::Close();
                // In a page the program ends here but the page stays: what the game saved last goes back
                // to the browser's storage now rather than on a timer that may never fire.
                engine::WebStorage::FlushNow();
            });
        }
    });
    return status;
}
