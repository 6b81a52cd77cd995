// The records of the audio group configuration "AudioGroupConfig": groups of fixed music and sound
// effects and of random loops, read from a JSON array (absent members take their defaults).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/json_types.h"

struct MusicPlayData {
    std::string name;
    double volume = 1;
    int channel = 0;
    double delay = 0;
    double fadeTime = 1;
    bool isLoop = true;
};

struct SFXPlayData {
    std::string name;
    double volume = 1;
    double delay = 0;
    double pitch = 1;
};

struct MusicRandomLoopData {
    int loopTimes = -1;
    bool isRandom = false;
    std::vector<std::shared_ptr<MusicPlayData>> musicDatas;
};

struct AudioDelayRange {
    float x = 0, y = 0;
};

struct SFXRandomLoopData {
    int loopTimes = -1;
    AudioDelayRange delayRange;
    std::vector<std::shared_ptr<SFXPlayData>> SFXDatas;
};

struct AudioGroupData {
    std::string keyName;
    std::string description;
    std::vector<std::shared_ptr<MusicPlayData>> fixedMusicDatas;
    std::vector<std::shared_ptr<MusicRandomLoopData>> loopMusicDatas;
    std::vector<std::shared_ptr<SFXPlayData>> fixedSFXDatas;
    std::vector<std::shared_ptr<SFXRandomLoopData>> sFXRandomLoopDatas;
};

// Throws (with a message naming the member) when the text is not a JSON array of groups or a member
// has the wrong type.
namespace sound {
std::vector<std::shared_ptr<AudioGroupData>> ParseAudioGroups(const std::string& text);
}  // namespace sound
