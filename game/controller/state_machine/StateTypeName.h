#pragma once
// The plain class name of a state type ("LedgeGrabState", without namespaces), for the machine's error
// message and its debug log line. Computed once per type.
#include <string>
#include <typeinfo>

namespace game {

std::string DemangledClassName(const std::type_info& type);

template <typename T>
const std::string& StateTypeName() {
    static const std::string name = DemangledClassName(typeid(T));
    return name;
}

}  // namespace game
