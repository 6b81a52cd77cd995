/*
 * Registers the texture, sprite, atlas, audio and material types and implements what needs more
 * than a getter. Textures hold an imported PNG file, decoded pixels, or both, and encoding chooses
 * between them. Sprites turn pixel rectangles into texture coordinates; atlases hand out copies of
 * their sprites, and requests for an atlas go to subscribed handlers. Materials are parsed from
 * JSON into a list of named properties, which the getters and setters search by name.
 */
#include "engine/asset_types.h"

#include <map>
#include <stdexcept>

#include "engine/asset_hooks.h"
#include "engine/json_types.h"

#include "engine/png_codec.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Texture, "Texture") {
    type.Base<Asset>();
    type.Property("width", [](Texture* t) { return t->width(); });
    type.Property("height", [](Texture* t) { return t->height(); });
}
ENGINE_REGISTER_TYPE(Texture2D, "Texture2D") {
    type.Base<Texture>()
        .Method("LoadImage", [](Texture2D* t, const std::vector<std::uint8_t>& bytes) {
            // Reflection callers pass a byte vector and get only true or false, since no error
            // string is handed on here.
            return t->LoadImage(std::string(bytes.begin(), bytes.end()));
        })
        .Method("EncodeToPNG", [](Texture2D* t) {
            std::string png = t->EncodeToPNG();
            return std::vector<std::uint8_t>(png.begin(), png.end());
        });
}
ENGINE_REGISTER_TYPE(Sprite, "Sprite") {
    type.Base<Asset>();
    type.Property("texture", [](Sprite* s) { return s->texture(); });
    type.Property("pixelsPerUnit", [](Sprite* s) { return s->pixelsPerUnit(); });
    type.Property("packed", [](Sprite* s) { return s->packed(); });
}
ENGINE_REGISTER_TYPE(SpriteAtlas, "SpriteAtlas") {
    type.Base<Asset>();
    type.Property("spriteCount", [](SpriteAtlas* a) { return a->spriteCount(); });
    type.Method("GetSprite", &SpriteAtlas::GetSprite);
}
ENGINE_REGISTER_TYPE(AudioClip, "AudioClip") {
    type.Base<Asset>();
    type.Property("length", [](AudioClip* c) { return c->length(); });
    type.Property("frequency", [](AudioClip* c) { return c->frequency(); });
    type.Property("channels", [](AudioClip* c) { return c->channels(); });
    type.Property("samples", [](AudioClip* c) { return c->samples(); });
}
ENGINE_REGISTER_TYPE(Material, "Material") {
    type.Base<Asset>();
    type.Property("shader", [](Material* m) { return m->shader(); });
    type.Method("GetFloat", &Material::GetFloat);
    type.Method("SetFloat", &Material::SetFloat);
    type.Method("HasProperty", &Material::HasProperty);
}

Texture2D::Texture2D(std::string name, int width, int height) {
    set_name(std::move(name));
    set_size(width, height);
}

bool Texture2D::LoadImage(const std::string& bytes, std::string* error) {
    // Decoding goes into locals, so a failure leaves the size, the pixels and the stored file as
    // they were.
    PngImage image;
    std::string why;
    if (!PngCodec::Decode(bytes, image, why)) {
        if (error) *error = why;
        return false;
    }
    set_size(image.width, image.height);
    pixels_ = std::move(image.rgba);
    encoded_ = bytes;
    return true;
}

bool Texture2D::SetPixels32(std::vector<std::uint8_t> rgba) {
    // The product is taken in 64 bits: 65536 x 65536 x 4 is 2^34, which would overflow an int. A 2
    // x 2 texture needs exactly 16 bytes.
    if (width() <= 0 || height() <= 0 ||
        rgba.size() != static_cast<std::uint64_t>(width()) * static_cast<std::uint64_t>(height()) * 4)
        return false;
    pixels_ = std::move(rgba);
    return true;
}

std::string Texture2D::EncodeToPNG(std::string* error) const {
    std::string why;
    std::string out;
    // Without decoded pixels the imported file is returned byte for byte, with no decoding. Once
    // pixels are present they win, so changes made through SetPixels32 reach the output.
    if (pixels_.empty() && PngCodec::HasSignature(encoded_)) return encoded_;
    PngImage image;
    image.width = width();
    image.height = height();
    if (!pixels_.empty()) {
        image.rgba = pixels_;
    } else if (width() > 0 && height() > 0 &&
               static_cast<std::uint64_t>(width()) * static_cast<std::uint64_t>(height()) <= PngCodec::PixelBudget()) {
        // A texture can have a size with no pixels behind it, so the size is held against the
        // pixel budget before this memory is allocated. Above the budget rgba stays empty and goes
        // to the codec that way.
        image.rgba.assign(static_cast<size_t>(width()) * static_cast<size_t>(height()) * 4, 0);
    }
    if (!PngCodec::Encode(image, out, why)) {
        if (error) *error = why;
        return {};
    }
    return out;
}

// ---- Sprite ----

Vector4 Sprite::OuterUV() const {
    Texture2D* t = texture();
    // Without a live texture of positive size there is nothing to divide by, so the whole 0 to 1
    // square is returned.
    if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    // In a 256 x 128 texture, a rect at (64, 32) of size 64 x 32 gives (0.25, 0.25, 0.5, 0.5).
    return {textureRect_.x / w, textureRect_.y / h, (textureRect_.x + textureRect_.width) / w,
            (textureRect_.y + textureRect_.height) / h};
}

Vector4 Sprite::InnerUV() const {
    Texture2D* t = texture();
    if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    // Left and bottom borders move the minimum up, right and top move the maximum down. With the
    // 256 x 128 example of OuterUV and a border of (8, 4, 8, 4) this gives (72/256, 36/128,
    // 120/256, 60/128), about (0.281, 0.281, 0.469, 0.469).
    return {(textureRect_.x + border_.x) / w, (textureRect_.y + border_.y) / h,
            (textureRect_.x + textureRect_.width - border_.z) / w, (textureRect_.y + textureRect_.height - border_.w) / h};
}

std::shared_ptr<Sprite> Sprite::Clone(std::string name) const {
    auto s = std::make_shared<Sprite>();
    s->set_name(std::move(name));
    s->texture_ = texture_;
    s->rect_ = rect_;
    s->textureRect_ = textureRect_;
    s->pivot_ = pivot_;
    s->border_ = border_;
    s->pixelsPerUnit_ = pixelsPerUnit_;
    s->packed_ = packed_;
    return s;
}

// ---- SpriteAtlas ----

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) const {
    // The first live sprite of that name wins. Each call makes a new copy, so changing or
    // destroying the result leaves the atlas's own sprite alone.
    for (auto& s : sprites_)
        if (s && !s->IsDestroyed() && s->name() == name) return s->Clone(name + "(Clone)");
    return nullptr;
}

std::vector<std::shared_ptr<Sprite>> SpriteAtlas::GetSprites() const {
    std::vector<std::shared_ptr<Sprite>> out;
    for (auto& s : sprites_)
        if (s && !s->IsDestroyed()) out.push_back(s->Clone(s->name() + "(Clone)"));
    return out;
}

bool SpriteAtlas::CanBindTo(const Sprite* sprite) const {
    if (!sprite) return false;
    std::string name = sprite->name();
    const std::string suffix = "(Clone)";
    // One suffix is removed, undoing the naming of GetSprite: "hero(Clone)" is looked up as
    // "hero", but "hero(Clone)(Clone)" as "hero(Clone)". A name that is nothing but the suffix is
    // kept, as the size test is strict.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    for (auto& s : sprites_)
        if (s && s->name() == name) return true;
    return false;
}

// ---- SpriteAtlasManager ----

namespace {
// Ids count up from 1 and are not handed out again after a removal, so an old id cannot remove a
// later listener. The ordered map also calls handlers in the order they subscribed.
struct AtlasHandlers {
    int next = 1;
    std::map<int, SpriteAtlasManager::Handler> handlers;
};
AtlasHandlers& Handlers() {
    static auto* h = new AtlasHandlers();  // never destroyed: listeners may leave during shutdown
    return *h;
}
}  // namespace

int SpriteAtlasManager::AddAtlasRequested(Handler handler) {
    auto& h = Handlers();
    h.handlers[h.next] = std::move(handler);
    return h.next++;
}

void SpriteAtlasManager::RemoveAtlasRequested(int id) { Handlers().handlers.erase(id); }

bool SpriteAtlasManager::RequestAtlas(const std::string& tag, const Answer& answer) {
    auto handlers = Handlers().handlers;  // a handler may unsubscribe while it runs
    for (auto& [id, h] : handlers) h(tag, answer);
    // Because the round runs over a copy, a handler removed during it is still called and one
    // added waits for the next request. True means that somebody was listening, not that `answer`
    // was called.
    return !handlers.empty();
}

// ---- Material ----

std::shared_ptr<Material> Material::Parse(std::string_view data) {
    // Parsing with exceptions off yields a discarded value for bad text, so that case and a
    // non-object share one message.
    Json j = Json::parse(data, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::runtime_error("the material is not a JSON object");
    if (j.contains("shader") && !j["shader"].is_string()) throw std::runtime_error("its shader is not a name");
    auto mat = std::make_shared<Material>(j.value("shader", std::string()));
    if (j.contains("properties"))
        for (auto& p : j.at("properties")) {
            // A missing member or a value of the wrong shape throws from the JSON library. A
            // texture reference that does not lead to a texture does not throw: it stores a null
            // texture, and HasProperty still finds the name.
            std::string n = p.at("name").get<std::string>();
            std::string t = p.at("type").get<std::string>();
            const Json& v = p.at("value");
            if (t == "Float") mat->SetFloat(n, v.get<float>());
            else if (t == "Color") mat->SetColor(n, v.get<Color>());
            else if (t == "Vector") mat->SetVector(n, v.get<Vector4>());
            else if (t == "Texture") mat->SetTexture(n, dynamic_cast<Texture*>(ResolveAssetReference(v)));
            else throw std::runtime_error("unknown material property type '" + t + "'");
        }
    auto vector2 = [&](const char* key, Vector2 fallback) {
        auto it = j.find(key);
        return it == j.end() || it->is_null() ? fallback : it->get<Vector2>();
    };
    mat->set_mainTextureOffset(vector2("mainTextureOffset", Vector2{0, 0}));
    mat->set_mainTextureScale(vector2("mainTextureScale", Vector2{1, 1}));
    return mat;
}

std::shared_ptr<Material> Material::Copy() const {
    auto m = std::make_shared<Material>(shader_);
    m->set_name(name());
    m->properties_ = properties_;
    m->mainTextureOffset_ = mainTextureOffset_;
    m->mainTextureScale_ = mainTextureScale_;
    return m;
}

const Material::Property* Material::Find(const std::string& name) const {
    for (auto& p : properties_)
        if (p.name == name) return &p;
    return nullptr;
}

// Finds or appends the property of this name, so setting a name twice keeps its place in the list
// and the later value wins. Changing the type leaves the values of the other types in place. The
// reference is good only until the next append, which may move the vector's storage.
Material::Property& Material::Slot(const std::string& name, PropertyType type) {
    for (auto& p : properties_)
        if (p.name == name) {
            p.type = type;
            return p;
        }
    Property p;
    p.name = name;
    p.type = type;
    properties_.push_back(std::move(p));
    return properties_.back();
}

// The getters do not check the property's type: asking for the float of a property set only as a
// colour gives its default number, 0, just as an absent name does.
float Material::GetFloat(const std::string& name) const {
    auto* p = Find(name);
    return p ? p->number : 0.0f;
}
void Material::SetFloat(const std::string& name, float v) { Slot(name, PropertyType::Float).number = v; }
Color Material::GetColor(const std::string& name) const {
    auto* p = Find(name);
    return p ? p->color : Color{};
}
void Material::SetColor(const std::string& name, Color c) { Slot(name, PropertyType::Color).color = c; }
Vector4 Material::GetVector(const std::string& name) const {
    auto* p = Find(name);
    return p ? p->vector : Vector4{};
}
void Material::SetVector(const std::string& name, Vector4 v) { Slot(name, PropertyType::Vector).vector = v; }
Texture* Material::GetTexture(const std::string& name) const {
    auto* p = Find(name);
    return p ? p->texture.get() : nullptr;
}
void Material::SetTexture(const std::string& name, Texture* t) { Slot(name, PropertyType::Texture).texture = Ref<Texture>(t); }

}  // namespace engine
