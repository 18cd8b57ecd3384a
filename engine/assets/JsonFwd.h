#pragma once
// The JSON value type by name only, for headers that pass one along; the loaders include the library.
#include <nlohmann/json_fwd.hpp>

namespace engine {

using Json = nlohmann::json;

}  // namespace engine
