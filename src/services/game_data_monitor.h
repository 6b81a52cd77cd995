// A static table of named values for developer tools to watch (filled from Lua). Main thread only.
#pragma once

#include <any>
#include <map>
#include <string>

class GameDataMonitor {
public:
    struct GameMonitorData {
        GameMonitorData(std::string key, std::string description, std::any value)
            : key(std::move(key)), description(std::move(description)), showValue(std::move(value)) {}
        std::string key;
        std::string description;
        std::any showValue;
    };
    using Table = std::map<std::string, GameMonitorData>;

    static Table& GameData();
    static void set_GameData(Table table);
    // Replaces any record under `key`.
    static void PushData(const std::string& key, std::any obj, const std::string& description);
    // An unknown key logs an error and changes nothing.
    static void RemoveData(const std::string& dataKey);
};
