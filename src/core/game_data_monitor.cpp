#include "core/game_data_monitor.h"

#include "engine/log.h"

GameDataMonitor::Table& GameDataMonitor::GameData() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static Table s_GameData;
    return s_GameData;
}

void GameDataMonitor::set_GameData(Table table) { GameData() = std::move(table); }

void GameDataMonitor::PushData(const std::string& key, std::any obj, const std::string& description) {
    // GameMonitorData has no default constructor, so operator[] would not compile here. The key is
    // held twice, as map key and inside the record.
    GameData().insert_or_assign(key, GameMonitorData(key, description, std::move(obj)));
}

void GameDataMonitor::RemoveData(const std::string& dataKey) {
    if (GameData().erase(dataKey) == 0)
        engine::Debug::LogError("RemoveData dataKey dont exist ! ->" + dataKey + "<-");
}
