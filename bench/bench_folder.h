// A fresh temporary folder made the application's persistent folder for one benchmark program, and
// removed when the program ends.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/platform/application.h"

struct BenchPersistentFolder {
    explicit BenchPersistentFolder(const char* name) {
        std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        engine::Application::settings().persistentDataPath = path;
    }
    ~BenchPersistentFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};
