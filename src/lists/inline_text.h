// The rich-text label with inline emoji and tappable links: it turns its own markup ("<3#smile>",
// "<-1#color=FF0000&line=under&value=shop>...<-1#end>") into the engine's rich text, then works on the
// generated mesh (blank emoji quads, link boxes, link lines). InlineManager is the scene's emoji
// image service that places and animates the images over the blanked quads.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset.h"
#include "engine/asset_types.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "engine/serialized_event.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/text.h"
#include "engine/ui/vertex_helper.h"
#include "widgets/quil_image.h"

enum class LineType { none = 0, under = 1, mid = 2 };

class HrefClickEvent : public engine::SerializedEvent<std::string> {};

class HrefInfo {
public:
    static constexpr const char* kDefaultColor = "002AFF";

    // Scratch table of the arguments being parsed.
    static inline std::map<std::string, std::string> argDict;

    int StartIndex = 0;
    int EndIndex = 0;
    std::optional<std::string> HrefValue;
    LineType lineType = LineType::none;
    engine::Color color{0, 0, 1, 1};
    std::string htmlString = kDefaultColor;
    std::vector<engine::Rect> Boxes;

    // Reads "key=value&key=value" into this link (the fields above start over).
    void Parse(std::string_view args);
    void Reset();
};

class EmojiInfo {
public:
    int VertexIndex = 0;
    int Id = 0;
    std::string Tag;
    engine::Vector2 Size;
    engine::Vector3 LocalPos[4];
};

class AtlasMap {
public:
    int id = 0;
    bool isStatic = true;
    engine::Ref<engine::SpriteAtlas> atlas;
};

class InlineSpriteAtlasAssets : public engine::Asset {
public:
    std::vector<std::shared_ptr<AtlasMap>> map;
};

class InlineManager : public engine::Component {
public:
    static inline engine::Ref<InlineManager> Instance;

    int speed = 2;
    engine::Ref<InlineSpriteAtlasAssets> assets;
    engine::Ref<engine::Transform> poolLayer;
    std::vector<engine::Ref<QuilImage>> poolImage;
    std::map<int, std::shared_ptr<AtlasMap>> atlasDic;
    std::map<int, engine::RoutineHandle> routineDic;  // by the image's instance id
    engine::Vector2 half{0.5f, 0.5f};

    engine::Sprite* GetAtlasPath(int atlasId, const std::string& tag);
    bool IsStatic(int atlasId);
    bool IsHaveSprite(int atlasId, const std::string& tag) { return GetAtlasPath(atlasId, tag) != nullptr; }
    void GenAllEmoji(engine::Transform* target, const std::vector<std::shared_ptr<EmojiInfo>>& infos);
    void GenEmoji(engine::Transform* target, const EmojiInfo& info);
    QuilImage* GetEmojiImage();
    void RecycleAllEmoji(engine::Transform* target);
    void StopEmujiRoutine(QuilImage* image);

    void Awake() override;
    void OnApplicationQuit() override;

private:
    engine::Routine ShowGIF(engine::Ref<QuilImage> image, int id, std::string tag);
    // Images this service placed; only these go back to its pool.
    std::set<int> placed_;  // instance ids
    // Atlas sprites are copies; the service keeps the ones it handed out alive.
    std::map<std::pair<int, std::string>, std::shared_ptr<engine::Sprite>> sprites_;
};

class InlineText : public engine::Text, public engine::IPointerClickHandler {
public:
    static constexpr const char* kPattern = "<(-?\\d*)#(.+?)>";

    int m_EmujiSize = 24;
    std::string underlineStr = "\xE2\x80\x94";  // em dash
    std::vector<std::shared_ptr<EmojiInfo>> spriteInfoList;
    engine::Vector3 offsetEmoji{0, -2, 0};
    engine::UIVertex m_TempVerts[4];
    std::string textBuilder;
    engine::UIVertex tempVertex;
    std::shared_ptr<HrefClickEvent> OnHrefClick = std::make_shared<HrefClickEvent>();
    std::vector<std::shared_ptr<HrefInfo>> _listHrefInfos;
    std::string _text;
    bool isRefreshEmojiPos = false;
    std::string oldInputString;
    bool isChangeEmoji = false;

    InlineManager* Manager() const { return InlineManager::Instance.get(); }

    // Takes markup; the getter (text()) gives the converted output.
    void set_text(const std::string& markup) override;
    std::string GetOutputText(const std::string& markup);
    // Vertices of the characters of `piece` that make quads.
    static int ReplaceRichText(std::string_view piece);

    float preferredWidth() const override;
    float preferredHeight() const override;

    void OnPointerClick(engine::PointerEventData& eventData) override;
    // The value of the first link whose box holds the local point; false outside every box.
    bool HrefAt(engine::Vector2 localPoint, std::optional<std::string>& value) const;

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    void ReleaseRecords();
    void DealSpriteTagInfo(engine::VertexHelper& vh);
    void DealHrefInfo(engine::VertexHelper& vh);
    void AddLine(const HrefInfo& link, const engine::UIVertex (&glyph)[4], float unit, engine::VertexHelper& vh, float offset);
};
