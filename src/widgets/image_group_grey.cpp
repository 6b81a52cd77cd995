/*
 * Switches a list of graphics to a shared grey material or back to null, fetching the grey one on
 * first need.
 */
#include "widgets/image_group_grey.h"

#include "engine/assets/resources.h"
#include "engine/log.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(ImageGroupGrey, "ImageGroupGrey") {
    type.Base<engine::Component>()
        .Field("images", &ImageGroupGrey::images)
        .Field("greyMaterial", &ImageGroupGrey::greyMaterial)
        .Method("Init", &ImageGroupGrey::Init)
        .Method("SetGrey", &ImageGroupGrey::SetGrey);
}

void ImageGroupGrey::Init() {
    // A material that is already set is kept; after a failed load the reference stays empty, so
    // the next SetGrey tries again.
    if (greyMaterial) return;
    loaded_ = engine::Resources::Load<engine::Material>("ImageGrey");
    if (!loaded_) engine::Debug::LogError("ImageGroupGrey: the built-in material \"ImageGrey\" is missing");
    greyMaterial = engine::Ref<engine::Material>(loaded_);
}

void ImageGroupGrey::SetGrey(bool isGrey) {
    Init();
    engine::Material* grey = isGrey ? greyMaterial.get() : nullptr;
    for (const auto& image : images)
        if (image) image->set_material(grey);
}
