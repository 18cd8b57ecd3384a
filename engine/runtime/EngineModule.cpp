/*
 * Registers the engine's component types by name and adds a count of particle effects to the run
 * report. RegisterEngine does both in one call, and has to run before anything looks these types
 * up by name. The report part is a callback without captures: it works from the scene it is
 * handed.
 */
#include "engine/runtime/EngineModule.h"

#include <nlohmann/json.hpp>

#include "engine/animation/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/runtime/RunReport.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

void RegisterEngine() {
    static bool done = false;
    // Later calls return here, so neither the types nor the report callback are added twice. The
    // flag has no lock, so the first call must not race with another.
    if (done) return;
    done = true;

    // ui, input, animation, audio, camera
    ComponentRegistry::Register<Canvas>("Canvas");
    // The names are literals, not derived from the types, so renaming a class leaves its
    // registered name as it was.
    ComponentRegistry::Register<CanvasScaler>("CanvasScaler");
    ComponentRegistry::Register<RectTransform>("RectTransform");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<Joystick>("Joystick");
    ComponentRegistry::Register<LineRenderer>("LineRenderer");
    ComponentRegistry::Register<Animator>("Animator");
    ComponentRegistry::Register<AudioSource>("AudioSource");
    ComponentRegistry::Register<Camera>("Camera");

    // render
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
    ComponentRegistry::Register<Light>("Light");
    ComponentRegistry::Register<RenderSettings>("RenderSettings");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");

    // physics
    ComponentRegistry::Register<BoxCollider>("BoxCollider");
    ComponentRegistry::Register<SphereCollider>("SphereCollider");
    ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider");
    ComponentRegistry::Register<Rigidbody>("Rigidbody");

    // Effects started per kind of particle: every kind the scene loaded, the unused ones at 0.
    RunReport::AddContributor("effects", [](nlohmann::json& report, Scene* scene) {
        // Made an object up front, so a scene without a particle world reports an empty object and
        // not null. Pools named smoke and dust with 3 and 0 effects give smoke 3 and dust 0; if
        // two pools shared a name, the later count would replace the earlier.
        nlohmann::json effects = nlohmann::json::object();
        if (const ParticleWorld* world = ParticleWorld::Find(scene))
            for (const auto& pool : world->pools()) effects[pool->name] = pool->effects;
        report["effects"] = effects;
    });
}

}  // namespace engine
