// Shaders by name. A shader is its name; the screen renderer gives the built-in ones their effect. The engine knows its built-in shaders
// (kBuiltIn) and those added at run time (a bundle's or a test's); Find answers only those.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"

namespace engine {

class Shader : public Asset {
public:
    // The built-in UI shader that draws a graphic in grey (its luminance).
    static constexpr const char* kImageGrey = "UI/ImageGrey";
    static const std::vector<std::string>& BuiltInNames();
    // The one shader of that name, or null when the engine knows none.
    static std::shared_ptr<Shader> Find(const std::string& name);
    // Makes a shader of that name known (once); returns it.
    static std::shared_ptr<Shader> Add(const std::string& name);
};

}  // namespace engine
