// Runs the built headless player with arguments and collects its exit status and output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

struct PlayerRun {
    int status = -1;
    std::string output;
};

inline PlayerRun RunPlayer(const std::vector<std::string>& args) {
    std::string command = std::string(HOST_BINARY_DIR) + "/tools/gamehost";
    for (auto& a : args) command += " '" + a + "'";
    command += " 2>&1";
    PlayerRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}
