/*
 * Resolves text, font sizes and images for the current language and brings the components that
 * show them up to date. The first lookup in a language loads the JSON table and caches that
 * language's column under its code; each lookup then unescapes the entry it finds. A language
 * change is stored first and then raised through a static delegate, to which components subscribe
 * under their own address while enabled. The two label classes share one template for subscription
 * and display but react differently to missing text.
 */
#include "widgets/localization.h"

#include <cctype>
#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/type_registry.h"
#include "engine/utf8.h"
#include "engine/assets/resources.h"
#include "engine/game_object.h"
#include "resources/resources_manager.h"
#include "widgets/quil_image.h"

using namespace engine;
using EngineBridge::Resource::ResourcesManager;

ENGINE_REGISTER_TYPE(Language_data, "Language_data") {
    type.Constructor<>()
        .Field("id", &Language_data::id)
        .Field("cn", &Language_data::cn)
        .Field("en", &Language_data::en)
        .Field("zt", &Language_data::zt);
}

ENGINE_REGISTER_TYPE(BaseLanguageConfig, "BaseLanguageConfig") {
    type.Base<ScriptableObject>()
        .Field("Key", &BaseLanguageConfig::Key)
        .Field("infos", &BaseLanguageConfig::infos)
        .Method("GetStringsByKey", [](BaseLanguageConfig* c, const std::string& key) -> std::optional<std::string> {
            const std::string* s = c->GetStringsByKey(key);
            if (!s) return std::nullopt;
            return *s;
        });
}

ENGINE_REGISTER_TYPE(LocalizationManager, "LocalizationManager") {
    type.NoConstructor().StaticField("OnLocalize", &LocalizationManager::OnLocalize);
}

// Writing the Language property goes through set_Language, which saves the code and notifies
// subscribers; writing the mLanguage field does neither.
ENGINE_REGISTER_TYPE(Localization, "Localization") {
    type.Base<Component>()
        .StaticField("languagestr", &Localization::languagestr)
        .StaticField("En", &Localization::En)
        .StaticField("Ch_zh", &Localization::Ch_zh)
        .StaticField("Ch_Td", &Localization::Ch_Td)
        .StaticField("mLanguage", &Localization::mLanguage)
        .StaticField("path", &Localization::path)
        .StaticField("Old_path", &Localization::Old_path)
        .StaticProperty("Language", &Localization::Language, &Localization::set_Language)
        .StaticMethod("Get", &Localization::Get)
        .StaticMethod("GetFont", &Localization::GetFont)
        .StaticMethod("LoadAndSelect", &Localization::LoadAndSelect)
        .StaticMethod("GetContent", &Localization::GetContent);
}

ENGINE_REGISTER_TYPE(LocalizationText, "LocalizationText") {
    type.Base<Component>()
        .Field("m_Text", &LocalizationText::m_Text)
        .Field("keyString", &LocalizationText::keyString)
        .Field("IsOpenLocalize", &LocalizationText::IsOpenLocalize)
        .Property("text", &LocalizationText::text, &LocalizationText::set_text);
}

ENGINE_REGISTER_TYPE(LocalizationMeshText, "LocalizationMeshText") {
    type.Base<Component>()
        .Field("m_Text", &LocalizationMeshText::m_Text)
        .Field("m_fontSize", &LocalizationMeshText::m_fontSize)
        .Field("keyString", &LocalizationMeshText::keyString)
        .Field("IsOpenLocalize", &LocalizationMeshText::IsOpenLocalize)
        .Property("text", &LocalizationMeshText::text, &LocalizationMeshText::set_text);
}

ENGINE_REGISTER_TYPE(LocalizationImage, "LocalizationImage") {
    type.Base<Component>()
        .Field("image", &LocalizationImage::image)
        .Field("PathName", &LocalizationImage::PathName)
        .Field("isSetNativeSize", &LocalizationImage::isSetNativeSize)
        .Field("IsOpenLocalize", &LocalizationImage::IsOpenLocalize)
        .Method("GetSpriteByKey", &LocalizationImage::GetSpriteByKey);
}

ENGINE_REGISTER_ENUM(E_LocalizationSet, "E_LocalizationSet") {
    type.Value("No", E_LocalizationSet::No).Value("FollowSet", E_LocalizationSet::FollowSet);
}

ENGINE_REGISTER_TYPE(LocalSet, "LocalSet") {
    type.Constructor<>().Field("isEn", &LocalSet::isEn).Field("size", &LocalSet::size);
}

ENGINE_REGISTER_TYPE(LocalizationFontSet, "LocalizationFontSet") {
    type.Base<Component>()
        .Field("localizationSet", &LocalizationFontSet::localizationSet)
        .Field("set_list", &LocalizationFontSet::set_list);
}

const std::string* BaseLanguageConfig::GetStringsByKey(const std::string& key) const {
    auto it = infos.find(key);
    return it == infos.end() ? nullptr : &it->second;
}

// Subscribers such as the labels call Localization::Get, which throws on a bad table or escape, so
// exceptions are expected here. The second catch covers thrown values not derived from
// std::exception.
void LocalizationManager::Raise() {
    if (!OnLocalize) return;
    for (const auto& single : OnLocalize.GetInvocationList()) {
        try {
            single();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("LocalizationManager.OnLocalize: ") + e.what());
        } catch (...) {
            Debug::LogError("LocalizationManager.OnLocalize: a subscriber failed");
        }
    }
}

std::string Localization::Language() {
    // An empty mLanguage means not loaded yet; the preference is then read, with Ch_zh as the
    // default.
    if (mLanguage.empty()) mLanguage = PlayerPrefs::GetString(languagestr, Ch_zh);
    return mLanguage;
}

void Localization::set_Language(const std::string& value) {
    // The comparison is with the cached code, not the stored one: before Language() has run,
    // mLanguage is empty, so even setting the stored code saves it and raises the event.
    if (value == mLanguage) return;
    // This must precede Raise, because subscribers read the new code back through Language().
    mLanguage = value;
    PlayerPrefs::SetString(languagestr, value);
    LocalizationManager::Raise();
}

// A base size of 30 gives 22 for En and stays 30 for other codes. Pass the base size, not an
// earlier result, or the reduction adds up.
float Localization::GetFont(float fontSize) { return Language() == En ? fontSize - 8 : fontSize; }

std::shared_ptr<BaseLanguageConfig> Localization::LoadAndSelect(const std::string& key) {
    return std::make_shared<BaseLanguageConfig>(key, GetContent(key));
}

namespace {

// The table's text at `assetPath`; throws when the manager has no asset there at all.
std::string LoadTableText(const std::string& assetPath) {
    ResourcesManager* m = ResourcesManager::Instance().get();
    if (!m) throw std::runtime_error("Localization: no resource manager to load \"" + assetPath + "\"");
    auto result = m->LoadImmediate(assetPath, TypeOf<TextAsset>());
    auto* text = result.ref ? dynamic_cast<TextAsset*>(result.ref->Asset()) : nullptr;
    if (!text) throw std::runtime_error("Localization: cannot load the language table \"" + assetPath + "\"");
    return text->text();
}

// A missing or null column counts as empty text; a value that is not a string makes get throw.
std::string TextOf(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return {};
    return it->get<std::string>();
}

}  // namespace

std::map<std::string, std::string> Localization::GetContent(const std::string& key) {
    std::map<std::string, std::string> infos;
    std::string text = LoadTableText(path);
    // Old_path is tried only when the first asset loads but is empty; a missing asset has already
    // thrown. Two empty assets give an empty map, not an error.
    if (text.empty()) text = LoadTableText(Old_path);
    if (text.empty()) return infos;
    nlohmann::json rows = nlohmann::json::parse(text);
    if (!rows.is_array()) throw std::runtime_error("Localization: the language table is not a JSON array");
    // Ch_zh takes the zt column and En the en column. For other codes the rows are still checked,
    // but none is stored.
    bool zt = key == Ch_zh, en = key == En;
    for (const auto& row : rows) {
        if (!row.is_object()) throw std::runtime_error("Localization: a language table row is not an object");
        Language_data d;
        // A row without an id throws here. Unsigned values are tested before conversion below,
        // since 18446744073709551615 read as long long would become -1 and pass the range test.
        const auto& jid = row.at("id");
        // The JSON reader would wrap an id outside 32 bits silently.
        if (!jid.is_number_integer() || (jid.is_number_unsigned() && jid.get<unsigned long long>() > INT32_MAX) ||
            jid.get<long long>() < INT32_MIN || jid.get<long long>() > INT32_MAX)
            throw std::runtime_error("Localization: a language table id is not a 32-bit integer: " + jid.dump());
        d.id = static_cast<int>(jid.get<long long>());
        d.cn = TextOf(row, "cn");
        d.en = TextOf(row, "en");
        d.zt = TextOf(row, "zt");
        if (!zt && !en) continue;
        std::string id = std::to_string(d.id);
        // Keys are the plain decimal form, so id 7 is found as "7" but not as "007". emplace never
        // overwrites, and its false result reveals a repeated id.
        if (!infos.emplace(id, zt ? d.zt : d.en).second)
            throw std::runtime_error("Localization: duplicate id " + id + " in the language table");
    }
    return infos;
}

std::string Localization::Get(const std::string& key) {
    if (key.empty()) return key;
    std::string language = Language();
    auto it = mDictionary.find(language);
    // If loading throws, nothing is cached and the next lookup tries again. An empty table is
    // cached like any other.
    if (it == mDictionary.end()) it = mDictionary.emplace(language, LoadAndSelect(language)).first;
    if (!it->second) return {};
    const std::string* text = it->second->GetStringsByKey(key);
    if (!text || text->empty()) return {};
    // The cache keeps the raw text, so a malformed escape fails only lookups of its own entry.
    return Unescape(*text);
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void BadEscape(const std::string& text, size_t at) {
    throw std::invalid_argument("Localization: unrecognized escape at offset " + std::to_string(at) + " in \"" +
                                text + "\"");
}

}  // namespace

std::string Localization::Unescape(const std::string& text) {
    if (text.find('\\') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        size_t at = i;
        if (++i >= text.size()) BadEscape(text, at);
        char e = text[i];
        switch (e) {
        case 'n': out += '\n'; continue;
        case 'r': out += '\r'; continue;
        case 't': out += '\t'; continue;
        case 'f': out += '\f'; continue;
        case 'v': out += '\v'; continue;
        case 'a': out += '\a'; continue;
        case 'b': out += '\b'; continue;
        case 'e': out += '\x1B'; continue;
        default: break;
        }
        if (e == 'x' || e == 'u') {
            size_t digits = e == 'x' ? 2 : 4;
            // i stands on the x or u, so the last digit is at i + digits. In \x41, four characters
            // long, that is 1 + 2 = 3, still inside; the value is 4 * 16 + 1 = 65, the letter A.
            if (i + digits >= text.size()) BadEscape(text, at);
            unsigned cp = 0;
            for (size_t k = 1; k <= digits; ++k) {
                int d = HexDigit(text[i + k]);
                if (d < 0) BadEscape(text, at);
                cp = cp * 16 + static_cast<unsigned>(d);
            }
            engine::utf8::Append(out, cp);
            i += digits;
            continue;
        }
        // Octal takes one to three digits: \101 gives 64 + 0 + 1 = 65, while \18 stops before the
        // 8 and leaves it as plain text.
        if (e >= '0' && e <= '7') {
            unsigned cp = 0;
            size_t k = 0;
            while (k < 3 && i + k < text.size() && text[i + k] >= '0' && text[i + k] <= '7') {
                cp = cp * 8 + static_cast<unsigned>(text[i + k] - '0');
                ++k;
            }
            engine::utf8::Append(out, cp);
            // i is on the first digit and the loop adds one itself, so k - 1 lands just past the
            // last digit.
            i += k - 1;
            continue;
        }
        if (e == 'c') {
            if (i + 1 >= text.size()) BadEscape(text, at);
            char x = text[++i];
            if (!std::isalpha(static_cast<unsigned char>(x)) && !(x >= '@' && x <= '_')) BadEscape(text, at);
            // The low five bits give the control character: J is 0x4A and becomes 0x0A, a newline;
            // j gives the same after toupper.
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(x)) & 0x1F);
            continue;
        }
        // Letters and digits not handled above are errors, so \q and \8 throw, while punctuation
        // such as \. stands for itself.
        if (std::isalnum(static_cast<unsigned char>(e)) || e == '_') BadEscape(text, at);
        out += e;
    }
    return out;
}

// Localized labels run this after Unescape, which turns a doubled backslash before n into
// backslash-n; that pair becomes a line break here. Any other backslash is kept.
std::string Localization::ReplaceNewlines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void widgets::LocalizeSubscription::Subscribe(const void* owner, std::function<void()> onLocalize) {
    // The flag keeps a component from being notified twice per change and lets both OnDisable and
    // OnDestroy unsubscribe.
    if (subscribed_) return;
    LocalizationManager::OnLocalize += LocalizationManager::LocalizationDelegate::Keyed(owner, std::move(onLocalize));
    subscribed_ = true;
}

void widgets::LocalizeSubscription::Unsubscribe(const void* owner) {
    if (!subscribed_) return;
    // Removal passes an empty function, so the match rests on the owner key, which must be the
    // pointer given to Subscribe.
    LocalizationManager::OnLocalize -= LocalizationManager::LocalizationDelegate::Keyed(owner, [] {});
    subscribed_ = false;
}

template <class Label>
void widgets::LocalizedLabel<Label>::OnEnable() {
    // Refreshing first picks up a language change made while the component was disabled and not
    // subscribed.
    OnLocalize();
    if (IsOpenLocalize) subscription_.Subscribe(this, [this] { OnLocalize(); });
}

template <class Label>
void widgets::LocalizedLabel<Label>::OnDisable() {
    if (IsOpenLocalize) subscription_.Unsubscribe(this);
}

template <class Label>
void widgets::LocalizedLabel<Label>::OnDestroy() {
    // Unconditional, unlike OnDisable: if IsOpenLocalize was cleared after subscribing, the
    // subscription is still there, and its function holds a plain this pointer that must not
    // outlive the component.
    subscription_.Unsubscribe(this);
}

template <class Label>
std::string widgets::LocalizedLabel<Label>::text() {
    if (!m_Text) return {};
    if (IsOpenLocalize) m_Text->set_text(Localization::ReplaceNewlines(Localization::Get(keyString)));
    return m_Text->text();
}

template <class Label>
void widgets::LocalizedLabel<Label>::Show(const std::string& value, const std::string& key) {
    if (!m_Text) return;
    // Emptiness is handled before any lookup, so the label clears even when key has a text.
    if (value.empty()) {
        if (m_Text->text().empty()) return;
        m_Text->set_text("");
        m_Text->SetVerticesDirty();
        return;
    }
    if (m_Text->text() == value) return;
    m_Text->set_text(Localization::ReplaceNewlines(IsOpenLocalize ? Localization::Get(key) : value));
    m_Text->SetVerticesDirty();
    m_Text->SetLayoutDirty();
}

// The template's members are defined in this source file, so a new label type needs its own
// instantiation here to link.
template class widgets::LocalizedLabel<Text>;
template class widgets::LocalizedLabel<TextMeshProUGUI>;

void LocalizationText::Awake() { m_Text = Ref<Text>(GetComponent<Text>()); }

void LocalizationText::OnLocalize() {
    if (!IsOpenLocalize || !m_Text) return;
    std::string s = Localization::Get(keyString);
    // A missing or empty text leaves the label as it is; the mesh label clears itself instead.
    if (!s.empty()) m_Text->set_text(s);
}

void LocalizationMeshText::Awake() {
    m_Text = Ref<TextMeshProUGUI>(GetComponent<TextMeshProUGUI>());
    if (!m_Text) return;
    set_text(m_Text->text());
    // A size of 0 means not set, so the label's own size becomes the base. It is taken before
    // OnLocalize can shrink the label: with base 30, switching to En and back gives 22, then 30.
    if (m_fontSize == 0) m_fontSize = m_Text->fontSize();
}

void LocalizationMeshText::OnLocalize() {
    if (!IsOpenLocalize || !m_Text) return;
    set_text(Localization::Get(keyString));
    m_Text->set_fontSize(Localization::GetFont(m_fontSize));
}

void LocalizationImage::Awake() {
    image = Ref<QuilImage>(GetComponent<QuilImage>());
    if (!image) Debug::LogError(gameObject() ? gameObject()->name() : std::string("LocalizationImage"));
}

void LocalizationImage::OnEnable() {
    OnLocalize();
    if (IsOpenLocalize) subscription_.Subscribe(this, [this] { OnLocalize(); });
}

void LocalizationImage::OnDisable() {
    if (IsOpenLocalize) subscription_.Unsubscribe(this);
}

void LocalizationImage::OnDestroy() { subscription_.Unsubscribe(this); }

void LocalizationImage::OnLocalize() {
    if (!image) return;
    // With language En and PathName "title", this requests sprite "mul-En_title" from atlas
    // "mul-En"; assets must follow that naming.
    std::string atlas = "mul-" + Localization::Language();
    // Copied to a local so the callback captures no this pointer and does not depend on the
    // component's lifetime.
    bool nativeSize = isSetNativeSize;
    image->LoadImage(atlas, atlas + "_" + PathName, QuilImage::Callback([nativeSize](QuilImage* q) {
                         if (nativeSize && q) q->SetNativeSize();
                     }));
}

Sprite* LocalizationImage::GetSpriteByKey(const std::string&, const std::string&) {
    static std::shared_ptr<Sprite> builtin;
    // The static pointer keeps the sprite alive for the raw pointer returned, which the caller
    // does not own.
    builtin = Resources::Load<Sprite>("");
    return builtin.get();
}
