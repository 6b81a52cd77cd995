/*
 * Registers the item record's fields by column name; Comment and Asset apply to the field named
 * just before them.
 */
#include "item_config.h"

#include "data/config_record.h"

CONFIG_REGISTER_CLASS(Sample::ItemConfig, "Sample.ItemConfig") {
    cls.Base<Common::BaseConfig>()
        .Field("name", &Sample::ItemConfig::name).Comment("名称")
        .Field("icon", &Sample::ItemConfig::icon).Comment("图标").Asset()
        .Field("price", &Sample::ItemConfig::price).Comment("价格")
        .Field("tags", &Sample::ItemConfig::tags).Comment("标签");
}
