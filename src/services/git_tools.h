// A development label with the commit ids of the project's two source repositories, read from the
// repositories next to the app's data folder (editor and desktop builds).
#pragma once

#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/math.h"

class GitTools : public engine::Component {
public:
    // The label style of the immediate-mode GUI pass.
    struct TextStyle {
        int fontSize = 0;
        engine::Color textColor = engine::Color::black();
    };

    // The commit id the repository at `path` has checked out (with the line end of its file), or
    // none when its files are missing. A detached head gives the id that the head file holds.
    static std::optional<std::string> GetCurrentCommit(const std::string& path);
    static std::string GetProjectGitHash();

    void Awake() override;
    // Draws nothing until the host has an immediate-mode GUI; `msg` holds the label.
    void OnGUI() override {}

    std::string msg;
    engine::Rect rect{20, 1030, 1000, 30};
    TextStyle uIStyle;
};
