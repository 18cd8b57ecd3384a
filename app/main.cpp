// zorblings: the game's entry point. Parses the command line, prepares the data folder and the
// preferences store, then runs the windowed or the headless front-end.
//
// Built twice outside the browser. The executable (ZORB_WINDOW_MODULE names the module) runs headless
// itself and hands a windowed run to the module before touching the data folder, so headless and test
// runs never load SDL nor its sound and display libraries. The module (ZORB_AS_MODULE) is this whole
// program again, entered through zorb_main.
#include <cstdio>

#include "app/ContactSheet.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "app/WindowedRunner.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/platform/ProgramModule.h"
#include "engine/platform/Signals.h"
#include "engine/platform/WebStorage.h"
#include "game/GameModule.h"
#include "game/economy/Save.h"

namespace {
// A headless run leaves its scene's memory to the system at exit, except where the leak checker must
// see every object freed, and in a page, which outlives the program.
#if defined(ZORB_SANITIZE) || defined(__EMSCRIPTEN__)
constexpr bool kLeaveMemoryAtExit = false;
#else
constexpr bool kLeaveMemoryAtExit = true;
#endif
}  // namespace

#if defined(ZORB_AS_MODULE)
extern "C" __attribute__((visibility("default"))) int zorb_main(int argc, char** argv) {
#else
int main(int argc, char** argv) {
#endif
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
#if defined(ZORB_WINDOW_MODULE)
    if (!options.headless) {
        int status = engine::RunProgramModule(ZORB_WINDOW_MODULE, "zorb_main", argc, argv, &error);
        if (status < 0) std::fprintf(stderr, "zorblings: no window front-end: %s\n", error.c_str());
        return status < 0 ? 1 : status;
    }
#endif
    if (!options.contentDir.empty()) engine::Resources::SetContentRoot(options.contentDir);

    std::string folder = options.dataDir.empty() ? engine::DataFolder::DefaultPath() : options.dataDir;
    if (!engine::DataFolder::Set(folder)) return 1;
    engine::Random::InitState(options.seed);
    engine::InstallQuitSignalHandlers();
    game::RegisterGame();

    // In a page the saved files arrive from the browser's storage first; elsewhere this runs at once.
    int status = 0;
    engine::WebStorage::Mount(folder, [&status, options, folder](bool) {
        // The store holds the folder's lock: a copy already running on it refuses us before any reset.
        // A refusal is logged by the store, so it is said once.
        if (!engine::Prefs::Open(folder)) {
            status = 1;
            return;
        }
        if (options.reset) game::Save::WipeAll();
        if (options.headless) {
            status = app::RunHeadless(options, kLeaveMemoryAtExit);
            engine::Prefs::Close();
        } else {
#if defined(ZORB_WINDOW_MODULE)
            status = 1;  // handed to the module above
#else
            if (!options.contactSheet.empty()) {
                status = app::RunContactSheet(options);
                engine::Prefs::Close();
                return;
            }
            status = app::RunWindowed(options, [] {
                engine::Prefs::Close();
                // In a page the program ends here but the page stays: what the game saved last goes back
                // to the browser's storage now rather than on a timer that may never fire.
                engine::WebStorage::FlushNow();
            });
#endif
        }
    });
    return status;
}
