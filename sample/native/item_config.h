// The record class of the sample game's item table, which its scripts import by the name
// "Sample.ItemConfig".
#pragma once

#include <string>
#include <vector>

#include "data/base_config.h"

namespace Sample {

// A row of the sample's item table.
class ItemConfig : public Common::BaseConfig {
public:
    std::string name;
    std::string icon;
    int price = 0;
    std::vector<std::string> tags;
};

}  // namespace Sample
