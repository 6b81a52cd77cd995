// The localization service: the language code kept in the player preferences, the language table
// (one text asset of JSON rows, read once per code), text lookups by id, the font-size rule, the
// change notification, and the components that follow the language.
#pragma once

#include <functional>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/asset_types.h"
#include "engine/component.h"
#include "services/delegate.h"
#include "engine/ui/text.h"
#include "engine/ui/text_mesh_label.h"

struct Language_data {
    int id = 0;
    std::string cn, en, zt;
};

class BaseLanguageConfig : public engine::ScriptableObject {
public:
    BaseLanguageConfig() = default;
    BaseLanguageConfig(std::string key, std::map<std::string, std::string> infos)
        : Key(std::move(key)), infos(std::move(infos)) {}
    // The text under `key`; null (nullopt) when absent.
    const std::string* GetStringsByKey(const std::string& key) const;

    std::string Key;
    std::map<std::string, std::string> infos;
};

class LocalizationManager {
public:
    using LocalizationDelegate = Delegate<void()>;
    static inline LocalizationDelegate OnLocalize;
    // Each subscriber under its own guard: one that fails is logged and the rest still run.
    static void Raise();
};

class Localization : public engine::Component {
public:
    static inline std::string languagestr = "Language";
    static inline std::string En = "En";
    static inline std::string Ch_zh = "Ch_zh";
    static inline std::string Ch_Td = "Ch_Td";
    static inline std::string mLanguage;
    static inline std::map<std::string, std::shared_ptr<BaseLanguageConfig>> mDictionary;
    static inline std::string path = "language_tblanguagedata";
    static inline std::string Old_path = "Art/language_tblanguagedata";

    static std::string Language();
    static void set_Language(const std::string& value);
    // Throws on a table that cannot be loaded or read, a duplicate id, or a malformed escape.
    static std::string Get(const std::string& key);
    static float GetFont(float fontSize);
    static std::shared_ptr<BaseLanguageConfig> LoadAndSelect(const std::string& key);
    static std::map<std::string, std::string> GetContent(const std::string& key);

    // The regular-expression unescape rules; throws std::invalid_argument on a malformed escape.
    static std::string Unescape(const std::string& text);
    // Every two-character backslash-n becomes a newline.
    static std::string ReplaceNewlines(const std::string& text);
};

// A localized component's one subscription to language changes, keyed by the component.
class LocalizeSubscription {
public:
    void Subscribe(const void* owner, std::function<void()> onLocalize);
    void Unsubscribe(const void* owner);

private:
    bool subscribed_ = false;
};

class LocalizationText : public engine::Component {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::string text();
    void set_text(const std::string& value);
    void OnLocalize();

    engine::Ref<engine::Text> m_Text;
    std::string keyString;
    bool IsOpenLocalize = true;

private:
    LocalizeSubscription subscription_;
};

class LocalizationMeshText : public engine::Component {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::string text();
    // With IsOpenLocalize the label shows keyString's text; value only decides whether anything changes.
    void set_text(const std::string& value);
    void OnLocalize();

    engine::Ref<engine::TextMeshProUGUI> m_Text;
    float m_fontSize = 0;
    std::string keyString;
    bool IsOpenLocalize = true;

private:
    LocalizeSubscription subscription_;
};

class QuilImage;

class LocalizationImage : public engine::Component {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnLocalize();
    // Both arguments are ignored: the answer is the built-in sprite at the empty path.
    engine::Sprite* GetSpriteByKey(const std::string& key, const std::string& localize);

    engine::Ref<QuilImage> image;
    std::string PathName;
    bool isSetNativeSize = false;
    bool IsOpenLocalize = true;

private:
    LocalizeSubscription subscription_;
};

enum class E_LocalizationSet { No = 0, FollowSet = 1 };

struct LocalSet {
    bool isEn = false;
    int size = 0;
};

class LocalizationFontSet : public engine::Component {
public:
    E_LocalizationSet localizationSet = E_LocalizationSet::No;
    std::vector<LocalSet> set_list;
};
