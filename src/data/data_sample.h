// The sample game's use of the local data services until its scripts can run: a boot counter in
// the key-value store, one imported configuration table, one masked sentence.
#pragma once

#include <string>
#include <vector>

#include "data/base_config.h"

namespace Sample {

// A row of the sample's item table (resource "Config/ItemConfig").
class ItemConfig : public Common::BaseConfig {
public:
    std::string name;
    std::string icon;
    int price = 0;
    std::vector<std::string> tags;
};

}  // namespace Sample

// Reads the boot count stored by the previous boot and stores the next one (database "sample"),
// imports the item table and logs one record, and masks one sentence; each step logs its result.
void RunDataSample();
