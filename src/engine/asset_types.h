// Asset kinds that bundles carry besides text assets and templates: textures, sprites, sprite atlases
// (with the engine's atlas-request hook), audio clips (metadata only) and materials.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset.h"
#include "engine/math.h"

namespace engine {

enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

class Texture : public Asset {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    void set_size(int w, int h) {
        width_ = w;
        height_ = h;
    }
    TextureWrapMode wrapMode() const { return wrapMode_; }
    void set_wrapMode(TextureWrapMode m) { wrapMode_ = m; }

private:
    int width_ = 0, height_ = 0;
    TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
};

class Texture2D : public Texture {
public:
    Texture2D() = default;
    Texture2D(std::string name, int width, int height);
    // The encoded image file (PNG) the texture was imported from; empty when made in code.
    const std::string& encodedData() const { return encoded_; }
    void set_encodedData(std::string bytes) { encoded_ = std::move(bytes); }

    // Replaces size and pixels with the decoded PNG; false (texture unchanged, `error` set when
    // given) when the bytes are not a PNG within the codec's pixel cap.
    bool LoadImage(const std::string& bytes, std::string* error = nullptr);
    // The pixels as PNG bytes; empty (with `error`) when the texture has no pixels to encode. A
    // texture that only holds its imported file gives that file; one made in code with a size and no
    // pixels encodes as transparent black.
    std::string EncodeToPNG(std::string* error = nullptr) const;
    // 8-bit RGBA rows, top first; empty until LoadImage or SetPixels32.
    const std::vector<std::uint8_t>& pixels32() const { return pixels_; }
    // False when `rgba` does not hold width x height x 4 bytes.
    bool SetPixels32(std::vector<std::uint8_t> rgba);

private:
    std::string encoded_;
    std::vector<std::uint8_t> pixels_;
};

class Sprite : public Asset {
public:
    // The texture, or null once it was destroyed.
    Texture2D* texture() const { return texture_ && !texture_->IsDestroyed() ? texture_.get() : nullptr; }
    void set_texture(std::shared_ptr<Texture2D> t) { texture_ = std::move(t); }
    // Placement in the texture, in pixels.
    Rect rect() const { return rect_; }
    void set_rect(Rect r) { rect_ = r; }
    Rect textureRect() const { return textureRect_; }
    void set_textureRect(Rect r) { textureRect_ = r; }
    // Pivot in pixels, relative to the rect's origin.
    Vector2 pivot() const { return pivot_; }
    void set_pivot(Vector2 p) { pivot_ = p; }
    // Left, bottom, right, top, in pixels.
    Vector4 border() const { return border_; }
    void set_border(Vector4 b) { border_ = b; }
    // Transparent pixels the atlas packer trimmed off each side (left, bottom, right, top), in
    // pixels of the rect: the picture drawn is the rect less these.
    Vector4 padding() const { return padding_; }
    // A side that is negative or not a number counts as none (the data comes from bundles).
    void set_padding(Vector4 p) {
        auto side = [](float v) { return v > 0 && v < 1e9f ? v : 0.0f; };
        padding_ = {side(p.x), side(p.y), side(p.z), side(p.w)};
    }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    void set_pixelsPerUnit(float p) { pixelsPerUnit_ = p; }
    bool packed() const { return packed_; }
    void set_packed(bool p) { packed_ = p; }

    // Texture coordinates (xMin, yMin, xMax, yMax) of the texture rect, and of it less the border.
    Vector4 OuterUV() const;
    Vector4 InnerUV() const;

    // A copy with its own identity (same texture).
    std::shared_ptr<Sprite> Clone(std::string name) const;

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_{}, textureRect_{};
    Vector2 pivot_{};
    Vector4 border_{};
    Vector4 padding_{};
    float pixelsPerUnit_ = 100;
    bool packed_ = false;
};

class SpriteAtlas : public Asset {
public:
    void AddSprite(std::shared_ptr<Sprite> s) { sprites_.push_back(std::move(s)); }
    int spriteCount() const { return static_cast<int>(sprites_.size()); }
    // A copy of the sprite of that name, named name + "(Clone)"; null when the atlas has none.
    std::shared_ptr<Sprite> GetSprite(const std::string& name) const;
    // Copies of every sprite, each named like GetSprite's.
    std::vector<std::shared_ptr<Sprite>> GetSprites() const;
    bool CanBindTo(const Sprite* sprite) const;

private:
    std::vector<std::shared_ptr<Sprite>> sprites_;
};

// The engine asks for atlases it does not carry itself by tag; a listener answers with the atlas
// (or null). Main thread only.
class SpriteAtlasManager {
public:
    using Answer = std::function<void(SpriteAtlas*)>;
    using Handler = std::function<void(const std::string& tag, const Answer& answer)>;
    static int AddAtlasRequested(Handler handler);
    static void RemoveAtlasRequested(int id);
    // Raises the request; false (nothing answered) when nobody listens.
    static bool RequestAtlas(const std::string& tag, const Answer& answer);
};

// Sound metadata; no samples are kept.
class AudioClip : public Asset {
public:
    float length() const { return length_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    int samples() const { return samples_; }
    void Set(float length, int frequency, int channels, int samples) {
        length_ = length;
        frequency_ = frequency;
        channels_ = channels;
        samples_ = samples;
    }

private:
    float length_ = 0;
    int frequency_ = 0, channels_ = 0, samples_ = 0;
};

// A shader by name and an ordered list of float, colour, vector and texture properties.
class Material : public Asset {
public:
    enum class PropertyType { Float, Color, Vector, Texture };
    struct Property {
        std::string name;
        PropertyType type = PropertyType::Float;
        float number = 0;
        Color color{};
        Vector4 vector{};
        Ref<Texture> texture;
        // Texture properties only: the texture's tiling and placement.
        Vector2 textureScale{1, 1};
        Vector2 textureOffset{0, 0};
    };

    Material() = default;
    explicit Material(std::string shader) : shader_(std::move(shader)) {}
    // A copy with its own identity.
    std::shared_ptr<Material> Copy() const;

    const std::string& shader() const { return shader_; }
    void set_shader(std::string s) { shader_ = std::move(s); }
    bool HasProperty(const std::string& name) const { return Find(name) != nullptr; }
    float GetFloat(const std::string& name) const;
    void SetFloat(const std::string& name, float v);
    Color GetColor(const std::string& name) const;
    void SetColor(const std::string& name, Color c);
    Vector4 GetVector(const std::string& name) const;
    void SetVector(const std::string& name, Vector4 v);
    Texture* GetTexture(const std::string& name) const;
    void SetTexture(const std::string& name, Texture* t);
    const std::vector<Property>& properties() const { return properties_; }
    // The names of the texture properties, in declared order.
    std::vector<std::string> GetTexturePropertyNames() const;
    // Tiling and placement of one texture property ("_MainTex" is the main texture's). A name that is
    // no texture property of this material is refused with a console warning.
    Vector2 GetTextureScale(const std::string& name) const;
    Vector2 GetTextureOffset(const std::string& name) const;
    void SetTextureScale(const std::string& name, Vector2 scale);
    void SetTextureOffset(const std::string& name, Vector2 offset);

    // A material from its JSON form (the same in bundles and built-in resources); texture references
    // resolve against the open bundles. Throws std::runtime_error on a malformed text.
    static std::shared_ptr<Material> Parse(std::string_view json);

    Texture* mainTexture() const { return GetTexture("_MainTex"); }
    Vector2 mainTextureOffset() const { return mainTextureOffset_; }
    void set_mainTextureOffset(Vector2 v) { mainTextureOffset_ = v; }
    Vector2 mainTextureScale() const { return mainTextureScale_; }
    void set_mainTextureScale(Vector2 v) { mainTextureScale_ = v; }

private:
    const Property* Find(const std::string& name) const;
    Property& Slot(const std::string& name, PropertyType type);

    std::string shader_;
    std::vector<Property> properties_;
    Vector2 mainTextureOffset_{0, 0};
    Vector2 mainTextureScale_{1, 1};
};

}  // namespace engine
