// Colour tags in labels, and the label component's caching of its parsed runs.
#include <gtest/gtest.h>

#include "ComponentsTest.h"
#include "engine/assets/SceneLoader.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// Checks how colour tags split a label into runs, first on ParseRichText alone and then through
// the Text component. A run is a stretch of text with one colour, one line number and a flag
// telling whether a tag coloured it. That flag lets a label change its own colour later without
// touching tagged text. The component tests read Runs() between changes to text and colour, so
// runs kept from an earlier state would show up as wrong.
const Color kBase = Color::FromBytes(10, 20, 30);
const Color kYellow = Color::FromBytes(255, 255, 0);
const Color kGreen = Color::FromBytes(0, 128, 0);
const Color kRed = Color::FromBytes(255, 0, 0);

// Builds an expected run. Untagged text has to pass false explicitly, even when its colour is the
// base one.
TextRun R(const char* text, Color c, int line, bool tagged = true) {
    return {text, c, line, tagged};
}

class TextTest : public componenttest::ComponentsTest {};

}  // namespace

// The line break itself is in no run; it ends the run and raises the line number. A malformed or
// unknown tag stays in the text as written. In the last case #0a141e is 10, 20, 30, the same
// colour as kBase, yet "b" stays a separate run because its tagged flag differs.
TEST(RichText, ParseTable) {
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
        int lines;
    };
    const Case cases[] = {
        // The conveyor's price label: income in yellow, a line break, the price in green.
        {"<color=yellow>$1.50K/s\n<color=green>2.50M", {R("$1.50K/s", kYellow, 0), R("2.50M", kGreen, 1)}, 2},
        {"Collect\n12", {R("Collect", kBase, 0, false), R("12", kBase, 1, false)}, 2},
        {"a<color=#ff0000>b</color>c",
         {R("a", kBase, 0, false), R("b", kRed, 0), R("c", kBase, 0, false)},
         1},
        {"<color=\"red\">x<color=#00800080>y</color>z</color>w",
         {R("x", kRed, 0), R("y", Color::FromBytes(0, 128, 0, 128), 0), R("z", kRed, 0),
          R("w", kBase, 0, false)},
         1},
        {"<COLOR=Yellow>x", {R("<COLOR=Yellow>x", kBase, 0, false)}, 1},  // the tag itself is lower case
        {"<color=YELLOW>x", {R("x", kYellow, 0)}, 1},                     // names are not
        {"<b>bold</b>", {R("<b>bold</b>", kBase, 0, false)}, 1},
        {"<color=mauve>x</color>", {R("<color=mauve>x</color>", kBase, 0, false)}, 1},
        {"<color=#12345>x", {R("<color=#12345>x", kBase, 0, false)}, 1},
        {"1 < 2 <color=red>!", {R("1 < 2 ", kBase, 0, false), R("!", kRed, 0)}, 1},
        {"<color=red\n>x", {R("<color=red", kBase, 0, false), R(">x", kBase, 1, false)}, 2},
        {"unclosed <", {R("unclosed <", kBase, 0, false)}, 1},
        {"</color>x", {R("</color>x", kBase, 0, false)}, 1},
        {"<color=red></color>", {}, 1},
        {"\n\n", {}, 3},
        {"", {}, 1},
        // Text after a tag that changes nothing continues the run; a tagged white stays apart from the base.
        {"<color=red>a</color><color=red>b", {R("ab", kRed, 0)}, 1},
        {"a<color=#0a141e>b", {R("a", kBase, 0, false), R("b", kBase, 0)}, 1},
    };
    // One vector serves all the cases, so the parser has to replace what it holds. Runs left over
    // from an earlier case would fail the cases that expect none.
    std::vector<TextRun> runs;
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The result is the number of lines, one more than the number of line breaks: "" gives 1,
        // and two breaks give 3 even though there are no runs.
        EXPECT_EQ(ParseRichText(c.text, kBase, runs), c.lines);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST(RichText, DeepNestingIsCappedNotGrown) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "<color=red>";
    text += "x";
    std::vector<TextRun> runs;
    ParseRichText(text, kBase, runs);
    // Sixteen levels apply; the rest, and the x, are text in the innermost colour.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].color, kRed);
    // The tag is 11 characters long, so 16 applied tags take 176 characters off the front. What
    // remains is 24 tags as plain text plus the x, 265 characters in one run.
    EXPECT_EQ(runs[0].text, text.substr(16 * 11));
}

TEST_F(TextTest, LabelRunsFollowTextColourAndRichFlag) {
    Scene scene;
    Scene::SetActive(&scene);
    auto* label = scene.CreateGameObject("Info")->AddComponent<Text>();
    label->SetColor(kBase);
    label->SetText("<color=yellow>$3/s</color>\n2");
    ASSERT_EQ(label->Runs().size(), 2u);
    EXPECT_EQ(label->lineCount(), 2);
    EXPECT_EQ(label->PlainText(), "$3/s\n2");

    // A colour flash repaints only what no tag coloured.
    label->SetColor(kGreen);
    // Run 0 was coloured by its tag and keeps yellow; run 1 is untagged and follows the label's
    // new colour.
    EXPECT_EQ(label->Runs()[0].color, kYellow);
    EXPECT_EQ(label->Runs()[1].color, kGreen);

    label->SetText("$4/s");
    EXPECT_EQ(label->Runs(), (std::vector<TextRun>{R("$4/s", kGreen, 0, false)}));

    // Switched off before the new text is set, so the tag in it is kept as ordinary characters and
    // the run takes the label's own colour.
    label->richText = false;
    label->SetText("<color=red>x");
    EXPECT_EQ(label->Runs(), (std::vector<TextRun>{R("<color=red>x", kGreen, 0, false)}));
    EXPECT_FALSE(label->raycastTarget) << "labels let pointers through by default";
}

TEST_F(TextTest, LoadedAndCopiedLabelsParseTheirOwnText) {
    std::string error;
    auto scene = SceneLoader::LoadText(R"({"objects": [{"name": "Plate", "components": [
        {"type": "Text", "text": "<color=red>Tobini", "fontSize": 22, "alignment": "MiddleCenter",
         "color": "#0a141eff"}]}]})",
                                       "plate.json", &error);
    ASSERT_TRUE(scene) << error;
    Scene::SetActive(scene.get());
    GameObject* plate = scene->Find("Plate");
    auto* label = plate->GetComponent<Text>();
    EXPECT_EQ(label->fontSize, 22);
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    // Reading the runs here means the original has already parsed its text when it is copied next.
    // The copy must then show runs for its own text, not the ones it was copied with. Its base
    // colour, 0a141e, is kBase and comes along with the copy.
    EXPECT_EQ(label->Runs(), (std::vector<TextRun>{R("Tobini", kRed, 0)}));
    GameObject* copy = scene->Instantiate(plate);
    copy->GetComponent<Text>()->SetText("Melonini");
    EXPECT_EQ(copy->GetComponent<Text>()->Runs(), (std::vector<TextRun>{R("Melonini", kBase, 0, false)}));
    EXPECT_EQ(label->Runs()[0].text, "Tobini");

    auto bad = SceneLoader::LoadText(R"({"objects": [{"name": "P", "components": [
        {"type": "Text", "alignment": "Middle"}]}]})",
                                     "bad.json", &error);
    // "Middle" is no alignment name, so the whole load fails. The message leads to the field by
    // position: first object, first component.
    EXPECT_FALSE(bad);
    EXPECT_NE(error.find("bad.json: /objects/0/components/0/alignment"), std::string::npos) << error;
}
