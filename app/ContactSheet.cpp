/*
 * Draws the unit and skin prefabs one view at a time in a small window and gathers the pixels into
 * one PNG. FindModels lists the prefab files; for each model RunContactSheet has ViewScene write
 * four small scenes as JSON text, loads and steps them, blackens the last two, aims the camera
 * with Frame and renders. Paste then copies the picture to its place on the sheet. Trouble in the
 * setup ends the run through Fail, while a view that does not load leaves a gap and turns the exit
 * status to 1.
 */
#include "app/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/backends/sdl/SdlFile.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/core/Log.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Screen.h"
#include "engine/platform/Application.h"
#include "engine/platform/Files.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSet.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

namespace app {
namespace {

constexpr int kCell = kContactSheetCell;
constexpr int kCardsAcross = kContactSheetCardsAcross;
constexpr int kGap = kContactSheetGap;
constexpr float kFieldOfView = 30;  // degrees: a long lens keeps the proportions true
const engine::Color kPaper = engine::Color::FromBytes(236, 236, 230);

struct Model {
    std::string file;     // relative to the content root
    std::string caption;  // "Blurp", "Astro (skin)"
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "zorblings: %s\n", message.c_str());
    return 1;
}

// Units come first and skins after, each group in the order the folder listing gives. An empty
// result with no error text means the folder was read but held no matching file.
std::vector<Model> FindModels(std::string* error) {
    std::vector<Model> units, skins;
    auto folder = engine::Resources::ContentPath("prefabs", error);
    if (!folder) return {};
    auto names = engine::Files::ListFolder(*folder, error);
    if (!names) return {};
    // Cuts the prefix and ".json" off a file name, or gives an empty string when either is absent.
    // "UnitBlurp.json" has 14 characters, so with "Unit" (n = 4) it keeps 14 - 4 - 5 = 5 from
    // position 4: "Blurp". The size must exceed n + 5, so a bare "Unit.json" is passed over.
    auto stem = [](const std::string& name, const char* prefix) {
        const size_t n = std::strlen(prefix);
        const bool json = name.size() > n + 5 && name.compare(name.size() - 5, 5, ".json") == 0;
        return json && name.compare(0, n, prefix) == 0 ? name.substr(n, name.size() - n - 5) : std::string();
    };
    for (const std::string& name : *names) {
        if (auto unit = stem(name, "Unit"); !unit.empty()) units.push_back({"prefabs/" + name, unit});
        if (auto skin = stem(name, "Skin"); !skin.empty())
            skins.push_back({"prefabs/" + name, skin + " (skin)"});
    }
    units.insert(units.end(), skins.begin(), skins.end());
    return units;
}

// Takes channels from 0 to 1; kPaper becomes "#ecece6". The buffer's eight bytes are just the
// sign, six digits and the closing zero.
std::string Hex(const engine::Color& c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
    return buf;
}

// The model alone under a camera and a sun; in black, the sun and the ambient light are off and the sky is
// paper, so every surface draws as its outline's fill.
std::string ViewScene(const Model& model, bool black, const std::string& caption) {
    const std::string paper = Hex(kPaper);
    std::string settings =
        black ? R"({"type": "RenderSettings", "fog": false, "ambientIntensity": 0, "skyTop": ")" + paper +
                    R"(", "skyHorizon": ")" + paper + R"(", "skyGround": ")" + paper + R"("})"
              : R"({"type": "RenderSettings", "fog": false, "skyTop": "#dfe9f2", "skyHorizon": "#f4f4ee",
                    "skyGround": "#e8e6df"})";
    // The camera gets no place here: Frame sets it once the model's bounds are known. Its angle
    // comes from kFieldOfView, which Frame also works the distance out from, so the two agree;
    // std::to_string writes it as 30.000000, a valid JSON number.
    std::string text = R"({"objects": [
        {"name": "Look", "components": [)" +
                       settings + R"(]},
        {"name": "Sun", "transform": {"rotation": [45, -35, 0]},
         "components": [{"type": "Light", "intensity": )" +
                       std::string(black ? "0" : "1.1") + R"(, "shadows": false}]},
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": )" +
                       std::to_string(kFieldOfView) + R"(, "nearClipPlane": 0.05, "farClipPlane": 200}]},
        {"name": "Model", "prefab": ")" +
                       model.file + R"("})";
    if (!caption.empty())
        text += R"(, {"name": "Caption", "components": [{"type": "Canvas"}], "children": [
            {"name": "Text", "components": [
              {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
               "sizeDelta": [0, 26], "anchoredPosition": [0, 4]},
              {"type": "Text", "text": ")" +
                caption + R"(", "fontSize": 18, "alignment": "MiddleCenter", "richText": false,
               "color": "#33302c"}]}]})";
    return text + "]}";
}

// Points the camera at everything the model draws from a direction, close enough to fill the view.
void Frame(engine::Scene& scene, engine::Camera& camera, const engine::Vector3& from) {
    // Starts inside out, lo at the largest float and hi at the lowest, so the first box counted
    // replaces both.
    engine::Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    if (auto* set = engine::RenderSet::Of(&scene))
        for (engine::MeshRenderer* r : set->meshRenderers) {
            if (!r->isActiveAndEnabled() || r->missingShape()) continue;
            const engine::Bounds b = r->worldBounds();
            lo = glm::min(lo, b.min);
            hi = glm::max(hi, b.max);
        }
    // Still inside out means no renderer counted. The box then shrinks to the origin, and the 0.1
    // floor on the radius keeps the camera off it.
    if (lo.x > hi.x) lo = hi = engine::Vector3(0.0f);
    const engine::Vector3 centre = (lo + hi) * 0.5f;
    // The sphere around the box fits the view whichever way it is turned; the caption takes the foot.
    const float radius = std::max(0.1f, glm::length(hi - lo) * 0.5f);
    // A sphere of radius r just touches the edges of the view at r / sin(half the angle); 1.15
    // adds a margin. For r = 1 and 30 degrees that is 1 / 0.2588 * 1.15, about 4.44.
    const float distance = radius / std::sin(kFieldOfView * 0.5f * engine::math::Deg2Rad) * 1.15f;
    const engine::Vector3 dir = glm::normalize(from);
    // The camera drops by a tenth of the radius but keeps its direction, so the model sits higher
    // in the picture and the foot stays free.
    camera.transform()->SetPosition(centre + dir * distance - engine::Vector3(0, radius * 0.1f, 0));
    camera.transform()->SetForward(-dir);
}

// Changes the materials of a loaded scene, so it has to run after loading and before Render.
// ViewScene has already put out the lights; emissive and shininess are cleared so that a surface
// adds no brightness of its own.
void Blacken(engine::Scene& scene) {
    if (auto* set = engine::RenderSet::Of(&scene))
        for (engine::MeshRenderer* r : set->meshRenderers) {
            // Opaque too: a see-through part (a bubble, a glass helmet) is part of the outline.
            r->material.color = engine::Color(0, 0, 0, 1);
            r->material.emissive = engine::Color(0, 0, 0, 1);
            r->material.shininess = 0;
        }
}

// Copies row by row, four bytes a pixel, and cuts off what runs past the right or bottom edge. The
// corner x0, y0 must itself lie inside the target: left and top are not clipped.
void Paste(const engine::Image8& from, engine::Image8& to, int x0, int y0) {
    for (int y = 0; y < from.height && y0 + y < to.height; ++y)
        std::memcpy(
            &to.rgba[(static_cast<size_t>(y0 + y) * static_cast<size_t>(to.width) + static_cast<size_t>(x0)) *
                     4],
            &from.rgba[static_cast<size_t>(y) * static_cast<size_t>(from.width) * 4],
            static_cast<size_t>(std::min(from.width, to.width - x0)) * 4);
}

}  // namespace

int RunContactSheet(const Options& options) {
    engine::Application::SetHeadless(false);
    std::string error;
    const std::vector<Model> models = FindModels(&error);
    if (models.empty()) return Fail(error.empty() ? "no unit or skin prefabs to draw" : error);

    engine::WindowConfig config;
    config.width = kCell;
    config.height = kCell;
    config.vsync = false;
    auto window = engine::SdlWindow::Open(config, &error);
    if (!window) return Fail(error);
    // On a high-density display the drawable can be larger than the window asked for (440 pixels
    // for 220, say), so the sheet is laid out from w and h and not from kCell.
    const int w = window->drawableWidth(), h = window->drawableHeight();
    engine::Screen::SetSize(w, h);
    auto font = engine::SdlFile::ReadFont(engine::Resources::ContentRoot(), &error);
    if (!font) return Fail(error);
    auto renderer = engine::Renderer::Create(std::move(*font), &error);
    if (!renderer) return Fail("cannot draw: " + error);
    engine::QualitySettings::SetLevel(engine::QualityLevel::High);

    // Rounds the rows up: 5 models at 2 across give (5 + 2 - 1) / 2 = 3. With views of 220 pixels
    // the sheet is then 2 * 880 + 3 * 8 = 1784 wide and 3 * 220 + 4 * 8 = 692 high.
    const int cardWidth = 4 * w, rows = (static_cast<int>(models.size()) + kCardsAcross - 1) / kCardsAcross;
    engine::Image8 sheet;
    sheet.width = kCardsAcross * cardWidth + (kCardsAcross + 1) * kGap;
    sheet.height = rows * h + (rows + 1) * kGap;
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 4, 255);
    // Steps over whole pixels and sets three bytes of the four, so alpha keeps the 255 it was
    // filled with.
    for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i] = 120;
        sheet.rgba[i + 1] = 118;
        sheet.rgba[i + 2] = 112;
    }
    const engine::Vector3 front(0.0f, 0.12f, 1.0f), threeQuarter(0.72f, 0.38f, 0.72f);
    int failures = 0;
    for (size_t m = 0; m < models.size(); ++m) {
        // Model 3 falls in column 3 % 2 = 1 and row 3 / 2 = 1; at 220 pixels a view its corner is
        // 8 + 888 = 896 across and 8 + 228 = 236 down.
        const int x0 = kGap + static_cast<int>(m % kCardsAcross) * (cardWidth + kGap);
        const int y0 = kGap + static_cast<int>(m / kCardsAcross) * (h + kGap);
        int view = 0;
        for (bool black : {false, true})
            for (const engine::Vector3& from : {front, threeQuarter}) {
                const std::string caption = view == 0 ? models[m].caption : "";
                auto scene = engine::SceneLoader::LoadText(ViewScene(models[m], black, caption),
                                                           "contact-sheet/" + models[m].file, &error);
                if (!scene) {
                    engine::Log::Error(error);
                    ++failures;
                    // Counted even so, or the card's later views would slide one place to the
                    // left.
                    ++view;
                    continue;
                }
                engine::Scene::SetActive(scene.get());
                scene->Step(0.0);
                if (black) Blacken(*scene);
                if (auto* camera = engine::Camera::MainOf(scene.get())) Frame(*scene, *camera, from);
                renderer->Render(scene.get(), w, h);
                // Read back before the swap, after which a back buffer's contents are not
                // guaranteed.
                Paste(renderer->ReadPixels(w, h), sheet, x0 + view * w, y0);
                window->SwapBuffers();
                // Let go before the scene is destroyed at the end of this turn, so the active
                // pointer does not outlive it.
                engine::Scene::SetActive(nullptr);
                ++view;
            }
    }
    const std::string png = engine::EncodePng(sheet);
    if (png.empty() || !engine::SdlFile::WriteAll(options.contactSheet, png, &error))
        return Fail("cannot write the contact sheet: " +
                    (error.empty() ? std::string("encoding failed") : error));
    std::printf("%s: %zu models, %d x %d\n", options.contactSheet.c_str(), models.size(), sheet.width,
                sheet.height);
    return failures == 0 ? 0 : 1;
}

}  // namespace app
