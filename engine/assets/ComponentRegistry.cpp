/*
 * Keeps two indexes over the same shared ComponentType records: by name, for content that spells a
 * type out, and by C++ type, for finding the record of an existing component. Register in the
 * header builds a record and Add files it under both keys. A lookup before registration gives
 * null.
 */
#include "engine/assets/ComponentRegistry.h"

#include <algorithm>

namespace engine {
namespace {
struct Registry {
    std::unordered_map<std::string, std::shared_ptr<ComponentType>> byName;
    std::unordered_map<std::type_index, std::shared_ptr<ComponentType>> byType;
};
Registry& Get() {
    static Registry r;
    return r;
}
const char* RegisteredName(const std::type_info& type) {
    const ComponentType* t = ComponentRegistry::Find(type);
    return t ? t->name.c_str() : nullptr;
}
}  // namespace

void ComponentRegistry::Add(std::type_index type, ComponentType info) {
    Component::SetTypeNameLookup(&RegisteredName);
    // One record serves both maps, so a pointer from either Find overload leads to the same
    // functions.
    auto shared = std::make_shared<ComponentType>(std::move(info));
    Get().byName[shared->name] = shared;
    Get().byType[type] = shared;
}

const ComponentType* ComponentRegistry::Find(const std::string& name) {
    auto it = Get().byName.find(name);
    return it == Get().byName.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::Find(const std::type_info& type) {
    auto it = Get().byType.find(std::type_index(type));
    return it == Get().byType.end() ? nullptr : it->second.get();
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [name, t] : Get().byName) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine
