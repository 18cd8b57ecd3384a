/*
 * Turns scene and prefab JSON into live objects of a Scene, in two passes. The first walks the
 * document, creates objects and components, and queues each component's JSON; the second loads the
 * queued fields, when the document's whole tree of objects stands. A prefab met on the way is
 * read, built and registered as an asset of the scene, then cloned for each instance. Errors
 * travel as exceptions carrying file and JSON path, and the SceneLoader functions at the end turn
 * them into an error string. Those functions also decide when the scene comes alive and when the
 * parsed document is freed.
 */
#include "engine/assets/SceneLoader.h"

#include <set>
#include <typeinfo>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace engine {

// Works for one load: each SceneLoader function makes its own, so the set of prefabs in progress
// starts empty. It calls neither BeginLoading nor FinishLoading; that is left to the function that
// made it.
class SceneLoaderImpl {
public:
    explicit SceneLoaderImpl(Scene& scene) : _scene(scene) {}

    // One component whose fields still wait to be read. It holds bare pointers to the component
    // and into the JSON tree, so both must stay in place until LoadPendingFields has run.
    struct PendingFields {
        Component* component;
        const ComponentType* type;
        const Json* json;  // inside the document's tree, which outlives the pending list
        // Place of the entry in its file, such as "/objects/2/components/0", used to locate errors
        // in its fields.
        std::string path;
        bool isOverride;  // an override entry also carries the "path" of its target
    };

    // State of one file being loaded. A prefab loaded in the middle of another file gets its own
    // Document, so the two pending lists never mix.
    struct Document {
        std::string file;
        GameObject* root = nullptr;  // prefab documents
        bool asset = false;
        std::vector<PendingFields> pending;
    };

    // The keys are all checked before the scene is touched, so a misspelt one fails with nothing
    // built. After that the parts are applied in a fixed order, whatever their order in the file.
    void LoadSceneDocument(const Json& j, const std::string& file) {
        Document doc;
        doc.file = file;
        if (!j.is_object()) Fail(doc, "", "expected a scene object, found " + JsonTypeName(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (k != "layers" && k != "ignoreLayerCollisions" && k != "objects" && k != "name")
                Fail(doc, "/" + k,
                     "unknown scene key (expected layers, ignoreLayerCollisions, objects, name)");
        }
        // contains() comes before each operator[] here because on a const Json that operator
        // requires the key to exist.
        if (j.contains("name")) {
            if (!j["name"].is_string())
                Fail(doc, "/name", "expected a string, found " + JsonTypeName(j["name"]));
            _scene.SetName(j["name"].get<std::string>());
        }
        // Layers go first: the collision pairs and the objects may give a layer by name, and
        // LayerOf looks that name up in the scene. Read later, a name defined in this same file
        // would be reported as unknown.
        if (j.contains("layers")) LoadLayers(doc, j["layers"]);
        if (j.contains("ignoreLayerCollisions")) LoadCollisions(doc, j["ignoreLayerCollisions"]);
        if (j.contains("objects")) {
            const Json& objs = j["objects"];
            if (!objs.is_array())
                Fail(doc, "/objects", "expected an array of objects, found " + JsonTypeName(objs));
            for (size_t i = 0; i < objs.size(); ++i)
                BuildObject(doc, objs[i], nullptr, "/objects/" + std::to_string(i));
        }
        // Runs once every object in the file exists, so loading a field of the first object
        // already finds the last one in the scene.
        LoadPendingFields(doc);
    }

    // Gives the scene's template for a prefab, building it on first use. `relative` is a path from
    // the content root with its extension, as nothing is added to it. `fromFile` and `fromPath`
    // name the place that refers to the prefab and serve only for error messages.
    GameObject* LoadPrefab(const std::string& relative, const std::string& fromFile,
                           const std::string& fromPath) {
        if (GameObject* cached = _scene.FindAsset(relative)) return cached;
        // A prefab is registered only after its fields are loaded, so the cache cannot stop a
        // cycle; this set does. If a field in A loads B and a field in B loads A, the second
        // request for A finds it here and throws instead of recursing without end.
        if (_loadingPrefabs.count(relative))
            throw ContentError(fromFile, fromPath, "prefab \"" + relative + "\" refers to itself");
        std::string error;
        // Local to this call, so the tree lives through both passes below and is freed on return;
        // by then no pending entry points into it.
        auto document = Resources::ReadDocument(relative, &error);
        if (!document) throw ContentError(fromFile, fromPath, "bad prefab reference: " + error);
        _loadingPrefabs.insert(relative);
        Document doc;
        doc.file = relative;
        doc.asset = true;
        GameObject* root = BuildObject(doc, document->json(), nullptr, "");
        LoadPendingFields(doc);
        _loadingPrefabs.erase(relative);
        // Reached only when both passes succeed, so a prefab that failed is never handed out by
        // FindAsset.
        _scene.RegisterAsset(relative, root);
        return root;
    }

private:
    // Being noreturn, it lets callers go on as if the check had passed, and lets LayerOf end
    // without a return value.
    [[noreturn]] void Fail(const Document& doc, const std::string& path, const std::string& what) {
        throw ContentError(doc.file, path, what);
    }

    void LoadLayers(Document& doc, const Json& layers) {
        if (!layers.is_object())
            Fail(doc, "/layers", "expected an object {\"number\": \"name\"}, found " + JsonTypeName(layers));
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            std::string path = "/layers/" + it.key();
            // Stays -1 when stoi throws, as for "ground" or a number too big for int. A key such
            // as "3x" parses as 3 but uses one character of two, so it is set back to -1; one
            // range check then refuses all these cases.
            int index = -1;
            try {
                size_t used = 0;
                index = std::stoi(it.key(), &used);
                if (used != it.key().size()) index = -1;
            } catch (...) {
            }
            if (index < 0 || index > 31) Fail(doc, path, "expected a layer number from 0 to 31 as the key");
            if (!it.value().is_string())
                Fail(doc, path, "expected a layer name, found " + JsonTypeName(it.value()));
            _scene.SetLayerName(index, it.value().get<std::string>());
        }
    }

    // Accepts a number from 0 to 31 or a layer name. Names are resolved by the scene, also for
    // prefab files, which do not define layers of their own.
    int LayerOf(Document& doc, const Json& j, const std::string& path) {
        if (j.is_number_integer()) {
            int l = j.get<int>();
            if (l < 0 || l > 31) Fail(doc, path, "expected a layer from 0 to 31, found " + std::to_string(l));
            return l;
        }
        if (j.is_string()) {
            int l = _scene.NameToLayer(j.get<std::string>());
            if (l < 0) Fail(doc, path, "unknown layer name \"" + j.get<std::string>() + "\"");
            return l;
        }
        Fail(doc, path, "expected a layer number or name, found " + JsonTypeName(j));
    }

    void LoadCollisions(Document& doc, const Json& pairs) {
        if (!pairs.is_array())
            Fail(doc, "/ignoreLayerCollisions", "expected an array of [layer, layer] pairs");
        for (size_t i = 0; i < pairs.size(); ++i) {
            std::string path = "/ignoreLayerCollisions/" + std::to_string(i);
            if (!pairs[i].is_array() || pairs[i].size() != 2)
                Fail(doc, path, "expected a [layer, layer] pair");
            int a = LayerOf(doc, pairs[i][0], path + "/0"), b = LayerOf(doc, pairs[i][1], path + "/1");
            // Pairs are only ever switched off here; a pair the file does not list keeps the
            // setting the scene had.
            _scene.SetLayersCollide(a, b, false);
        }
    }

    // Sets only the parts the JSON names, so on a prefab instance a lone "position" leaves
    // rotation and scale as the clone has them.
    void LoadTransform(Document& doc, const Json& j, Transform* t, const std::string& path) {
        if (!j.is_object())
            Fail(doc, path, "expected an object with position, rotation, scale, found " + JsonTypeName(j));
        LoadContext ctx = Context(doc);
        for (const auto& [k, value] : j.get_ref<const Json::object_t&>()) {
            std::string p = path + "/" + k;
            if (k == "position") {
                Vector3 v;
                FieldCodec<Vector3>::Load(value, v, ctx, p);
                t->SetLocalPosition(v);
            } else if (k == "rotation") {
                Quaternion q;
                FieldCodec<Quaternion>::Load(value, q, ctx, p);
                t->SetLocalRotation(q);
            } else if (k == "scale") {
                Vector3 v;
                // Scale may be a single number instead of a vector: 2 is passed on as Vector3(2).
                if (value.is_number()) {
                    v = Vector3(value.get<float>());
                } else {
                    FieldCodec<Vector3>::Load(value, v, ctx, p);
                }
                t->SetLocalScale(v);
            } else {
                Fail(doc, p, "unknown transform key (expected position, rotation, scale)");
            }
        }
    }

    // Builds what field loading needs to know about its surroundings. The callback captures `this`
    // and a copy of the file name, so a context must not outlive this loader. For a prefab, the
    // root is taken at the time of the call, so it has to be built first.
    LoadContext Context(Document& doc) {
        LoadContext ctx;
        ctx.file = doc.file;
        ctx.scene = &_scene;
        ctx.documentRoot = doc.asset ? doc.root : nullptr;
        ctx.loadPrefab = [this, file = doc.file](const std::string& prefab, const std::string& path) {
            return LoadPrefab(prefab, file, path);
        };
        return ctx;
    }

    // `key` must be present in `j`; the caller checks, since operator[] on a const Json does not
    // handle a missing key.
    std::string StringField(Document& doc, const Json& j, const char* key, const std::string& path) {
        return StringValue(doc, j[key], key, path);
    }
    std::string StringValue(Document& doc, const Json& v, const char* key, const std::string& path) {
        if (!v.is_string()) Fail(doc, path + "/" + key, "expected a string, found " + JsonTypeName(v));
        return v.get<std::string>();
    }

    // Far deeper than any scene we make, and shallow enough that building, cloning and destroying the
    // tree (all recursive) stay well within the stack, sanitizers included.
    static constexpr int kMaxDepth = 64;

    // Builds one object and, by recursion, its children, leaving component fields in doc.pending.
    // The top object has depth 0, so depth 64 is the last one accepted and a chain of 65 objects
    // still loads.
    GameObject* BuildObject(Document& doc, const Json& j, Transform* parent, const std::string& path,
                            int depth = 0) {
        if (depth > kMaxDepth)
            Fail(doc, path, "objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
        if (!j.is_object()) Fail(doc, path, "expected an object, found " + JsonTypeName(j));
        // One pass over the keys; the object's parts are then read in a fixed order, as below.
        const Json *name = nullptr, *tag = nullptr, *layer = nullptr, *active = nullptr, *transform = nullptr,
                   *components = nullptr, *children = nullptr, *prefabKey = nullptr, *overrides = nullptr;
        // The members as the library keeps them: its own iterator costs more than the walk itself.
        for (const auto& [k, value] : j.get_ref<const Json::object_t&>()) {
            // Points at the value even when it is JSON null. A null pointer below therefore means
            // the key is absent, while "name": null is present and fails as a non-string.
            const Json* v = &value;
            if (k == "name") {
                name = v;
            } else if (k == "tag") {
                tag = v;
            } else if (k == "layer") {
                layer = v;
            } else if (k == "active") {
                active = v;
            } else if (k == "transform") {
                transform = v;
            } else if (k == "components") {
                components = v;
            } else if (k == "children") {
                children = v;
            } else if (k == "prefab") {
                prefabKey = v;
            } else if (k == "overrides") {
                overrides = v;
            } else {
                Fail(doc, path + "/" + k,
                     "unknown object key (expected name, tag, layer, active, transform, components, "
                     "children, prefab, "
                     "overrides)");
            }
        }
        GameObject* go = nullptr;
        if (prefabKey) {
            std::string prefab = StringValue(doc, *prefabKey, "prefab", path);
            GameObject* tmpl = LoadPrefab(prefab, doc.file, path + "/prefab");
            if (doc.asset) Fail(doc, path + "/prefab", "a prefab cannot contain prefab instances");
            // The template stays untouched in the scene's assets and each instance is a clone of
            // it. The clone's own name is replaced only if the entry gives one.
            go = _scene.CloneTree(tmpl, parent);
            if (name) go->SetName(StringValue(doc, *name, "name", path));
        } else {
            std::string given = name ? StringValue(doc, *name, "name", path) : "GameObject";
            // Only the top object of a prefab is created as an asset; its descendants are ordinary
            // objects attached to their parent.
            go = doc.asset && !parent ? _scene.CreateAsset(given) : _scene.CreateGameObject(given, parent);
        }
        // Parents are created before their children, so the first object to get here is the root,
        // and later ones leave it alone. It is set before LoadTransform below, which already makes
        // a context from it.
        if (doc.asset && !doc.root) doc.root = go;
        if (tag) go->SetTag(StringValue(doc, *tag, "tag", path));
        if (layer) go->SetLayer(LayerOf(doc, *layer, path + "/layer"));
        if (active) {
            if (!active->is_boolean())
                Fail(doc, path + "/active", "expected a boolean, found " + JsonTypeName(*active));
            go->SetActive(active->get<bool>());
        }
        if (transform) LoadTransform(doc, *transform, go->transform(), path + "/transform");
        if (components) {
            const Json& comps = *components;
            if (!comps.is_array())
                Fail(doc, path + "/components", "expected an array, found " + JsonTypeName(comps));
            for (size_t i = 0; i < comps.size(); ++i) {
                std::string cpath = path + "/components/" + std::to_string(i);
                const Json& cj = comps[i];
                auto typeIt = cj.is_object() ? cj.find("type") : cj.end();
                if (typeIt == cj.end() || !typeIt->is_string())
                    Fail(doc, cpath, "expected a component object with a \"type\" string");
                const std::string& typeName = typeIt->get_ref<const std::string&>();
                const ComponentType* type = ComponentRegistry::Find(typeName);
                if (!type) Fail(doc, cpath + "/type", "unknown component type \"" + typeName + "\"");
                // The component is attached now with its fields unread, so overrides and the
                // second pass can find it.
                Component* c = go->AddComponent(type->create());
                auto enabledIt = cj.find("enabled");
                if (enabledIt != cj.end()) {
                    if (!enabledIt->is_boolean()) Fail(doc, cpath + "/enabled", "expected a boolean");
                    c->SetEnabled(enabledIt->get<bool>());
                }
                // Queued in document order: an object's components come first, then its overrides,
                // then the entries of its children.
                doc.pending.push_back({c, type, &cj, std::move(cpath), false});
            }
        }
        // Handled before "children", so an override path can reach objects that came with the
        // prefab but not children this entry adds to the instance.
        if (overrides) {
            if (!prefabKey) Fail(doc, path + "/overrides", "overrides belong to prefab instances");
            const Json& ovs = *overrides;
            if (!ovs.is_array())
                Fail(doc, path + "/overrides", "expected an array, found " + JsonTypeName(ovs));
            for (size_t i = 0; i < ovs.size(); ++i) {
                std::string opath = path + "/overrides/" + std::to_string(i);
                const Json& oj = ovs[i];
                if (!oj.is_object() || !oj.contains("type") || !oj["type"].is_string())
                    Fail(doc, opath, "expected an override object with a \"type\" string");
                std::string sub = oj.contains("path") ? StringField(doc, oj, "path", opath) : "";
                // An absent or empty path means the instance's own root.
                Transform* target = sub.empty() ? go->transform() : go->transform()->Find(sub);
                if (!target) Fail(doc, opath + "/path", "no child \"" + sub + "\" in the instance");
                std::string typeName = oj["type"].get<std::string>();
                const ComponentType* type = ComponentRegistry::Find(typeName);
                if (!type) Fail(doc, opath + "/type", "unknown component type \"" + typeName + "\"");
                // Takes the first component of that type; with two of the same type on one object,
                // an override reaches the first only.
                Component* found = nullptr;
                for (auto& c : target->gameObject()->components()) {
                    const Component& component = *c;  // typeid of a plain reference: no call inside it
                    if (ComponentRegistry::Find(typeid(component)) == type) {
                        found = c.get();
                        break;
                    }
                }
                if (!found) Fail(doc, opath, "\"" + target->gameObject()->name() + "\" has no " + typeName);
                doc.pending.push_back({found, type, &oj, std::move(opath), true});
            }
        }
        if (children) {
            const Json& ch = *children;
            if (!ch.is_array()) Fail(doc, path + "/children", "expected an array, found " + JsonTypeName(ch));
            for (size_t i = 0; i < ch.size(); ++i)
                BuildObject(doc, ch[i], go->transform(), path + "/children/" + std::to_string(i), depth + 1);
        }
        return go;
    }

    // Second pass. A load may come back through ctx.loadPrefab into LoadPrefab, which fills the
    // pending list of its own Document, so the list walked here does not change underfoot.
    void LoadPendingFields(Document& doc) {
        LoadContext ctx = Context(doc);
        for (auto& p : doc.pending) p.type->load(*p.json, *p.component, ctx, p.path, p.isOverride);
        doc.pending.clear();
    }

    Scene& _scene;
    std::set<std::string> _loadingPrefabs;
};

namespace {
void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}
}  // namespace

// Adds to a scene that already exists, so failure cannot discard it: objects built before the
// error remain, and FinishLoading runs on every handled path to match BeginLoading.
bool SceneLoader::Append(Scene& scene, const Json& json, const std::string& fileLabel, std::string* error) {
    SceneLoaderImpl impl(scene);
    scene.BeginLoading();
    try {
        impl.LoadSceneDocument(json, fileLabel);
    } catch (const ContentError& e) {
        SetError(error, e.what());
        scene.FinishLoading();  // what was built comes alive; callers of Append own the outcome
        return false;
    } catch (const std::exception& e) {
        // The label is added here because a general exception does not know the file; a
        // ContentError was given file and path when thrown.
        SetError(error, fileLabel + ": " + e.what());
        scene.FinishLoading();
        return false;
    }
    scene.FinishLoading();
    return true;
}

namespace {
// Builds a scene from its document and brings it alive. `dropDocument` runs once the objects are built,
// before any of them wakes: a document read for this load alone is freed then, and the memory it held
// serves what the objects' Awake and OnEnable allocate.
template <typename Drop>
std::unique_ptr<Scene> BuildScene(const Json& json, const std::string& fileLabel, std::string* error,
                                  Drop&& dropDocument) {
    // Owned here until success. An error return destroys the scene without its having been made
    // active or finished.
    auto scene = std::make_unique<Scene>(fileLabel);
    SceneLoaderImpl impl(*scene);
    scene->BeginLoading();
    try {
        impl.LoadSceneDocument(json, fileLabel);
    } catch (const ContentError& e) {
        SetError(error, e.what());
        return nullptr;  // nothing came alive: no hook of the half-built scene ever ran
    } catch (const std::exception& e) {
        SetError(error, fileLabel + ": " + e.what());
        return nullptr;
    }
    // Must stay after LoadSceneDocument, whose pending entries point into the document, and
    // nothing below may read `json`: for LoadText it is now an empty value, for LoadFile a
    // dangling reference.
    dropDocument();
    // The newest scene is the active one: its Awake hooks already find objects through it.
    Scene::SetActive(scene.get());
    scene->FinishLoading();
    return scene;
}
}  // namespace

// The caller owns `json`, so there is nothing to drop.
std::unique_ptr<Scene> SceneLoader::LoadJson(const Json& json, const std::string& fileLabel,
                                             std::string* error) {
    return BuildScene(json, fileLabel, error, [] {});
}

std::unique_ptr<Scene> SceneLoader::LoadText(const std::string& text, const std::string& fileLabel,
                                             std::string* error) {
    Json json;
    try {
        json = ParseContentJson(text);
    } catch (const Json::exception& e) {  // a syntax error, or a number no double holds
        SetError(error, fileLabel + ": not valid JSON: " + e.what());
        return nullptr;
    }
    // Assigning an empty value frees the tree, while the variable itself lives on until BuildScene
    // returns.
    return BuildScene(json, fileLabel, error, [&json] { json = Json(); });
}

std::unique_ptr<Scene> SceneLoader::LoadFile(const std::string& relativePath, std::string* error) {
    std::string err;
    auto document = Resources::ReadDocument(relativePath, &err);
    if (!document) {
        // ReadDocument's message already begins with the path, so no label is put before it.
        SetError(error, err);
        return nullptr;
    }
    // Drop clears the document's pointer, so the destructor that runs later finds nothing left to
    // free.
    return BuildScene(document->json(), relativePath, error, [&document] { document->Drop(); });
}

// Returns the scene's shared template, not an instance; asking again for the same path gives the
// same object. With no referring file, the prefab's own path stands in as the place to blame in
// errors.
GameObject* SceneLoader::LoadPrefab(Scene& scene, const std::string& relativePath, std::string* error) {
    SceneLoaderImpl impl(scene);
    try {
        return impl.LoadPrefab(relativePath, relativePath, "");
    } catch (const ContentError& e) {
        SetError(error, e.what());
        return nullptr;
    }
}

}  // namespace engine
