/*
 * Runs the data services once and logs the outcome. The store and the table import each have their
 * own try block, so a standard exception in one is logged and the later steps still run; the
 * masking step comes last, outside both. The fields of ItemConfig are registered separately,
 * through the macro.
 */
#include "data/data_sample.h"

#include "data/config_manager.h"
#include "data/config_schema.h"
#include "data/filter_sensitive_words.h"
#include "data/sql_data.h"
#include "engine/asset.h"
#include "engine/log.h"
#include "engine/resources.h"

CONFIG_REGISTER_CLASS(Sample::ItemConfig, "Sample.ItemConfig") {
    // FindField compares these strings exactly, so they, not the C++ member names, are what a
    // lookup by name must use.
    cls.Base<Common::BaseConfig>()
        .Field("name", &Sample::ItemConfig::name).Comment("名称")
        .Field("icon", &Sample::ItemConfig::icon).Comment("图标").Asset()
        .Field("price", &Sample::ItemConfig::price).Comment("价格")
        .Field("tags", &Sample::ItemConfig::tags).Comment("标签");
}

void RunDataSample() {
    using engine::Debug;
    try {
        SQL::SqlManager& store = SQL::SqlManager::Instance();
        store.ConnectDB("sample");
        const int boots = store.GetInt("sample.bootCount", 0);
        Debug::Log("[data sample] boot count read back from the store: " + std::to_string(boots));
        // Reached only if the read did not throw, so a failed read never overwrites the counter. A
        // count of 0 is stored back as 1.
        store.SetInt("sample.bootCount", boots + 1);
        Debug::Log("[data sample] boot count stored for the next boot: " + std::to_string(boots + 1));
    } catch (const std::exception& e) {
        Debug::LogError(std::string("[data sample] key-value store: ") + e.what());
    }

    try {
        auto table = engine::Resources::Load<engine::TextAsset>("Config/ItemConfig");
        if (!table) {
            Debug::LogError("[data sample] the table resource 'Config/ItemConfig' is missing");
        } else {
            auto configs = Common::ConfigManager::Instance();
            configs->Import<Sample::ItemConfig>(table->text());
            Debug::Log("[data sample] item table imported: " + std::to_string(configs->GetCount<Sample::ItemConfig>()) + " rows");
            // A table without record 1001 is no error here: the row count is logged and nothing
            // more.
            if (auto item = configs->Get<Sample::ItemConfig>(1001)) {
                std::string tags;
                // The comma goes in front of a tag once something has been written, so tags "a"
                // and "b" give "a,b".
                for (auto& t : item->tags) tags += (tags.empty() ? "" : ",") + t;
                Debug::Log("[data sample] item 1001: " + item->name + ", price " + std::to_string(item->price) + ", icon " +
                           item->icon + ", tags " + tags);
            }
        }
    } catch (const std::exception& e) {
        Debug::LogError(std::string("[data sample] configuration table: ") + e.what());
    }

    const std::string sentence = "我从不开外挂, no cheat here, 只是运气好";
    Debug::Log("[data sample] masked sentence: " + FilterSensitiveWords::IsContainSensitiveWords(sentence));
}
