// "LastGameTime" comes back from the store as whatever was written there.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::LocalDateTime t;
    if (!engine::LocalTime::Parse(text, t)) return 0;
    // Anything accepted is a real moment that prints back as written and survives the seconds round trip
    // the offline income relies on.
    if (engine::LocalTime::Format(t) != text) __builtin_trap();
    if (!(engine::LocalDateTime::FromSeconds(t.ToSeconds()) == t)) __builtin_trap();
    return 0;
}
