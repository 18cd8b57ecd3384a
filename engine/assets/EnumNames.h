#pragma once
// The names an enumeration is written with in content files. A type's header specialises it beside the
// enumeration; only the loaders (Reflection.h) read it, so declaring names costs no JSON include.
#include <utility>

namespace engine {

template <typename E>
struct EnumNames;  // specialise with: static constexpr std::pair<const char*, E> values[] = {...};

}  // namespace engine
