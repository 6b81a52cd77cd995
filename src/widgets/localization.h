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
#include "engine/ui/text_mesh_pro_ugui.h"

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

namespace widgets {
// A localized component's one subscription to language changes, keyed by the component.
class LocalizeSubscription {
public:
    void Subscribe(const void* owner, std::function<void()> onLocalize);
    void Unsubscribe(const void* owner);

private:
    bool subscribed_ = false;
};

// A label that shows the text of a localization key and follows language changes; Label is the
// text component it drives.
template <class Label>
class LocalizedLabel : public engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // With IsOpenLocalize the label first shows keyString's text again.
    std::string text();
    virtual void OnLocalize() = 0;

    engine::Ref<Label> m_Text;
    std::string keyString;
    bool IsOpenLocalize = true;

protected:
    // Shows `value`, or with IsOpenLocalize the text of `key`; an empty value clears the label and
    // a value the label already shows changes nothing.
    void Show(const std::string& value, const std::string& key);

private:
    LocalizeSubscription subscription_;
};
}  // namespace widgets

class LocalizationText : public widgets::LocalizedLabel<engine::Text> {
public:
    void Awake() override;
    // With IsOpenLocalize `value` is the key whose text is shown.
    void set_text(const std::string& value) { Show(value, value); }
    void OnLocalize() override;
};

class LocalizationMeshText : public widgets::LocalizedLabel<engine::TextMeshProUGUI> {
public:
    void Awake() override;
    // With IsOpenLocalize the label shows keyString's text; value only decides whether anything changes.
    void set_text(const std::string& value) { Show(value, keyString); }
    void OnLocalize() override;

    float m_fontSize = 0;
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
    widgets::LocalizeSubscription subscription_;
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
