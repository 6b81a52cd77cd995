/*
 * Keeps one table of records by key and offers it to scripts with push, remove and whole-table
 * replacement. These all go through GameData(), which owns the single table; a C++ caller gets a
 * live reference to it, while a script reads a copy.
 */
#include "services/game_data_monitor.h"

#include "engine/log.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(GameDataMonitor::GameMonitorData, "GameDataMonitor.GameMonitorData") {
    type.Constructor<std::string, std::string, std::any>()
        .Field("key", &GameDataMonitor::GameMonitorData::key)
        .Field("description", &GameDataMonitor::GameMonitorData::description)
        .Field("showValue", &GameDataMonitor::GameMonitorData::showValue);
}
ENGINE_REGISTER_TYPE(GameDataMonitor, "GameDataMonitor") {
    // The table reads as a copy, so a record held by a script stays whole after RemoveData.
    type.NoConstructor()
        .StaticProperty("GameData", [] { return GameDataMonitor::GameData(); },
                        [](GameDataMonitor::Table table) { GameDataMonitor::set_GameData(std::move(table)); })
        .StaticMethod("PushData", &GameDataMonitor::PushData)
        .StaticMethod("RemoveData", &GameDataMonitor::RemoveData);
}

GameDataMonitor::Table& GameDataMonitor::GameData() {
    // Built on the first call, so code that runs during static initialisation can already use it.
    static Table s_GameData;
    return s_GameData;
}

void GameDataMonitor::set_GameData(Table table) { GameData() = std::move(table); }

void GameDataMonitor::PushData(const std::string& key, std::any obj, const std::string& description) {
    // insert_or_assign because a record has no default constructor, which operator[] would need
    // for a new key.
    GameData().insert_or_assign(key, GameMonitorData(key, description, std::move(obj)));
}

void GameDataMonitor::RemoveData(const std::string& dataKey) {
    if (GameData().erase(dataKey) == 0)
        engine::Debug::LogError("RemoveData dataKey dont exist ! ->" + dataKey + "<-");
}
