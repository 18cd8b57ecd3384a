// Replays are hand-written or recorded files given on the command line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto events = app::ParseReplay(text, "fuzz.jsonl", error);
    if (!events) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    // What the recorder writes, the reader takes back.
    std::string written;
    for (const auto& e : *events) written += app::ToJsonLine(e) + "\n";
    auto again = app::ParseReplay(written, "again.jsonl", error);
    if (!again || again->size() != events->size()) __builtin_trap();
    for (size_t i = 0; i < events->size(); ++i)
        if ((*again)[i].kind != (*events)[i].kind) __builtin_trap();
    return 0;
}
