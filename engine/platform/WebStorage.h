#pragma once
// The data folder in the browser's persistent storage. In a page the file system lives in memory, so the
// folder is mounted on IndexedDB: loaded once before the game starts, written back at most once a second
// after changes, and at once when the page is hidden or closed. On every other platform the folder is on
// disk already and all of this does nothing.
#include <functional>
#include <string>

namespace engine {

class WebStorage {
public:
    // Mounts persistent storage at `folder` (creating it) and loads what the browser kept there. `ready`
    // runs once the files are in place, from the browser's event loop; open the preferences store and start
    // the scene only then. `ok` is false when the browser keeps nothing (private mode, storage refused): the
    // folder then works for this visit only. Elsewhere `ready(true)` runs at once.
    static void Mount(const std::string& folder, std::function<void(bool ok)> ready);
    static bool IsMounted();

    // Something in the folder changed. Changes within a second go back in one write.
    static void MarkChanged();
    // Writes back now if anything changed since the last write.
    static void FlushNow();
    // Writes begun and writes finished (failed ones included): a page or a test waits on these.
    static int WritesStarted();
    static int WritesFinished();

    // Runs with true when the page is hidden or being closed, before the folder is written back at once, so
    // the runner can pause the game (which saves) first; with false when the page is shown again.
    static void SetPageHiddenHandler(std::function<void(bool hidden)> handler);
};

}  // namespace engine
