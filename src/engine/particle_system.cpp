/*
 * Registers both particle components with the type registry, so that their members can be reached
 * by name.
 */
#include "engine/particle_system.h"

#include "engine/type_registry.h"

namespace engine {

// The renderer befriends this struct, which lets Register take the address of the private
// material_.
struct ParticleSystemRendererFields {
    static void Register(TypeBuilder<ParticleSystemRenderer>& type) {
        using R = ParticleSystemRenderer;
        // Both material properties share one getter and setter, so writing either changes the same
        // material_.
        type.Base<Component>()
            .Field("sortingOrder", &R::sortingOrder)
            .Field("sortingLayerID", &R::sortingLayerID)
            .Field("sortingLayerName", &R::sortingLayerName)
            .Field("m_Material", &R::material_)
            .Property("material", &R::material, &R::set_material)
            .Property("sharedMaterial", &R::material, &R::set_material);
    }
};
ENGINE_REGISTER_TYPE(ParticleSystemRenderer, "ParticleSystemRenderer") { ParticleSystemRendererFields::Register(type); }

ENGINE_REGISTER_TYPE(ParticleSystem, "ParticleSystem") {
    using P = ParticleSystem;
    // The state properties have getters only: play state changes through the methods, and Clear
    // leaves it alone.
    type.Base<Component>()
        .Field("playOnAwake", &P::playOnAwake)
        .Property("isPlaying", &P::isPlaying)
        .Property("isPaused", &P::isPaused)
        .Property("isStopped", &P::isStopped)
        .Method("Play", &P::Play)
        .Method("Pause", &P::Pause)
        .Method("Stop", &P::Stop)
        .Method("Clear", &P::Clear);
}

}  // namespace engine
