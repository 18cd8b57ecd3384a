/*
 * Connects C++ members to JSON and to cloning through one list per type. A type's Reflect function
 * fills a Reflector the first time ReflectionOf is called for it; LoadFields then looks up each
 * JSON key in that list, while CopyFields walks the list itself. Either way the entry passes its
 * member to the FieldCodec of the member's type, which may recurse into nested structs and array
 * elements. LoadContext travels down with the file name and the means to resolve references,
 * CloneMap with the pairs of originals and copies, and bad content surfaces as a ContentError.
 */
#pragma once
// One reflection list per component or data type serves loading, copying (Instantiate) and error
// messages. A type declares its fields once:
//
//   template <class R> static void Reflect(R& r) {
//       r.Field("speed", &Conveyor::speed);
//       r.Field("target", &Conveyor::target);
//   }
//
// Field types: bool, int, float, double, strings, Vector2/3/4, Quaternion (Euler degrees), Color,
// std::vector of any field type, Ref<GameObject / Transform / component or interface>, enums (by
// number, or by name with EnumNames), TextAsset, and nested plain structs with their own Reflect.
// Other types plug in by specialising FieldCodec.
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/assets/ContentError.h"
#include "engine/assets/EnumNames.h"
#include "engine/assets/JsonFwd.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;
class GameObject;
class Transform;
class Component;

// What a field load needs to know: where it is (for errors) and how to resolve references.
struct LoadContext {
    std::string file;
    Scene* scene = nullptr;
    // Inside a prefab file, references are paths below its root ("" is the root itself).
    GameObject* documentRoot = nullptr;
    // Loads (or returns the cached) template of a prefab file; throws ContentError.
    std::function<GameObject*(const std::string& prefabPath, const std::string& jsonPath)> loadPrefab;
    // Resolves {"ref": path}; null when nothing is there.
    GameObject* ResolvePath(const std::string& path) const;

    // Marked noreturn so that codecs can carry on after a failed check without a return, knowing
    // that the value passed it.
    [[noreturn]] void Fail(const std::string& jsonPath, const std::string& what) const {
        throw ContentError(file, jsonPath, what);
    }
};

// Original → copy, for Instantiate: references into the copied hierarchy are pointed at the copy.
struct CloneMap {
    std::unordered_map<const Object*, Object*> map;
    // Null means the object is not part of the copied tree, which the Ref codec takes as a sign to
    // keep the original reference. The map must be complete before the first field is copied, or
    // references inside the tree would be left on the originals.
    Object* Lookup(const Object* original) const {
        auto it = map.find(original);
        return it == map.end() ? nullptr : it->second;
    }
};

std::string JsonTypeName(const Json& j);

// Declared without a body, so a field of an unsupported type fails to compile. Enable exists for
// the partial specialisations that pick types by trait. A new one must not overlap another for the
// same type, as the compiler could not choose between them; a full specialisation, such as the one
// for Vector3, wins over them.
template <typename T, typename Enable = void>
struct FieldCodec;

// ----------------------------------------------------------------- field lists

template <typename Owner>
struct FieldInfo {
    std::string name;
    std::string doc;
    virtual ~FieldInfo() = default;
    virtual void Load(const Json& j, Owner& owner, LoadContext& ctx, const std::string& path) const = 0;
    virtual void Copy(const Owner& src, Owner& dst, const CloneMap& map) const = 0;
    virtual std::string TypeName() const = 0;
};

// Hides the member's type V behind the FieldInfo interface, so that fields of different types fit
// in one list. The codec is chosen at compile time, when Field is instantiated.
template <typename Owner, typename V>
struct MemberField final : FieldInfo<Owner> {
    V Owner::*member;
    void Load(const Json& j, Owner& owner, LoadContext& ctx, const std::string& path) const override {
        FieldCodec<V>::Load(j, owner.*member, ctx, path);
    }
    void Copy(const Owner& src, Owner& dst, const CloneMap& map) const override {
        FieldCodec<V>::Copy(src.*member, dst.*member, map);
    }
    std::string TypeName() const override { return FieldCodec<V>::Name(); }
};

template <typename Owner>
class Reflector {
public:
    // C may be a base of Owner, because &Derived::speed has the type of the class that declares
    // speed. The cast below turns such a pointer into one for Owner, so a derived type can list
    // inherited members.
    template <typename V, typename C>
    Reflector& Field(const char* name, V C::*member, const char* doc = "") {
        static_assert(std::is_base_of_v<C, Owner>);
        auto f = std::make_unique<MemberField<Owner, V>>();
        f->name = name;
        f->doc = doc;
        f->member = static_cast<V Owner::*>(member);
        fields.push_back(std::move(f));
        return *this;
    }
    // Returns the first match, so if a name were listed twice, loading would reach only the
    // earlier field while copying would handle both.
    const FieldInfo<Owner>* FindField(const std::string& name) const {
        for (auto& f : fields)
            if (f->name == name) return f.get();
        return nullptr;
    }
    std::string FieldNames() const {
        std::string s;
        for (auto& f : fields) s += (s.empty() ? "" : ", ") + f->name;
        return s;
    }
    std::vector<std::unique_ptr<FieldInfo<Owner>>> fields;
};

// True when T, or a base it inherits from, has a Reflect that can be called with a Reflector<T>.
template <typename T>
constexpr bool HasReflect = requires(Reflector<T>& r) {
    T::Reflect(r);
};

template <typename T>
const Reflector<T>& ReflectionOf() {
    static const Reflector<T> r = [] {
        Reflector<T> x;
        // A type without Reflect gets an empty list instead of a compile error: it can still be
        // registered and cloned, but any key in its JSON that is not ignored is reported as
        // unknown.
        if constexpr (HasReflect<T>) T::Reflect(x);
        return x;
    }();
    return r;
}

// Loads an object's fields from a JSON object. Unknown keys (except those in `ignore`) are errors.
template <typename T>
void LoadFields(const Json& j, T& target, LoadContext& ctx, const std::string& path, const char* typeName,
                std::initializer_list<const char*> ignore = {}) {
    // Only keys present in the JSON are touched; other fields keep the value the target already
    // had, which is what makes defaults and partial overrides work. An error part of the way
    // through leaves the fields loaded before it changed.
    if (!j.is_object()) ctx.Fail(path, std::string("expected an object, found ") + JsonTypeName(j));
    const auto& r = ReflectionOf<T>();
    // One buffer for every field's path: a scene has thousands of fields, and each path its own string.
    std::string fieldPath;
    fieldPath.reserve(path.size() + 32);
    // The members as the library keeps them: its own iterator costs more than the walk itself.
    for (const auto& [key, value] : j.get_ref<const Json::object_t&>()) {
        bool skip = false;
        for (const char* k : ignore) skip |= key == k;
        if (skip) continue;
        // Assigning keeps the buffer's capacity, so later paths seldom allocate. For path "/a" and
        // key "speed" it holds "/a/speed".
        fieldPath.assign(path);
        fieldPath += '/';
        fieldPath += key;
        const auto* f = r.FindField(key);
        if (!f) {
            std::string known = r.FieldNames();
            ctx.Fail(fieldPath, std::string("unknown field of ") + typeName +
                                    (known.empty() ? " (it has no fields)" : " (fields: " + known + ")"));
        }
        // The library's default object type is a sorted map, so fields load in key order, not in
        // the order of the file or of Reflect. No codec may count on another field being loaded
        // already.
        f->Load(value, target, ctx, fieldPath);
    }
}

template <typename T>
void CopyFields(const T& src, T& dst, const CloneMap& map) {
    // Members that Reflect does not list are not copied and keep whatever dst was built with.
    for (auto& f : ReflectionOf<T>().fields) f->Copy(src, dst, map);
}

// ----------------------------------------------------------------- codecs

template <typename T>
struct FieldCodecBase {
    // Plain assignment, enough for values that hold no references into the scene. A codec for a
    // type that can contain a Ref needs its own Copy that passes the map on.
    static void Copy(const T& src, T& dst, const CloneMap&) { dst = src; }
};

// A field that wraps a plain value (engine/core/Tracked.h): read and copied as that value.
template <typename W>
struct FieldCodec<W, std::void_t<typename W::WrappedValue>> {
    using V = typename W::WrappedValue;
    static std::string Name() { return FieldCodec<V>::Name(); }
    static void Load(const Json& j, W& w, LoadContext& ctx, const std::string& path) {
        // Starts from the current value, so a wrapped struct keeps the fields its JSON leaves out.
        // The wrapper is assigned once, after the whole value has loaded.
        V v = w.get();
        FieldCodec<V>::Load(j, v, ctx, path);
        w = v;
    }
    static void Copy(const W& src, W& dst, const CloneMap&) { dst = src; }
};

template <>
struct FieldCodec<bool> : FieldCodecBase<bool> {
    static std::string Name() { return "a boolean"; }
    static void Load(const Json& j, bool& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_boolean()) ctx.Fail(path, "expected a boolean, found " + JsonTypeName(j));
        v = j.get<bool>();
    }
};

template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
    : FieldCodecBase<T> {
    static std::string Name() { return "an integer"; }
    static void Load(const Json& j, T& v, LoadContext& ctx, const std::string& path) {
        if (j.is_number_integer() || j.is_number_unsigned()) {
            long long x = j.is_number_unsigned() ? static_cast<long long>(j.get<unsigned long long>())
                                                 : j.get<long long>();
            // The upper bound is compared as unsigned because the maximum of an unsigned 64-bit
            // type would turn into -1 as a long long. For an 8-bit unsigned T, 300 fails against
            // 255 and -1 fails against 0.
            if (x < static_cast<long long>(std::numeric_limits<T>::min()) ||
                (x > 0 && static_cast<unsigned long long>(x) >
                              static_cast<unsigned long long>(std::numeric_limits<T>::max())))
                ctx.Fail(path, "integer out of range");
            v = static_cast<T>(x);
            return;
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            if (d == static_cast<double>(static_cast<long long>(d))) {
                v = static_cast<T>(static_cast<long long>(d));
                return;
            }
        }
        ctx.Fail(path, "expected an integer, found " + JsonTypeName(j));
    }
};

template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> : FieldCodecBase<T> {
    static std::string Name() { return "a number"; }
    static void Load(const Json& j, T& v, LoadContext& ctx, const std::string& path) {
        // Accepts whole numbers as well, so 2 and 2.0 load alike.
        if (!j.is_number()) ctx.Fail(path, "expected a number, found " + JsonTypeName(j));
        v = static_cast<T>(j.get<double>());
    }
};

template <>
struct FieldCodec<std::string> : FieldCodecBase<std::string> {
    static std::string Name() { return "a string"; }
    static void Load(const Json& j, std::string& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_string()) ctx.Fail(path, "expected a string, found " + JsonTypeName(j));
        v = j.get<std::string>();
    }
};

void LoadFloats(const Json& j, float* out, int n, LoadContext& ctx, const std::string& path,
                const char* what);

template <>
struct FieldCodec<Vector2> : FieldCodecBase<Vector2> {
    static std::string Name() { return "[x, y]"; }
    static void Load(const Json& j, Vector2& v, LoadContext& ctx, const std::string& path) {
        // Writes through the address of x, so the vector's components must stay consecutive floats
        // in this order. The same holds for the larger vectors below.
        LoadFloats(j, &v.x, 2, ctx, path, "an array [x, y]");
    }
};
template <>
struct FieldCodec<Vector3> : FieldCodecBase<Vector3> {
    static std::string Name() { return "[x, y, z]"; }
    static void Load(const Json& j, Vector3& v, LoadContext& ctx, const std::string& path) {
        LoadFloats(j, &v.x, 3, ctx, path, "an array [x, y, z]");
    }
};
template <>
struct FieldCodec<Vector4> : FieldCodecBase<Vector4> {
    static std::string Name() { return "[x, y, z, w]"; }
    static void Load(const Json& j, Vector4& v, LoadContext& ctx, const std::string& path) {
        LoadFloats(j, &v.x, 4, ctx, path, "an array [x, y, z, w]");
    }
};
template <>
struct FieldCodec<Quaternion> : FieldCodecBase<Quaternion> {
    static std::string Name() { return "Euler degrees [x, y, z]"; }
    static void Load(const Json& j, Quaternion& q, LoadContext& ctx, const std::string& path) {
        // Read into a temporary, so q changes only when all three angles are valid.
        Vector3 e;
        LoadFloats(j, &e.x, 3, ctx, path, "Euler degrees [x, y, z]");
        q = math::Euler(e);
    }
};
template <>
struct FieldCodec<Color> : FieldCodecBase<Color> {
    static std::string Name() { return "a colour (\"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a] in 0..1)"; }
    static void Load(const Json& j, Color& c, LoadContext& ctx, const std::string& path);
};

template <typename E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : FieldCodecBase<E> {
    static std::string Name() { return "an enumeration value"; }
    static void Load(const Json& j, E& v, LoadContext& ctx, const std::string& path) {
        // Numbers are accepted even for an enumeration that has names.
        if (j.is_number_integer()) {
            v = static_cast<E>(j.get<int>());
            return;
        }
        // Without an EnumNames specialisation the expression is invalid and this block drops out,
        // so a string then ends at the general error below.
        if constexpr (requires { EnumNames<E>::values; }) {
            if (j.is_string()) {
                std::string s = j.get<std::string>(), names;
                for (auto& [name, value] : EnumNames<E>::values) {
                    if (s == name) {
                        v = value;
                        return;
                    }
                    // Collected during the search so that a failed lookup can list every accepted
                    // name.
                    names += (names.empty() ? "" : ", ") + std::string(name);
                }
                ctx.Fail(path, "unknown value \"" + s + "\" (one of: " + names + ")");
            }
        }
        ctx.Fail(path, "expected an enumeration value, found " + JsonTypeName(j));
    }
};

template <typename T>
struct FieldCodec<std::vector<T>> {
    static std::string Name() { return "an array of " + FieldCodec<T>::Name(); }
    static void Load(const Json& j, std::vector<T>& v, LoadContext& ctx, const std::string& path) {
        if (!j.is_array()) ctx.Fail(path, "expected " + Name() + ", found " + JsonTypeName(j));
        // Clearing first makes each element start from its default. With resize alone, an old
        // element {a: 5} loaded from {} would keep its 5; as it is, the JSON array replaces the
        // old contents completely.
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            FieldCodec<T>::Load(j[i], v[i], ctx, path + "/" + std::to_string(i));
    }
    static void Copy(const std::vector<T>& src, std::vector<T>& dst, const CloneMap& map) {
        dst.resize(src.size());
        // Goes element by element, not by assigning the vector, so that references inside the
        // elements are remapped too.
        for (size_t i = 0; i < src.size(); ++i) FieldCodec<T>::Copy(src[i], dst[i], map);
    }
};

// A plain struct with its own field list.
template <typename T>
struct FieldCodec<T, std::enable_if_t<HasReflect<T> && !std::is_base_of_v<Object, T>>> {
    // Types derived from Object are excluded above: a component or scene object cannot be embedded
    // as a field by value through this codec, and is referred to with Ref.
    static std::string Name() { return "an object"; }
    static void Load(const Json& j, T& v, LoadContext& ctx, const std::string& path) {
        LoadFields(j, v, ctx, path, "object");
    }
    // Recurses field by field, so a Ref inside a nested struct is remapped as well.
    static void Copy(const T& src, T& dst, const CloneMap& map) { CopyFields(src, dst, map); }
};

// References: {"ref": "Path/To/Object"} or {"prefab": "prefabs/Name.json"}, or null.
GameObject* LoadReferencedObject(const Json& j, LoadContext& ctx, const std::string& path,
                                 const std::string& want);
Object* RefTargetOn(GameObject* go, const std::type_info& type);  // GameObject, Transform, or a component

template <typename T>
struct FieldCodec<Ref<T>> {
    static std::string Name() { return "a reference"; }
    static void Load(const Json& j, Ref<T>& v, LoadContext& ctx, const std::string& path);
    static void Copy(const Ref<T>& src, Ref<T>& dst, const CloneMap& map) {
        // Keeps the original target unless a copy of it is found. When a tree with a door and its
        // handle is cloned, the handle's reference to the door moves to the new door, while one to
        // a lamp outside the tree still names the same lamp.
        dst = src;
        Object* owner = src.Owner();
        if (!owner) return;
        if (Object* mapped = map.Lookup(owner)) {
            // The map deals in Object pointers, but T may be an interface that is no Object, so
            // the pointer has to be found again on the copied owner.
            if (T* t = dynamic_cast<T*>(mapped)) dst = Ref<T>::FromOwner(mapped, t);
        }
    }
};

template <>
struct FieldCodec<TextAsset> : FieldCodecBase<TextAsset> {
    static std::string Name() { return "a text file path"; }
    static void Load(const Json& j, TextAsset& v, LoadContext& ctx, const std::string& path);
};

}  // namespace engine

namespace engine {
// Finds the object first, then the part of it that T asks for. JSON null resets the reference,
// whereas a path that leads nowhere has already thrown in LoadReferencedObject.
template <typename T>
void FieldCodec<Ref<T>>::Load(const Json& j, Ref<T>& v, LoadContext& ctx, const std::string& path) {
    const char* want = std::is_same_v<T, GameObject>
                           ? "an object"
                           : (std::is_same_v<T, Transform> ? "a transform" : "a component");
    GameObject* go = LoadReferencedObject(j, ctx, path, want);
    if (!go) {
        v.Reset();
        return;
    }
    if constexpr (std::is_same_v<T, GameObject>) {
        v = Ref<T>(go);
    } else if constexpr (std::is_same_v<T, Transform>) {
        v = Ref<T>(go->transform());
    } else {
        // The first component that is a T, or derives from or implements it, wins. On an object
        // with two matching components, their order decides, and the second cannot be reached by a
        // reference from JSON.
        for (auto& c : go->components()) {
            if (T* t = dynamic_cast<T*>(c.get())) {
                v = Ref<T>::FromOwner(c.get(), t);
                return;
            }
        }
        // Reached only when no component matched, so the field never silently ends up empty
        // because of a wrong target.
        ctx.Fail(path, "\"" + go->name() + "\" has no component of the type this field needs");
    }
}
}  // namespace engine
