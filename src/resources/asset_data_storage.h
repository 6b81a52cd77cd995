// The manifest: a component on the template of the bundle "mainfest" carrying five parallel lists,
// row i of each describing bundle i. The build writes them; nothing at run time changes them.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace EngineBridge::Resource {

class AssetDataStorage : public engine::Component {
public:
    std::vector<std::string> Path;
    std::vector<std::string> RefCount;
    std::vector<std::string> Guid;
    std::vector<std::string> Dep;
    std::vector<std::string> Size;

    // The five lists themselves, in the order Path, RefCount, Guid, Dep, Size.
    std::vector<std::vector<std::string>*> SendAssetInfos();
};

}  // namespace EngineBridge::Resource
