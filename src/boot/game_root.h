// The boot component: engine set-up when it wakes, logging and the start-up sequence over three
// frames when it starts, the four static callback chains, pause/resume and quit.
#pragma once

#include <string>
#include <vector>

#include "services/callback.h"
#include "services/component_singleton.h"
#include "resources/resource_ref.h"

enum class AppMode { Developing = 0, QA = 1, Release = 2 };

enum class StageName {
    None = 0,
    TestStage = 1,
    OpenUIStage = 2,
    BattleStage = 3,
    LoginStage = 4,
    GameMainStage = 5,
    TreasureStage = 6,
    TestUIStage = 7,
    TestFightingStage = 8,
};

namespace boot {
const char* StageNameText(StageName s);
}  // namespace boot

class GameRoot : public services::ComponentSingleton<GameRoot> {
public:
    GameRoot();

    // Serialised fields (set by the scene).
    StageName beginStage = StageName::None;
    bool UsedAssetBundle = false;
    bool showDebug = false;
    bool openGuide = false;
    bool Skip = true;
    bool isTest = true;
    bool log = false;
    ::AppMode m_AppMode = ::AppMode::Developing;

    // Set at run time.
    engine::Ref<engine::Transform> mUIRoot;
    engine::Ref<engine::Transform> m3DRoot;
    bool isIpad = false;
    std::vector<std::shared_ptr<EngineBridge::Resource::ResourceRef>> resourceRefs;  // the host never uses it

    static inline StageName BeginStage = StageName::None;
    static inline engine::Ref<GameRoot> Inst;
    static inline services::ApplicationVoidCallback s_OnApplicationUpdate;
    static inline services::ApplicationVoidCallback s_OnApplicationLateUpdate;
    static inline services::ApplicationVoidCallback s_OnApplicationOnGUI;
    static inline services::ApplicationVoidCallback s_OnApplicationQuit;

    // `m_AppMode` of the registered instance; throws when there is none.
    static ::AppMode AppMode();

    engine::Routine StartIE();
    void CreateManager();
    void LuaBegin();
    std::string GetStageName() const;
    void AutoPar();

    // True once a start-up step reported a failure the player must exit on.
    static inline bool bootFailed = false;
    static void ReportBootFailure(const std::string& reason);

    void Start() override;
    // Also reports a boot failure once the base template's load has ended unanswered.
    void Update() override;
    void LateUpdate() override;
    void OnGUI() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // Empties the static chains and state between tests.
    static void ResetStatics();

protected:
    void Init() override;

private:
    void WatchBaseTemplate();
    static void StartDeveloperConsole();
    bool baseTemplatePending_ = false;
};
