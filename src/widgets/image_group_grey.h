// Greys a fixed list of graphics by putting them on the grey material, and back on their default one.
#pragma once

#include <memory>
#include <vector>

#include "engine/asset_types.h"
#include "engine/component.h"
#include "engine/ui/graphic.h"

class ImageGroupGrey : public engine::Component {
public:
    // Loads the built-in "ImageGrey" when no grey material is set.
    void Init();
    void SetGrey(bool isGrey);

    std::vector<engine::Ref<engine::MaskableGraphic>> images;
    engine::Ref<engine::Material> greyMaterial;

private:
    std::shared_ptr<engine::Material> loaded_;  // keeps the built-in material alive; graphics hold it weakly
};
