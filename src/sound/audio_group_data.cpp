/*
 * Turns the text of the audio group configuration into a tree of shared records and registers
 * those record types with the engine's type registry. ParseAudioGroups walks the JSON from the
 * outer array inward, and the small helpers above it do the lookups, type checks and record
 * building. Any mismatch throws, so a caller gets either the complete list of groups or an
 * exception. Nothing here plays sound or checks that volumes and delays make sense.
 */
#include "sound/audio_group_data.h"

#include <stdexcept>

#include "engine/type_registry.h"

namespace {

// Reads one member as V, where V is deduced from the fallback, so the type of the default decides
// which check applies. An absent member and an explicit null both give the fallback; a present
// member of the wrong type throws with its key in the message.
template <class V>
V Member(const engine::Json& obj, const char* key, V fallback) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return fallback;
    if constexpr (std::is_same_v<V, bool>) {
        if (!it->is_boolean()) throw std::runtime_error(std::string("member \"") + key + "\" is not a bool");
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (!it->is_string()) throw std::runtime_error(std::string("member \"") + key + "\" is not a text");
    } else if constexpr (std::is_integral_v<V>) {
        if (!it->is_number_integer()) throw std::runtime_error(std::string("member \"") + key + "\" is not an integer");
        auto v = it->template get<std::int64_t>();
        // Integers are read as 64 bits first so that the range can be tested before narrowing:
        // 3000000000 for "channel" throws here instead of wrapping to a negative int.
        if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error(std::string("member \"") + key + "\" is out of range");
        return static_cast<V>(v);
    } else {
        // Floating-point members accept whole numbers too, so "volume": 1 is as good as 1.0. The
        // reverse does not hold, because the integer branch refuses 1.0.
        if (!it->is_number()) throw std::runtime_error(std::string("member \"") + key + "\" is not a number");
    }
    return it->template get<V>();
}

// Returns a reference and not a copy. The static empty array gives a missing or null list
// something that outlives the call, so callers can loop over the result without a test; otherwise
// the reference is valid as long as obj is.
const engine::Json& Array(const engine::Json& obj, const char* key) {
    static const engine::Json empty = engine::Json::array();
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return empty;
    if (!it->is_array()) throw std::runtime_error(std::string("member \"") + key + "\" is not an array");
    return *it;
}

// Called before the first member lookup of an entry, so a stray number or string in a list is
// reported as a bad entry and not read as a record full of defaults.
void RequireObject(const engine::Json& j, const char* what) {
    if (!j.is_object()) throw std::runtime_error(std::string(what) + " is not an object");
}

std::shared_ptr<MusicPlayData> Music(const engine::Json& j) {
    RequireObject(j, "a music entry");
    auto m = std::make_shared<MusicPlayData>();
    // Passing the field's own current value as the fallback keeps the defaults in one place, the
    // struct initialisers: an entry holding just a name ends up with volume 1, channel 0, fadeTime
    // 1 and isLoop true.
    m->name = Member(j, "name", m->name);
    m->volume = Member(j, "volume", m->volume);
    m->channel = Member(j, "channel", m->channel);
    m->delay = Member(j, "delay", m->delay);
    m->fadeTime = Member(j, "fadeTime", m->fadeTime);
    m->isLoop = Member(j, "isLoop", m->isLoop);
    return m;
}

std::shared_ptr<SFXPlayData> Sfx(const engine::Json& j) {
    RequireObject(j, "a sound-effect entry");
    auto s = std::make_shared<SFXPlayData>();
    s->name = Member(j, "name", s->name);
    s->volume = Member(j, "volume", s->volume);
    s->delay = Member(j, "delay", s->delay);
    s->pitch = Member(j, "pitch", s->pitch);
    return s;
}

}  // namespace

// Groups keep their order in the file, and repeated key names are kept as separate elements;
// AudioPlayManager::FillGroups decides which one counts. The vector is local, so an exception
// halfway discards what was built so far.
std::vector<std::shared_ptr<AudioGroupData>> sound::ParseAudioGroups(const std::string& text) {
    engine::Json root = engine::Json::parse(text);  // throws on malformed text
    if (!root.is_array()) throw std::runtime_error("the audio group configuration is not a JSON array");
    std::vector<std::shared_ptr<AudioGroupData>> groups;
    for (const auto& g : root) {
        RequireObject(g, "an audio group");
        auto group = std::make_shared<AudioGroupData>();
        group->keyName = Member(g, "keyName", group->keyName);
        group->description = Member(g, "description", group->description);
        for (const auto& m : Array(g, "fixedMusicDatas")) group->fixedMusicDatas.push_back(Music(m));
        for (const auto& l : Array(g, "loopMusicDatas")) {
            RequireObject(l, "a music loop");
            auto loop = std::make_shared<MusicRandomLoopData>();
            loop->loopTimes = Member(l, "loopTimes", loop->loopTimes);
            loop->isRandom = Member(l, "isRandom", loop->isRandom);
            for (const auto& m : Array(l, "musicDatas")) loop->musicDatas.push_back(Music(m));
            group->loopMusicDatas.push_back(loop);
        }
        for (const auto& s : Array(g, "fixedSFXDatas")) group->fixedSFXDatas.push_back(Sfx(s));
        for (const auto& l : Array(g, "sFXRandomLoopDatas")) {
            RequireObject(l, "a sound-effect loop");
            auto loop = std::make_shared<SFXRandomLoopData>();
            loop->loopTimes = Member(l, "loopTimes", loop->loopTimes);
            // Without a delayRange both ends stay 0. With one, a missing end counts as 0, so {"x":
            // 2} gives 2 and 0; the ends are not ordered here, since RandomLoopSFXData::RandomTime
            // swaps them when needed.
            if (auto it = l.find("delayRange"); it != l.end() && !it->is_null()) {
                RequireObject(*it, "member \"delayRange\"");
                loop->delayRange.x = static_cast<float>(Member(*it, "x", 0.0));
                loop->delayRange.y = static_cast<float>(Member(*it, "y", 0.0));
            }
            for (const auto& s : Array(l, "SFXDatas")) loop->SFXDatas.push_back(Sfx(s));
            group->sFXRandomLoopDatas.push_back(loop);
        }
        groups.push_back(group);
    }
    return groups;
}

// The registered field names equal the JSON member names, here and in the registrations below, so
// a record looks the same through the registry as in the configuration.
ENGINE_REGISTER_TYPE(MusicPlayData, "MusicPlayData") {
    type.Constructor<>()
        .Field("name", &MusicPlayData::name)
        .Field("volume", &MusicPlayData::volume)
        .Field("channel", &MusicPlayData::channel)
        .Field("delay", &MusicPlayData::delay)
        .Field("fadeTime", &MusicPlayData::fadeTime)
        .Field("isLoop", &MusicPlayData::isLoop);
}
ENGINE_REGISTER_TYPE(SFXPlayData, "SFXPlayData") {
    type.Constructor<>()
        .Field("name", &SFXPlayData::name)
        .Field("volume", &SFXPlayData::volume)
        .Field("delay", &SFXPlayData::delay)
        .Field("pitch", &SFXPlayData::pitch);
}
ENGINE_REGISTER_TYPE(MusicRandomLoopData, "MusicRandomLoopData") {
    type.Constructor<>()
        .Field("loopTimes", &MusicRandomLoopData::loopTimes)
        .Field("isRandom", &MusicRandomLoopData::isRandom)
        .Field("musicDatas", &MusicRandomLoopData::musicDatas);
}
// Registered as a type of its own because SFXRandomLoopData exposes its delayRange field as this
// struct.
ENGINE_REGISTER_TYPE(AudioDelayRange, "AudioDelayRange") {
    type.Constructor<>().Field("x", &AudioDelayRange::x).Field("y", &AudioDelayRange::y);
}
ENGINE_REGISTER_TYPE(SFXRandomLoopData, "SFXRandomLoopData") {
    type.Constructor<>()
        .Field("loopTimes", &SFXRandomLoopData::loopTimes)
        .Field("delayRange", &SFXRandomLoopData::delayRange)
        .Field("SFXDatas", &SFXRandomLoopData::SFXDatas);
}
ENGINE_REGISTER_TYPE(AudioGroupData, "AudioGroupData") {
    type.Constructor<>()
        .Field("keyName", &AudioGroupData::keyName)
        .Field("description", &AudioGroupData::description)
        .Field("fixedMusicDatas", &AudioGroupData::fixedMusicDatas)
        .Field("loopMusicDatas", &AudioGroupData::loopMusicDatas)
        .Field("fixedSFXDatas", &AudioGroupData::fixedSFXDatas)
        .Field("sFXRandomLoopDatas", &AudioGroupData::sFXRandomLoopDatas);
}
