/*
 * Draws text with inline emoji and clickable links. InlineText turns markup into engine rich text
 * and records at which mesh vertex each emoji and link starts. The next mesh fill uses those
 * indices to find emoji corners and link boxes and to append the link lines; Update then has
 * InlineManager place pooled images on the corners, and clicks are tested against the boxes. This
 * works only while the parser's count of four vertices per drawn character matches the mesh.
 * isChangeEmoji and isRefreshEmojiPos enforce the order of parse, fill and place.
 */
#include "lists/inline_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/color_utility.h"
#include "engine/utf8.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "services/object_pool.h"

using namespace engine;

ENGINE_REGISTER_ENUM(LineType, "LineType") {
    type.Value("none", LineType::none).Value("under", LineType::under).Value("mid", LineType::mid);
}

ENGINE_REGISTER_TYPE(HrefClickEvent, "HrefClickEvent") {
    type.Constructor<>()
        .Method("AddListener", &HrefClickEvent::AddListener)
        .Method("RemoveListener", &HrefClickEvent::RemoveListener)
        .Method("RemoveAllListeners", &HrefClickEvent::RemoveAllListeners)
        .Method("Invoke", &HrefClickEvent::Invoke);
}

ENGINE_REGISTER_TYPE(HrefInfo, "HrefInfo") {
    type.Constructor<>()
        .StaticField("argDict", &HrefInfo::argDict)
        .Field("StartIndex", &HrefInfo::StartIndex)
        .Field("EndIndex", &HrefInfo::EndIndex)
        .Field("HrefValue", &HrefInfo::HrefValue)
        .Field("lineType", &HrefInfo::lineType)
        .Field("color", &HrefInfo::color)
        .Field("htmlString", &HrefInfo::htmlString)
        .Field("Boxes", &HrefInfo::Boxes)
        .Method("Parse", [](HrefInfo* h, const std::string& args) { h->Parse(args); });
}

// LocalPos is a plain array, so scripts get a copied list of its four corners through a getter;
// changing that list does not move the emoji.
ENGINE_REGISTER_TYPE(EmojiInfo, "EmojiInfo") {
    type.Constructor<>()
        .Field("VertexIndex", &EmojiInfo::VertexIndex)
        .Field("Id", &EmojiInfo::Id)
        .Field("Tag", &EmojiInfo::Tag)
        .Field("Size", &EmojiInfo::Size)
        .Property("LocalPos", [](EmojiInfo* e) { return std::vector<Vector3>(e->LocalPos, e->LocalPos + 4); });
}

ENGINE_REGISTER_TYPE(AtlasMap, "AtlasMap") {
    type.Constructor<>()
        .Field("id", &AtlasMap::id)
        .Field("isStatic", &AtlasMap::isStatic)
        .Field("atlas", &AtlasMap::atlas);
}

ENGINE_REGISTER_TYPE(InlineSpriteAtlasAssets, "InlineSpriteAtlasAssets") {
    type.Base<Asset>().Field("map", &InlineSpriteAtlasAssets::map);
}

ENGINE_REGISTER_TYPE(InlineManager, "InlineManager") {
    type.Base<Component>()
        .StaticProperty("Instance", [] { return InlineManager::Instance.get(); })
        .Field("speed", &InlineManager::speed)
        .Field("assets", &InlineManager::assets)
        .Field("poolLayer", &InlineManager::poolLayer)
        .Field("poolImage", &InlineManager::poolImage)
        .Field("atlasDic", &InlineManager::atlasDic)
        .Field("half", &InlineManager::half)
        .Method("GetAtlasPath", &InlineManager::GetAtlasPath)
        .Method("IsStatic", &InlineManager::IsStatic)
        .Method("IsHaveSprite", &InlineManager::IsHaveSprite)
        .Method("GenAllEmoji", &InlineManager::GenAllEmoji)
        .Method("GenEmoji", [](InlineManager* m, Transform* t, const std::shared_ptr<EmojiInfo>& e) {
            // GenEmoji takes a reference, so a null record from a script has to be dropped here.
            if (e) m->GenEmoji(t, *e);
        })
        .Method("GetEmojiImage", &InlineManager::GetEmojiImage)
        .Method("RecycleAllEmoji", &InlineManager::RecycleAllEmoji)
        .Method("StopEmujiRoutine", &InlineManager::StopEmujiRoutine);
}

ENGINE_REGISTER_TYPE(InlineText, "InlineText") {
    type.Base<Text>()
        .Field("m_EmujiSize", &InlineText::m_EmujiSize)
        .Field("underlineStr", &InlineText::underlineStr)
        .Field("spriteInfoList", &InlineText::spriteInfoList)
        .Field("offsetEmoji", &InlineText::offsetEmoji)
        .Field("_listHrefInfos", &InlineText::_listHrefInfos)
        .Field("_text", &InlineText::_text)
        .Field("isRefreshEmojiPos", &InlineText::isRefreshEmojiPos)
        .Field("oldInputString", &InlineText::oldInputString)
        .Field("isChangeEmoji", &InlineText::isChangeEmoji)
        .Property("text", [](InlineText* t) { return t->text(); }, &InlineText::set_text)
        .Property("Manager", [](InlineText* t) { return t->Manager(); })
        .Property("preferredWidth", [](InlineText* t) { return t->preferredWidth(); })
        .Property("preferredHeight", [](InlineText* t) { return t->preferredHeight(); })
        .Method("GetOutputText", &InlineText::GetOutputText);
    SerializedEventField(type, "OnHrefClick", &InlineText::OnHrefClick);
}

// ---- HrefInfo ----

void HrefInfo::Reset() {
    // Parse only overwrites fields whose argument is present and valid, so a reused record must be
    // reset first or it would keep an earlier link's colour, line or value.
    StartIndex = EndIndex = 0;
    HrefValue.reset();
    lineType = LineType::none;
    color = {0, 0, 1, 1};
    htmlString = kDefaultColor;
    Boxes.clear();
}

// Splits "key=value" pairs at '&' and each pair at its first '=', so "line=under&value=a=b" yields
// the value "a=b". A piece without '=' is ignored, and a repeated key keeps its first value.
// argDict is static: it is shared by all links and holds only the arguments of the last one
// parsed.
void HrefInfo::Parse(std::string_view args) {
    argDict.clear();
    std::size_t at = 0;
    // After a trailing '&' the position equals the size; substr still accepts that, and the empty
    // last piece is ignored.
    while (at <= args.size()) {
        std::size_t amp = args.find('&', at);
        std::string_view piece = args.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at);
        std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            std::string key(piece.substr(0, eq));
            if (argDict.count(key)) engine::Debug::LogWarning("重复的key" + key);
            else argDict.emplace(std::move(key), std::string(piece.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) break;
        at = amp + 1;
    }
    if (auto it = argDict.find("color"); it != argDict.end()) {
        Color c;
        // The argument comes without '#', and htmlString is stored that way because GetOutputText
        // writes the '#' itself. Both colour fields change together or not at all, so the text and
        // its line keep the same colour.
        if (ColorUtility::TryParseHtmlString("#" + it->second, c)) {
            htmlString = it->second;
            color = c;
        } else {
            engine::Debug::LogError("颜色参数错误");
        }
    }
    if (auto it = argDict.find("line"); it != argDict.end()) {
        const std::string& v = it->second;
        if (v == "none" || v == "0") lineType = LineType::none;
        else if (v == "under" || v == "1") lineType = LineType::under;
        else if (v == "mid" || v == "2") lineType = LineType::mid;
    }
    if (auto it = argDict.find("value"); it != argDict.end()) HrefValue = it->second;
}

// ---- InlineManager ----

void InlineManager::Awake() {
    Instance = this;
    poolLayer = transform()->Find("pool/emoji");
    atlasDic.clear();
    InlineSpriteAtlasAssets* a = assets.get();
    if (!a) return;
    for (const auto& entry : a->map) {
        if (!entry) continue;
        // The first entry for an id wins. A repeated id also ends the loading, so entries listed
        // after it are not registered.
        if (!atlasDic.emplace(entry->id, entry).second) {
            engine::Debug::LogError("InlineManager: the emoji atlas id " + std::to_string(entry->id) + " is listed twice");
            return;
        }
    }
}

void InlineManager::OnApplicationQuit() {
    // A manager that woke later may have taken over Instance, and must not be cleared by this one.
    if (Instance == this) Instance = nullptr;
}

Sprite* InlineManager::GetAtlasPath(int atlasId, const std::string& tag) {
    auto it = atlasDic.find(atlasId);
    if (it == atlasDic.end() || !it->second) {
        engine::Debug::LogWarning("没有对应的图集ID:" + std::to_string(atlasId));
        return nullptr;
    }
    SpriteAtlas* atlas = it->second->atlas.get();
    auto key = std::make_pair(atlasId, tag);
    // The cache shares ownership of the sprite, so the raw pointer returned stays valid while the
    // entry remains. An entry is used only while its atlas is alive. Failed lookups are not
    // cached, so each one searches and warns again.
    if (auto cached = sprites_.find(key); cached != sprites_.end() && atlas) return cached->second.get();
    std::shared_ptr<Sprite> sprite = atlas ? atlas->GetSprite(tag) : nullptr;
    if (!sprite) {
        engine::Debug::LogWarning("图集[" + (atlas ? atlas->name() : std::string()) + "]中没有精灵：" + tag);
        return nullptr;
    }
    sprites_[key] = sprite;
    return sprite.get();
}

bool InlineManager::IsStatic(int atlasId) {
    auto it = atlasDic.find(atlasId);
    if (it == atlasDic.end() || !it->second) {
        engine::Debug::LogWarning("已配置的表情图集中没有该ID-" + std::to_string(atlasId));
        // An unknown id counts as static, so GenEmoji takes the still-image path and starts no
        // animation for it.
        return true;
    }
    return it->second->isStatic;
}

void InlineManager::GenAllEmoji(Transform* target, const std::vector<std::shared_ptr<EmojiInfo>>& infos) {
    if (!target) return;
    // Recycling comes first, so the label's old images are back in the pool and can be reused for
    // the new list.
    RecycleAllEmoji(target);
    auto snapshot = infos;  // a script may change the list while images are placed
    for (const auto& info : snapshot)
        if (info) GenEmoji(target, *info);
}

// Hands out the oldest pooled image that still exists, dropping destroyed ones on the way, or
// creates one. The instance id goes into placed_, which is how RecycleAllEmoji later tells these
// images from others under the same label.
QuilImage* InlineManager::GetEmojiImage() {
    while (!poolImage.empty()) {
        Ref<QuilImage> first = poolImage.front();
        poolImage.erase(poolImage.begin());
        if (QuilImage* img = first.get()) {
            img->gameObject()->SetActive(true);
            placed_.insert(img->GetInstanceID());
            return img;
        }
    }
    GameObject* go = GameObject::Create<RectTransform>("emoji");
    if (Transform* layer = poolLayer.get()) go->transform()->SetParent(layer, false);
    auto* img = go->AddComponent<QuilImage>();
    placed_.insert(img->GetInstanceID());
    return img;
}

void InlineManager::GenEmoji(Transform* target, const EmojiInfo& info) {
    if (!target) return;
    QuilImage* img = GetEmojiImage();
    img->gameObject()->set_name(info.Tag);
    auto* rt = static_cast<RectTransform*>(img->transform());
    rt->SetParent(target, false);
    rt->set_localScale({1, 1, 1});
    rt->set_localRotation(Quaternion::identity());
    rt->set_sizeDelta(info.Size);
    // The pivot is the image's top-left corner, to match LocalPos[0], the first corner of the
    // emoji's quad in the text mesh.
    rt->set_pivot({0, 1});
    rt->set_anchoredPosition({info.LocalPos[0].x, info.LocalPos[0].y});
    // A static emoji uses the sprite named by its tag. An animated one needs numbered frames: for
    // the tag "ab", the sprite "ab1" must exist before the routine is started.
    if (IsStatic(info.Id)) {
        img->set_sprite(GetAtlasPath(info.Id, info.Tag));
    } else if (IsHaveSprite(info.Id, info.Tag + "1")) {
        // A routine still registered for this image would go on setting sprites alongside the new
        // one.
        StopEmujiRoutine(img);
        routineDic[img->GetInstanceID()] = StartCoroutine(ShowGIF(Ref<QuilImage>(img), info.Id, info.Tag));
    } else {
        engine::Debug::LogWarning("动图文本标识对应的动图不存在-ID:" + std::to_string(info.Id) + "  TAG:" + info.Tag);
    }
}

// Shows frame 1 at once, then cycles through eight frames until stopped or until the image is
// gone. The tag is taken by value because the coroutine outlives the caller's string, and the key
// is read up front because the image may no longer exist when its entry has to be erased.
Routine InlineManager::ShowGIF(Ref<QuilImage> image, int id, std::string tag) {
    int key = image ? image->GetInstanceID() : 0;
    QuilImage* first = image.get();
    Sprite* s = first ? GetAtlasPath(id, tag + "1") : nullptr;
    if (!s) {
        routineDic.erase(key);
        co_return;
    }
    first->set_sprite(s);
    int frame = 1;
    while (true) {
        // speed is in frames per second and is read again for each frame: 8 waits 0.125 s, and
        // zero or less waits a full second.
        co_await WaitForSeconds(speed > 0 ? 1.0f / static_cast<float>(speed) : 1.0f);
        // The image is held weakly: a label destroyed without recycling ends the animation.
        QuilImage* img = image.get();
        if (!img) {
            routineDic.erase(key);
            co_return;
        }
        // Steps 1, 2 and so on to 8, then back to 1, since 8 % 8 + 1 is 1.
        frame = frame % 8 + 1;
        img->set_sprite(GetAtlasPath(id, tag + std::to_string(frame)));
    }
}

void InlineManager::StopEmujiRoutine(QuilImage* image) {
    if (!image) return;
    auto it = routineDic.find(image->GetInstanceID());
    if (it == routineDic.end()) return;
    // The handle is copied out because erasing the entry destroys the one in the map.
    RoutineHandle h = it->second;
    routineDic.erase(it);
    StopCoroutine(h);
}

void InlineManager::RecycleAllEmoji(Transform* target) {
    if (!target) return;
    // The images are gathered before any is touched, because the loop below moves them out of the
    // hierarchy being searched. Images that GetEmojiImage did not hand out are left alone.
    std::vector<QuilImage*> images;
    for (QuilImage* img : target->gameObject()->GetComponentsInChildren<QuilImage>(false))
        if (placed_.count(img->GetInstanceID())) images.push_back(img);
    for (QuilImage* img : images) {
        StopEmujiRoutine(img);
        img->set_sprite(nullptr);
        // An image destroyed by this point must not enter the pool.
        if (img->IsDestroyed() || img->gameObject()->IsDestroyed()) continue;
        GameObject* go = img->gameObject();
        go->SetActive(false);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetParent(poolLayer.get(), false);
        // Undoes what GenEmoji set for the label, so the image returns to the pool in a neutral
        // state.
        rt->set_localScale({1, 1, 1});
        rt->set_localRotation(Quaternion::identity());
        rt->set_pivot(half);
        rt->set_localPosition({0, 0, 0});
        // Once its id is gone from placed_, a further recycle cannot put the same image into the
        // pool twice.
        placed_.erase(img->GetInstanceID());
        poolImage.emplace_back(img);
    }
}

// ---- InlineText ----

namespace {

// The engine draws no quad for these.
bool DrawsNothing(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0x3000 || c == 0xA0; }

// `at` must not exceed the size of `s`, or substr throws.
bool StartsWith(std::string_view s, std::size_t at, std::string_view prefix) { return s.substr(at, prefix.size()) == prefix; }

// The id group of a tag as a 32-bit number; false for "", "-" or a value out of range.
bool ParseId(std::string_view s, int& out) {
    bool negative = !s.empty() && s[0] == '-';
    std::string_view digits = negative ? s.substr(1) : s;
    if (digits.empty()) return false;
    long long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // The limit is one above the int maximum so that -2147483648 can still be read; a positive
        // 2147483648 passes here and fails the range check below. Testing after each digit also
        // keeps `v` from overflowing on long input.
        if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

struct TagMatch {
    std::size_t begin = 0, end = 0;  // [begin, end)
    std::string_view id, payload;
};

// The next match of "<(-?\d*)#(.+?)>" at or after `from` (single-line: the payload may hold line breaks).
bool NextTag(std::string_view s, std::size_t from, TagMatch& m) {
    // A '<' that starts no full tag is skipped and the search resumes at the next one. "<3#smile>"
    // gives the id "3", the payload "smile" and the range 0 to 9.
    for (std::size_t lt = s.find('<', from); lt != std::string_view::npos; lt = s.find('<', lt + 1)) {
        std::size_t i = lt + 1;
        if (i < s.size() && s[i] == '-') ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i >= s.size() || s[i] != '#') continue;
        // The search starts two past the '#', so the payload has at least one character: in
        // "<1#>>" the payload is ">".
        std::size_t gt = i + 2 <= s.size() ? s.find('>', i + 2) : std::string_view::npos;
        if (gt == std::string_view::npos) continue;
        m.begin = lt;
        m.end = gt + 1;
        m.id = s.substr(lt + 1, i - lt - 1);
        m.payload = s.substr(i + 1, gt - i - 1);
        return true;
    }
    return false;
}

Rect BoxOf(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

}  // namespace

// Returns how many mesh vertices a piece of text will take; the output text itself is not changed.
// Rich-text tags are removed from a copy and each drawn character counts four: "<b>Hi</b> you" has
// five, so 20. Were this to differ from the engine, every later emoji and link would be matched to
// the wrong vertices.
int InlineText::ReplaceRichText(std::string_view piece) {
    std::string kept;
    kept.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size();) {
        if (piece[i] == '<') {
            std::size_t skip = 0;
            for (std::string_view open : {std::string_view("<color="), std::string_view("<size=")}) {
                if (!StartsWith(piece, i, open)) continue;
                // At least one character must stand between the '=' and the closing '>'. An
                // opening tag that is never closed is counted as ordinary text.
                std::size_t from = i + open.size() + 1;
                std::size_t gt = from <= piece.size() ? piece.find('>', from) : std::string_view::npos;
                if (gt != std::string_view::npos) skip = gt + 1 - i;
            }
            if (!skip)
                for (std::string_view tag : {"</color>", "</size>", "<b>", "</b>", "<i>", "</i>"})
                    if (StartsWith(piece, i, tag)) skip = tag.size();
            if (skip) {
                i += skip;
                continue;
            }
        }
        kept.push_back(piece[i++]);
    }
    // Counted as the engine decodes (one quad per code point), not per byte.
    long long count = 0;
    for (char32_t c : engine::utf8::ToCodePoints(kept))
        if (!DrawsNothing(c)) ++count;
    return static_cast<int>(std::min<long long>(count * 4, std::numeric_limits<int>::max() / 2));
}

void InlineText::ReleaseRecords() {
    for (auto& e : spriteInfoList)
        if (e) services::NormalPool<EmojiInfo>::Release(std::move(e));
    for (auto& h : _listHrefInfos)
        if (h) services::NormalPool<HrefInfo>::Release(std::move(h));
    // The loops above leave empty pointers behind, and the lists must not offer those to the next
    // fill.
    spriteInfoList.clear();
    _listHrefInfos.clear();
}

// Builds the rich text and, in step with it, newIndex, the vertex count so far. In
// "Hi<1#ab><-1#value=x>go<-1#end>" the two letters take 8 vertices, so the emoji sits at 8 and
// moves the count to 12; the link starts at 12 and, after "go", ends at 19.
std::string InlineText::GetOutputText(const std::string& markup) {
    if (markup != oldInputString) isChangeEmoji = true;
    oldInputString = markup;
    ReleaseRecords();
    // The new records have no corners until the next fill; a fill of the old ones must not place them.
    isRefreshEmojiPos = false;
    if (markup.empty()) return "";
    textBuilder.clear();
    std::string_view in(markup);
    long long newIndex = 0;
    std::size_t textIndex = 0;
    HrefInfo* open = nullptr;
    // The lower bound of -1 lets an empty link at the very start end before it begins, which marks
    // it as empty.
    auto clampIndex = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -1, std::numeric_limits<int>::max())); };
    TagMatch m;
    for (std::size_t from = 0; NextTag(in, from, m); from = m.end) {
        int id = 0;
        // An id out of range leaves textIndex where it was, so the whole tag is output and counted
        // as plain text with the next piece.
        if (!ParseId(m.id, id)) continue;
        std::string_view piece = in.substr(textIndex, m.begin - textIndex);
        textBuilder.append(piece);
        newIndex += ReplaceRichText(piece);
        if (id >= 0) {
            textBuilder += "<quad size=" + std::to_string(m_EmujiSize) + " width=1 />";
            // A pooled record may still hold an earlier emoji's data, so it is overwritten with a
            // fresh one.
            auto e = services::NormalPool<EmojiInfo>::Get();
            *e = EmojiInfo{};
            e->VertexIndex = clampIndex(newIndex);
            e->Id = id;
            e->Tag = std::string(m.payload);
            e->Size = {static_cast<float>(m_EmujiSize), static_cast<float>(m_EmujiSize)};
            spriteInfoList.push_back(std::move(e));
            newIndex += 4;
        } else {
            // Links do not nest: any tag with a negative id closes the open link, and only a
            // payload other than "end" opens another. EndIndex is the link's last vertex,
            // inclusive.
            if (open) {
                textBuilder += "</color>";
                open->EndIndex = clampIndex(newIndex - 1);
                open = nullptr;
            }
            if (m.payload != "end") {
                auto h = services::NormalPool<HrefInfo>::Get();
                h->Reset();
                h->Parse(m.payload);
                textBuilder += "<color=#" + h->htmlString + ">";
                h->StartIndex = clampIndex(newIndex);
                // The raw pointer stays valid after the move below, because only ownership is
                // handed over and the record stays in place.
                open = h.get();
                _listHrefInfos.push_back(std::move(h));
            }
        }
        textIndex = m.end;
    }
    std::string_view rest = in.substr(textIndex);
    textBuilder.append(rest);
    newIndex += ReplaceRichText(rest);
    // A link without an end tag runs to the end of the text.
    if (open) {
        textBuilder += "</color>";
        open->EndIndex = clampIndex(newIndex - 1);
    }
    return textBuilder;
}

void InlineText::set_text(const std::string& markup) {
    if (markup.empty()) {
        // Parsing the empty markup releases the old records and flags the change, so that after
        // the next fill Update takes the old images away.
        if (!text().empty()) {
            GetOutputText(markup);
            Text::set_text("");
            SetVerticesDirty();
        }
        _text = markup;
        return;
    }
    // _text holds the markup, while the base class holds the generated rich text, so the
    // comparison must be made with _text.
    if (markup == _text) return;
    Text::set_text(GetOutputText(markup));
    SetVerticesDirty();
    SetLayoutDirty();
    _text = markup;
}

// Asks for no more than the current width unless the text may overflow. In a box of 200, text
// needing 300 reports 200 when wrapping and 300 when overflowing; text needing 150 reports 150.
float InlineText::preferredWidth() const {
    float w = Text::preferredWidth();
    RectTransform* rt = rectTransform();
    float current = rt ? rt->sizeDelta().x : 0;
    if (w >= current && horizontalOverflow() != HorizontalWrapMode::Overflow) return current;
    return w;
}

float InlineText::preferredHeight() const {
    float h = Text::preferredHeight();
    RectTransform* rt = rectTransform();
    float current = rt ? rt->sizeDelta().y : 0;
    if (h >= current && verticalOverflow() != VerticalWrapMode::Overflow) return current;
    return h;
}

void InlineText::OnEnable() {
    Text::OnEnable();
    // The generated colour and quad tags would appear as plain characters without rich text.
    set_supportRichText(true);
    set_alignByGeometry(true);
}

void InlineText::Start() {
    Text::Start();
    // Parses directly, since set_text would return early on markup equal to _text.
    Text::set_text(GetOutputText(_text));
    SetVerticesDirty();
    SetLayoutDirty();
}

void InlineText::Update() {
    // Needs both a changed markup and a fill made since then; before that fill the new records
    // have no corners to place images on.
    if (!isChangeEmoji || !isRefreshEmojiPos) return;
    // Both flags are cleared before the images are placed, so a text change made meanwhile is not
    // lost. The refill requested below finds isChangeEmoji false and does not start another round.
    isChangeEmoji = false;
    isRefreshEmojiPos = false;
    if (InlineManager* m = Manager(); m && Application::isPlaying()) m->GenAllEmoji(transform(), spriteInfoList);
    SetAllDirty();
}

void InlineText::OnDestroy() {
    // The images are children of this label, so they must be moved back to the pool before they
    // are destroyed along with it.
    if (InlineManager* m = Manager(); m && Application::isPlaying()) m->RecycleAllEmoji(transform());
    ReleaseRecords();
    Text::OnDestroy();
}

void InlineText::OnPopulateMesh(VertexHelper& vh) {
    Text::OnPopulateMesh(vh);
    Font* f = font();
    if (!f || !f->face()) return;
    // Both passes run before any line is added: they read vertices by recorded index, and the line
    // quads are appended behind the text.
    DealSpriteTagInfo(vh);
    DealHrefInfo(vh);
    if (!_listHrefInfos.empty()) {
        auto gen = services::NormalPool<TextGenerator>::Get();
        RectTransform* rt = rectTransform();
        Rect r = rt ? rt->rect() : Rect{};
        // The first quad of underlineStr supplies the texture coordinates and the unit width for
        // every line drawn below.
        if (gen->Populate(underlineStr, GetGenerationSettings({r.width, r.height})) && !gen->quads().empty()) {
            const TextQuad& q = gen->quads()[0];
            UIVertex glyph[4];
            Vector2 uvs[4] = {{q.uv.x, q.uv.w}, {q.uv.z, q.uv.w}, {q.uv.z, q.uv.y}, {q.uv.x, q.uv.y}};
            for (int k = 0; k < 4; ++k) {
                glyph[k] = tempVertex;
                glyph[k].position = {q.corners[k].x, q.corners[k].y, 0};
                glyph[k].color = Color32::From(q.color);
                glyph[k].uv0 = {uvs[k].x, uvs[k].y, 0, 0};
            }
            float unit = glyph[1].position.x - glyph[0].position.x;
            for (const auto& link : _listHrefInfos) {
                if (!link) continue;
                // The last argument is the line's height as a share of the box: half way up for
                // mid, at the bottom for under.
                if (link->lineType == LineType::mid) AddLine(*link, glyph, unit, vh, 0.5f);
                else if (link->lineType == LineType::under) AddLine(*link, glyph, unit, vh, 0);
            }
        }
        services::NormalPool<TextGenerator>::Release(std::move(gen));
    }
    if (isChangeEmoji) isRefreshEmojiPos = true;
}

void InlineText::DealSpriteTagInfo(VertexHelper& vh) {
    int count = vh.currentVertCount();
    for (auto& info : spriteInfoList) {
        // The sum is made in 64 bits because VertexIndex may have been clamped to the int maximum.
        // An emoji whose quad is not in the mesh, as when text is cut off, keeps its earlier
        // corners.
        if (!info || info->VertexIndex < 0 || static_cast<long long>(info->VertexIndex) + 4 > count) continue;
        for (int k = 0; k < 4; ++k) {
            UIVertex v;
            vh.PopulateUIVertex(v, info->VertexIndex + k);
            // With one texture point for all four corners, the placeholder quad shows no part of
            // the font's glyphs under the image.
            v.uv0 = {0, 0, 0, 0};
            vh.SetUIVertex(v, info->VertexIndex + k);
            info->LocalPos[k] = v.position + offsetEmoji;
        }
    }
}

// Gives each link one box per line of text it covers. Vertices i and i + 2 are opposite corners of
// a character, and the sum of their x values is twice its centre. A sum lower than the one before
// means the text has wrapped: 40, 60, 10 closes a box after the second character.
void InlineText::DealHrefInfo(VertexHelper& vh) {
    int count = vh.currentVertCount();
    auto at = [&vh](int i) {
        UIVertex v;
        vh.PopulateUIVertex(v, i);
        return Vector2{v.position.x, v.position.y};
    };
    for (auto& link : _listHrefInfos) {
        if (!link) continue;
        link->Boxes.clear();
        // An empty link has no character of its own: boxing the next one would make it tappable.
        if (link->EndIndex < link->StartIndex || link->StartIndex < 0) continue;
        if (static_cast<long long>(link->StartIndex) + 2 >= count) continue;
        Vector2 a = at(link->StartIndex), b = at(link->StartIndex + 2);
        Vector2 min{std::min(a.x, b.x), std::min(a.y, b.y)}, max{std::max(a.x, b.x), std::max(a.y, b.y)};
        float previous = a.x + b.x;
        auto extend = [&min, &max](Vector2 p) {
            min = {std::min(min.x, p.x), std::min(min.y, p.y)};
            max = {std::max(max.x, p.x), std::max(max.y, p.y)};
        };
        for (long long i = link->StartIndex; i < link->EndIndex && i + 2 < count; i += 4) {
            Vector2 p0 = at(static_cast<int>(i)), p2 = at(static_cast<int>(i + 2));
            float sum = p0.x + p2.x;
            if (sum < previous) {
                link->Boxes.push_back(BoxOf(min, max));
                // The new box starts from this character's first corner alone; the extend below
                // adds the opposite one.
                min = max = p0;
            } else {
                extend(p0);
            }
            extend(p2);
            previous = sum;
        }
        // The loop stores a box only on a wrap, so the last line's box is still open here.
        link->Boxes.push_back(BoxOf(min, max));
    }
}

void InlineText::AddLine(const HrefInfo& link, const UIVertex (&glyph)[4], float unit, VertexHelper& vh, float offset) {
    float fs = static_cast<float>(fontSize());
    Color32 c = Color32::From(link.color);
    auto quad = [&](Vector2 tl, Vector2 tr, Vector2 br, Vector2 bl) {
        Vector2 corners[4] = {tl, tr, br, bl};
        for (int k = 0; k < 4; ++k) {
            m_TempVerts[k] = glyph[k];
            m_TempVerts[k].color = c;
            m_TempVerts[k].position = {corners[k].x, corners[k].y, 0};
        }
        vh.AddUIVertexQuad(m_TempVerts);
    };
    for (const Rect& box : link.Boxes) {
        float x = box.x, w = box.width;
        float t = box.y + 0.1f * fs + offset * box.height;
        quad({x, t}, {x + w, t}, {x + w, t - 0.2f * fs}, {x, t - 0.2f * fs});
        // Wide boxes get a second quad, two glyph units long, at each end. Beyond five units the
        // two cannot meet: with a unit of 4 and a width of 30 they cover 0 to 8 and 22 to 30.
        if (w > 5 * unit) {
            float top = t - 0.01f * fs, bottom = t - 0.19f * fs;
            quad({x, top}, {x + 2 * unit, top}, {x + 2 * unit, bottom}, {x, bottom});
            quad({x + w - 2 * unit, top}, {x + w, top}, {x + w, bottom}, {x + w - 2 * unit, bottom});
        }
    }
}

// Takes a point in the label's local space and returns the first link in text order that holds it.
// The right and top edges are excluded, so boxes that only touch never both match. A link without
// a value still returns true and leaves `value` unset.
bool InlineText::HrefAt(Vector2 p, std::optional<std::string>& value) const {
    for (const auto& link : _listHrefInfos) {
        if (!link) continue;
        for (const Rect& r : link->Boxes)
            if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) {
                value = link->HrefValue;
                return true;
            }
    }
    return false;
}

void InlineText::OnPointerClick(PointerEventData& eventData) {
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), eventData.position, eventData.pressEventCamera(), local))
        return;
    std::optional<std::string> value;
    if (!HrefAt(local, value)) return;
    // Listeners get an empty string for a link without a value, the same as for one whose value is
    // empty.
    if (auto ev = OnHrefClick) ev->Invoke(value.value_or(std::string()));
}
