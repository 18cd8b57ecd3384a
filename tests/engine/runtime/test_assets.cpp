// Scene and prefab files, reflection, Instantiate's reference remapping, content errors, resources.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Loads scenes, prefabs and resources from inline JSON and fixture files, then checks the objects,
// references and error messages that come out. Aimer and Tuning are the test data: each lists its
// loadable fields in a Reflect template, and Aimer covers references, a list, a nested struct, an
// enum, a colour and a vector. The AssetsTest fixture registers Aimer and points the content root,
// which is shared static state, at the fixtures for each test, then puts the old root back. The
// last part feeds the same text to ParseContentJson and to Json::parse and compares values, number
// types and messages.
enum class AimMode { Slow, Fast };

// Used both as a nested field of Aimer and as a resource of its own. The defaults differ from the
// values the fixtures set, so a field that was left out can be told from one that was read.
struct Tuning {
    int gain = 1;
    std::string label = "cold";
    // Pairs a JSON key with a member pointer, so the list needs no instance.
    template <class R>
    static void Reflect(R& r) {
        r.Field("gain", &Tuning::gain);
        r.Field("label", &Tuning::label);
    }
};

class Aimer : public Component {
public:
    float speed = 1.0f;
    Ref<Transform> barrel;
    Ref<GameObject> self;
    // Filled from {"prefab": path} rather than {"ref": path}, so it points at a template outside
    // the scene.
    Ref<GameObject> spawn;
    Ref<Aimer> peer;
    std::vector<Ref<Transform>> others;
    Tuning tuning;
    AimMode mode = AimMode::Slow;
    Color tint;
    Vector3 offset{0};
    // Not listed in Reflect, so it is no field of the file format; Awake sets it.
    bool awakeSawBarrel = false;
    // Records whether the reference was already set when Awake ran. Looking at barrel after
    // loading could not show that order.
    void Awake() override { awakeSawBarrel = static_cast<bool>(barrel); }
    // The unknown-field test expects a message that lists "speed, barrel" first, so keep these two
    // at the head of the list.
    template <class R>
    static void Reflect(R& r) {
        r.Field("speed", &Aimer::speed);
        r.Field("barrel", &Aimer::barrel);
        r.Field("self", &Aimer::self);
        r.Field("spawn", &Aimer::spawn);
        r.Field("peer", &Aimer::peer);
        r.Field("others", &Aimer::others);
        r.Field("tuning", &Aimer::tuning);
        r.Field("mode", &Aimer::mode);
        r.Field("tint", &Aimer::tint);
        r.Field("offset", &Aimer::offset);
    }
};

}  // namespace

// A specialization must stand in a namespace that encloses engine, which is why the unnamed
// namespace is closed around it. It also has to come before anything that instantiates
// EnumNames<AimMode>.
template <>
struct engine::EnumNames<AimMode> {
    // The tests read these entries both ways: "mode": 1 gives Fast, and the error for "Medium"
    // lists the names in this order, "Slow, Fast".
    static constexpr std::pair<const char*, AimMode> values[] = {{"Slow", AimMode::Slow},
                                                                 {"Fast", AimMode::Fast}};
};

namespace {

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        ComponentRegistry::Register<Aimer>("Aimer");
        // Must be read before the next line changes the root, or TearDown would restore the
        // fixture folder.
        previousRoot = Resources::ContentRoot();
        Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/runtime");
    }
    // GoogleTest runs this even after a failed ASSERT in the test body, so the next test starts
    // from the old root.
    void TearDown() override { Resources::SetContentRoot(previousRoot); }
    // Returns null when loading fails. The name "test.json" is what error messages start with. The
    // caller's error is overwritten on success too, so it never keeps an older message.
    std::unique_ptr<Scene> Load(const std::string& text, std::string* error = nullptr) {
        std::string e;
        auto s = SceneLoader::LoadText(text, "test.json", &e);
        if (error) *error = e;
        return s;
    }
    std::string previousRoot;
};

}  // namespace

TEST_F(AssetsTest, SceneFieldsLayersAndReferencesLoad) {
    std::string error;
    // A refers to B and B/Tip, which come later in the text, so references can only be resolved
    // once all the objects exist.
    auto scene = Load(R"({
      "layers": {"8": "Player", "9": "Bots"},
      "ignoreLayerCollisions": [["Player", "Bots"]],
      "objects": [
        {"name": "A", "layer": "Player", "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2},
         "components": [{"type": "Aimer", "speed": 4, "barrel": {"ref": "B/Tip"}, "peer": {"ref": "B"},
                          "tint": "#ff800080", "offset": [1, 0, -1], "mode": 1}]},
        {"name": "B", "components": [{"type": "Aimer", "enabled": false}],
         "children": [{"name": "Tip", "active": false}]}
      ]})",
                      &error);
    ASSERT_TRUE(scene) << error;
    auto* a = scene->Find("A")->GetComponent<Aimer>();
    EXPECT_FLOAT_EQ(a->speed, 4.0f);
    EXPECT_TRUE(a->awakeSawBarrel);  // fields are in place before any Awake
    EXPECT_EQ(a->barrel.Get(), scene->FindByPath("B/Tip")->transform());
    // The file names just the object "B"; the field's type picks the component on it.
    EXPECT_EQ(a->peer.Get(), scene->Find("B")->GetComponent<Aimer>());
    EXPECT_FALSE(a->peer->enabled());
    EXPECT_EQ(a->mode, AimMode::Fast);
    // "#ff800080" is read as red, green, blue, alpha: green and alpha are both hex 80, which is
    // 128 of 255, about 0.502.
    EXPECT_NEAR(a->tint.g, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(a->tint.a, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(a->gameObject()->layer(), 8);
    EXPECT_FALSE(scene->LayersCollide(8, 9));
    // Ignoring the pair 8 and 9 must leave layer 8 colliding with itself.
    EXPECT_TRUE(scene->LayersCollide(8, 8));
    EXPECT_NEAR(a->transform()->localScale().y, 2.0f, 1e-6f);
    // Angles in the file are degrees: 90 about y turns forward onto +x.
    EXPECT_NEAR(a->transform()->forward().x, 1.0f, 1e-5f);
}

TEST_F(AssetsTest, InstantiateRemapsReferencesIntoTheCopy) {
    std::string error;
    auto scene = Load(R"({"objects": [{"name": "Spawner", "components": [
        {"type": "Aimer", "spawn": {"prefab": "prefabs/Turret.json"}}]}]})",
                      &error);
    ASSERT_TRUE(scene) << error;
    Scene::SetActive(scene.get());
    auto* spawner = scene->Find("Spawner")->GetComponent<Aimer>();
    const GameObject* tmpl = spawner->spawn.Get();
    ASSERT_NE(tmpl, nullptr);
    EXPECT_TRUE(tmpl->IsAsset());
    EXPECT_EQ(scene->Find("Turret"), nullptr);  // templates are not in the scene

    // The quaternion takes w first, so this is no rotation, and the barrel checked below keeps its
    // z offset of 2.
    GameObject* a = scene->Instantiate(tmpl, Vector3(5, 0, 0), Quaternion(1, 0, 0, 0));
    // A second copy, to show that two copies do not share a barrel.
    GameObject* b = scene->Instantiate(tmpl);
    EXPECT_EQ(a->name(), "Turret(Clone)");
    EXPECT_EQ(a->tag(), "Enemy");
    auto* aim = a->GetComponent<Aimer>();
    Transform* barrel = a->transform()->Find("Base/Barrel");
    ASSERT_NE(barrel, nullptr);
    EXPECT_FALSE(barrel->gameObject()->activeSelf());
    EXPECT_EQ(aim->barrel.Get(), barrel);  // into the copy, not the template
    EXPECT_EQ(aim->self.Get(), a);
    // References inside a list are remapped one by one, like single fields.
    ASSERT_EQ(aim->others.size(), 2u);
    EXPECT_EQ(aim->others[1].Get(), barrel);
    EXPECT_EQ(aim->tuning.gain, 3);
    EXPECT_EQ(aim->tuning.label, "hot");
    EXPECT_FLOAT_EQ(aim->speed, 2.5f);
    EXPECT_NE(b->GetComponent<Aimer>()->barrel.Get(), barrel);
    // The 5 comes from the position given to Instantiate and the 2 in z from the prefab's own
    // offsets.
    EXPECT_NEAR(barrel->position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(barrel->position().z, 2.0f, 1e-5f);
    EXPECT_TRUE(aim->awakeSawBarrel);

    // Copying a live scene object works the same way.
    GameObject* c = scene->Instantiate(a);
    EXPECT_EQ(c->name(), "Turret(Clone)(Clone)");
    // The copy of a copy must point at its own barrel, not at the one in a.
    EXPECT_EQ(c->GetComponent<Aimer>()->barrel.Get(), c->transform()->Find("Base/Barrel"));
}

TEST_F(AssetsTest, PrefabInstancesInSceneFilesWithOverrides) {
    std::string error;
    auto scene = Load(R"({"objects": [{"prefab": "prefabs/Turret.json", "name": "T1",
        "transform": {"position": [0, 0, 9]},
        "overrides": [{"type": "Aimer", "speed": 7}]}]})",
                      &error);
    ASSERT_TRUE(scene) << error;
    auto* t1 = scene->Find("T1");
    ASSERT_NE(t1, nullptr);
    // The override replaces the prefab's 2.5. Fields it does not name, such as barrel, keep what
    // the prefab gave them.
    EXPECT_FLOAT_EQ(t1->GetComponent<Aimer>()->speed, 7.0f);
    EXPECT_EQ(t1->GetComponent<Aimer>()->barrel.Get(), t1->transform()->Find("Base/Barrel"));
}

TEST_F(AssetsTest, ContentErrorsNameFilePathAndExpectation) {
    struct Case {
        const char* json;
        // A part of the message is enough, so long messages can be given by their telling piece.
        const char* expected;
    };
    // The path in a message counts from zero: /objects/0/components/0/speed is the speed of the
    // first component of the first object. An error inside a prefab names the prefab's file and a
    // path within it.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Aimer", "speed": "fast"}]}]})",
         "test.json: /objects/0/components/0/speed: expected a number, found a string"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Aimer", "barrel": {"ref": "Nowhere/Tip"}}]}]})",
         "test.json: /objects/0/components/0/barrel: reference to \"Nowhere/Tip\": no such object"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Aimer", "spawn": {"prefab": "prefabs/Missing.json"}}]}]})",
         "test.json: /objects/0/components/0/spawn: bad prefab reference: prefabs/Missing.json: cannot open"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Aimer", "spawn": {"prefab": "../../etc/passwd"}}]}]})",
         "not a path inside the content folder"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "test.json: /objects/0/components/0/type: unknown component type \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Aimer", "sped": 1}]}]})",
         "test.json: /objects/0/components/0/sped: unknown field of Aimer (fields: speed, barrel"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Aimer", "offset": [1, 2]}]}]})",
         "/objects/0/components/0/offset: expected an array [x, y, z], found an array of 2"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Aimer", "mode": "Medium"}]}]})",
         "unknown value \"Medium\" (one of: Slow, Fast)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Aimer", "peer": {"ref": "B"}}]}, {"name": "B"}]})",
         "/objects/0/components/0/peer: \"B\" has no component of the type this field needs"},
        {R"({"objects": [{"name": "A", "layer": "Nope"}]})", "/objects/0/layer: unknown layer name \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Aimer", "spawn": {"prefab": "prefabs/BadType.json"}}]}]})",
         "prefabs/BadType.json: /components/0/speed: expected a number, found a string"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Aimer", "spawn": {"prefab": "prefabs/Loop.json"}}]}]})",
         "prefab \"prefabs/Loop.json\" refers to itself"},
        {R"({"objects": [{"name": "A", "colour": 1}]})", "/objects/0/colour: unknown object key"},
        {R"({"objects": [)", "test.json: not valid JSON"},
        {R"({"objects": [{"name": "A", "transform": {"position": [0, 1e400, 0]}}]})",
         "test.json: not valid JSON"},  // a number no double holds
        {R"([1, 2])", "test.json: /: expected a scene object, found an array"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto scene = Load(c.json, &error);
        // One bad field fails the whole load; no partly built scene comes back.
        EXPECT_EQ(scene, nullptr) << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << "got: " << error << "\nwanted: " << c.expected;
    }
}

TEST_F(AssetsTest, ResourcesLoadByPathWithDefaultsAndErrors) {
    // The path leaves out the Resources folder and the extension: "Test/Missing" below is reported
    // as Resources/Test/Missing.json.
    auto tuning = Resources::Load<Tuning>("Test/Tuning");
    ASSERT_TRUE(tuning);
    EXPECT_EQ(tuning->gain, 9);
    EXPECT_EQ(tuning->label, "cold");  // left out of the file: construction default
    LogCapture cap;
    // A missing resource gives an empty result and exactly one logged error, not an exception.
    EXPECT_FALSE(Resources::Load<Tuning>("Test/Missing"));
    EXPECT_EQ(cap.Count(LogLevel::Error, "Resources/Test/Missing.json"), 1);
    auto names = Resources::LoadText("Test/Names");
    ASSERT_TRUE(names);
    EXPECT_EQ(names->text, "line one\nline two\n");
    EXPECT_EQ(names->name, "Names");
}

// Content is parsed by a reader of its own: every text must give the same value, number types included,
// or fail with the same message, as the library's parser.
namespace {
void ExpectSameJson(const Json& got, const Json& want, const std::string& at, const std::string& label) {
    ASSERT_EQ(got.type(), want.type())
        << label << " at " << at << ": " << got.dump() << " vs " << want.dump();
    if (want.is_object()) {
        // Equal sizes plus every wanted key being found rules out extra keys in got.
        ASSERT_EQ(got.size(), want.size()) << label << " at " << at;
        for (auto it = want.begin(); it != want.end(); ++it) {
            // Must stop here if the key is missing: indexing a const Json object with an absent
            // key is undefined.
            ASSERT_TRUE(got.contains(it.key())) << label << " at " << at << ": no " << it.key();
            ExpectSameJson(got[it.key()], it.value(), at + "/" + it.key(), label);
        }
    } else if (want.is_array()) {
        ASSERT_EQ(got.size(), want.size()) << label << " at " << at;
        for (size_t i = 0; i < want.size(); ++i)
            ExpectSameJson(got[i], want[i], at + "/" + std::to_string(i), label);
    } else {
        EXPECT_EQ(got, want) << label << " at " << at;
        // -0.0 == 0.0 is true, so a lost minus sign shows only in the sign bit.
        if (want.is_number_float()) {
            EXPECT_EQ(std::signbit(got.get<double>()), std::signbit(want.get<double>()))
                << label << " at " << at;
        }
    }
}
}  // namespace

TEST(ContentJson, ParsesAsTheLibraryDoes) {
    // Covers all four outcomes. If both parse, the values are compared; if both throw, the
    // messages are. If only the library throws, wantError is not empty and the first check fails;
    // if only the content reader throws, its message is compared with an empty one and fails.
    auto expectSame = [](const std::string& text, const std::string& label) {
        Json want;
        std::string wantError;
        try {
            want = Json::parse(text);
        } catch (const Json::exception& e) {
            wantError = e.what();
        }
        try {
            Json got = ParseContentJson(text);
            EXPECT_TRUE(wantError.empty()) << label << " parsed, but the library says: " << wantError;
            ExpectSameJson(got, want, "", label);
        } catch (const Json::exception& e) {
            EXPECT_EQ(e.what(), wantError) << label;
        }
    };
    // The third number row sits on the integer limits: 18446744073709551615 is the largest
    // unsigned 64-bit value and -9223372036854775808 the smallest signed one. The neighbour just
    // past each no longer fits an integer and becomes a float.
    std::vector<std::string> cases = {
        "{\n  \"a\" : [ 1 ,\t2 ],\r\n  \"b\": { }, \"c\": [], \"d\": [[], {}]\n}\n",
        "[0, 7, -0, -12, 123456789012345678, -123456789012345678]",  // unsigned, and signed when negative
        "[18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
        "[1.5, -0.0, 0.1e-5, 1E+2, 2e0, 1.0, 0.30000000000000004, 5e-324]",
        "[1e400]",
        "[-1e400]",  // no double holds them
        "[01]",
        "[1.]",
        "[.5]",
        "[-]",
        "[+1]",
        "[1e]",
        "[1e+]",
        "[0x10]",
        "{\"a\": 1, \"a\": [2]}",  // a repeated key: the last value
        "{\"k\": \"  spaced \\\" \\\\ \\/ \\b\\f\\n\\r\\t\"}",
        "[\"\\u00e9\", \"\\ud83d\\ude00\"]",
        "[\"\\ud800\"]",
        "[\"\\x\"]",
        "[\"caf\xC3\xA9\"]",
        "[\"\xFF\"]",
        "[\"tab\there\"]",  // beyond ASCII, bad UTF-8, a raw control character
        "[true, false, null]",
        "[nul]",
        "[truex]",
        "[1 2]",
        "[\"a\" \"b\"]",
        "{\"a\" 1}",
        "{,}",
        "[1,]",
        "{\"a\":1,}",
        "{1: 2}",
        "[1]x",
        " [1] ",
        "[1]]",
        "{\"a\": 1",
        "  \xEF\xBB\xBF{}",
        "\xEF\xBB\xBF {\"x\": 1}",
        "{\n  \"a\": 1,\n  \"b\": [1,\n  2,,\n]}",  // the error names line 3
        "",
        "   ",
        "\"just a string\"",
        "42",
        std::string(300, '[') + std::string(300, ']'),  // deeper than the reader goes itself
        std::string(150, '[') + "{\"k\": 1}" + std::string(150, ']'),
        std::string(500, '['),
    };
    // The label is cut to 80 characters so that the cases with hundreds of brackets stay readable.
    for (const auto& c : cases) expectSame(c, "case " + c.substr(0, 80));

    // The source folder, not the engine's default root: a web build's default is the page's packed copy.
    namespace fs = std::filesystem;
    // This is a plain TEST without the fixture, so the root is saved by hand.
    const std::string saved = Resources::ContentRoot();
    Resources::SetContentRoot(ZORB_CONTENT_DIR);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(ZORB_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        // ReadContentFile takes a path relative to the content root, hence the conversion from the
        // iterator's full path.
        auto text = Resources::ReadContentFile(fs::relative(entry.path(), ZORB_CONTENT_DIR).string());
        ASSERT_TRUE(text) << entry.path();
        expectSame(*text, entry.path().string());
        ++files;
    }
    Resources::SetContentRoot(saved);
    // Without this, a folder holding no JSON would pass with nothing compared.
    EXPECT_GT(files, 20);  // the shipped content was found
}
