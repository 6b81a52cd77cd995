/*
 * Holds one material pointer and a flag that says whether it points to a private copy. The first
 * material() read swaps the shared pointer for a copy, and either setter clears the flag so that
 * the next such read copies again.
 */
#include "engine/skinned_mesh_renderer.h"

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(SkinnedMeshRenderer, "SkinnedMeshRenderer") {
    type.Base<Component>()
        .Property("sharedMaterial", &SkinnedMeshRenderer::sharedMaterial,
                  +[](SkinnedMeshRenderer* r, Material* m) {
                      // The renderer keeps shared ownership, so the raw pointer is turned back
                      // into a shared_ptr through the object itself.
                      r->set_sharedMaterial(m ? std::static_pointer_cast<Material>(m->shared_from_this()) : nullptr);
                  })
        .Property("material", &SkinnedMeshRenderer::material, +[](SkinnedMeshRenderer* r, Material* m) {
            r->set_material(m ? std::static_pointer_cast<Material>(m->shared_from_this()) : nullptr);
        });
}

Material* SkinnedMeshRenderer::sharedMaterial() const {
    return material_ && !material_->IsDestroyed() ? material_.get() : nullptr;
}

void SkinnedMeshRenderer::set_sharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    ownCopy_ = false;
}

Material* SkinnedMeshRenderer::material() {
    Material* shared = sharedMaterial();
    if (!shared) return nullptr;
    if (!ownCopy_) {
        // The copy replaces the shared pointer, so sharedMaterial() returns the copy too from now
        // on.
        material_ = shared->Copy();
        ownCopy_ = true;
    }
    return material_.get();
}

void SkinnedMeshRenderer::set_material(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    ownCopy_ = false;
}

}  // namespace engine
