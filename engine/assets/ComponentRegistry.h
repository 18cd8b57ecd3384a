#pragma once
// Component types by name, for scene files and Instantiate. Registration is explicit (each module has a
// Register function) so nothing depends on static initialisers surviving the linker.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/assets/Reflection.h"
#include "engine/scene/Component.h"

namespace engine {

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    // An override entry names its target with "path"; that key is not a field either.
    std::function<void(const Json&, Component&, LoadContext&, const std::string&, bool isOverride)> load;
    std::function<void(const Component&, Component&, const CloneMap&)> copy;
    std::function<std::string()> fieldNames;
};

class ComponentRegistry {
public:
    template <typename T>
    static void Register(const std::string& name) {
        ComponentType t;
        t.name = name;
        t.create = []() -> std::unique_ptr<Component> {
            auto c = std::make_unique<T>();
            c->SetFrameHooks(Component::FrameHooksOf<T>());
            return c;
        };
        t.load = [name](const Json& j, Component& c, LoadContext& ctx, const std::string& path,
                        bool isOverride) {
            if (isOverride)
                LoadFields(j, static_cast<T&>(c), ctx, path, name.c_str(), {"type", "enabled", "path"});
            else
                LoadFields(j, static_cast<T&>(c), ctx, path, name.c_str(), {"type", "enabled"});
        };
        t.copy = [](const Component& src, Component& dst, const CloneMap& map) {
            CopyFields(static_cast<const T&>(src), static_cast<T&>(dst), map);
        };
        t.fieldNames = [] { return ReflectionOf<T>().FieldNames(); };
        Add(std::type_index(typeid(T)), std::move(t));
    }

    static const ComponentType* Find(const std::string& name);
    static const ComponentType* Find(const std::type_info& type);
    static std::vector<std::string> Names();

private:
    static void Add(std::type_index type, ComponentType info);
};

}  // namespace engine
