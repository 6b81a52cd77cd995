#include <gtest/gtest.h>

#include <stdexcept>

#include "services/component_singleton.h"
#include "services/delegate.h"
#include "services/game_log.h"
#include "services/routine_root.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

using namespace engine;

namespace {

class Manager : public services::ComponentSingleton<Manager> {
public:
    static inline int inits = 0;
    static inline int disposes = 0;
    void Dispose() override { ++disposes; }

protected:
    void Init() override { ++inits; }
};
ENGINE_REGISTER_TYPE(Manager, "Test.Manager") { type.Base<Component>(); }

class Store : public services::Singleton<Store> {
public:
    static inline int created = 0;
    static inline int disposed = 0;
    Store() { ++created; }
    void Dispose() override { ++disposed; }
};

struct SingletonTest : ::testing::Test {
    void SetUp() override { Manager::inits = Manager::disposes = 0; }
    Player player;
};

}  // namespace

TEST_F(SingletonTest, CreateInstanceReusesAnActiveObjectNamedAfterTheClass) {
    GameObject* existing = GameObject::Create("Manager");
    Manager* m = Manager::CreateInstance();
    EXPECT_EQ(m->gameObject(), existing);
    EXPECT_EQ(Manager::inits, 1);
    EXPECT_EQ(Manager::Instance().get(), m);
}

TEST_F(SingletonTest, CreateInstanceMakesTheNamedObjectAndRunsInitBeforeReturning) {
    Manager* m = Manager::CreateInstance();
    EXPECT_EQ(m->gameObject()->name(), "Manager");
    EXPECT_EQ(Manager::inits, 1);
    GameObject* parent = GameObject::Create("parent");
    EXPECT_EQ(Manager::CreateInstance(parent->transform()), m);  // moved, not created
    EXPECT_EQ(m->transform()->parent(), parent->transform());
    EXPECT_EQ(Manager::inits, 1);
}

TEST_F(SingletonTest, DuplicateRemovesOnlyItsComponentAndStillRunsInit) {
    Manager* first = Manager::CreateInstance();
    GameObject* other = GameObject::Create("other");
    auto* dup = other->AddComponent<Manager>();
    EXPECT_EQ(Manager::inits, 2);
    player.Step(0.016);
    EXPECT_EQ(other->GetComponent<Manager>(), nullptr);
    EXPECT_FALSE(IsNull(other));
    EXPECT_EQ(Manager::Instance().get(), first);
    (void)dup;
}

TEST_F(SingletonTest, DestroyedInstanceIsStaleButReplaced) {
    Manager* first = Manager::CreateInstance();
    Object::DestroyImmediate(first->gameObject());
    auto stale = Manager::Instance();
    EXPECT_TRUE(stale.HasTarget());  // the stored reference stays
    EXPECT_TRUE(stale.IsNull());     // but reads as none
    Manager* second = Manager::CreateInstance();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(Manager::Instance().get(), second);
}

TEST_F(SingletonTest, DestroySelfDisposesAndDestroysAtOnce) {
    Manager* m = Manager::CreateInstance();
    Ref<GameObject> obj(m->gameObject());
    m->DestroySelf();
    EXPECT_EQ(Manager::disposes, 1);
    EXPECT_TRUE(obj.IsNull());
    EXPECT_FALSE(Manager::Instance().HasTarget());
}

TEST_F(SingletonTest, CoDestroySelfWaitsForCoDisposeAndSkipsDispose) {
    Manager* m = Manager::CreateInstance();
    GameObject* runner = GameObject::Create("runner");
    auto* host = runner->AddComponent<RoutineRoot>();
    Ref<GameObject> obj(m->gameObject());
    host->StartCoroutine(m->CoDestroySelf());
    EXPECT_FALSE(obj.IsNull());
    player.Step(0.016);
    EXPECT_TRUE(obj.IsNull());
    EXPECT_EQ(Manager::disposes, 0);
}

TEST_F(SingletonTest, PlainSingletonReleaseSkipsDispose) {
    Store::created = Store::disposed = 0;
    Store::Instance();
    Store::Release();
    Store& b = Store::Instance();
    EXPECT_EQ(Store::created, 2);  // a new instance, told apart by count: the allocator may reuse the address
    EXPECT_EQ(Store::disposed, 0);
    b.DestroySelf();
    EXPECT_EQ(Store::disposed, 1);
    EXPECT_FALSE(Store::HasInstance());
}

TEST_F(SingletonTest, SecondRoutineRootDestroysItselfAtFrameEnd) {
    auto* first = GameObject::Create("r1")->AddComponent<RoutineRoot>();
    GameObject* second = GameObject::Create("r2");
    second->AddComponent<RoutineRoot>();
    player.Step(0.016);
    EXPECT_EQ(second->GetComponent<RoutineRoot>(), nullptr);
    EXPECT_FALSE(IsNull(second));
    EXPECT_EQ(RoutineRoot::Instance().get(), first);
}

TEST(GameLogTest, LevelsFilterAndPrefixes) {
    LogCapture log;
    GameLog::Reset();
    GameLog::LogError("before init");
    EXPECT_TRUE(log.Entries().empty());

    GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::Warning);
    GameLog::Log("info");
    GameLog::LogWarning("warn");
    GameLog::LogError("err");
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"warn", "err"}));

    log.Clear();
    GameLog::Init(std::make_shared<EngineLoggerUtility>("KEEP"), GameLog::LogLevel::All);
    GameLog::Log("KEEP this");
    GameLog::Log("drop this");
    GameLog::LogWarning("drop warning");
    GameLog::LogError("error always");
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"KEEP this", "error always"}));

    log.Clear();
    GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
    GameLog::Warning(std::runtime_error("bad"));
    GameLog::Error(std::runtime_error("worse"), {"A", "B"});
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message.rfind("Waining:\nbad\n", 0), 0u);
    EXPECT_EQ(entries[0].type, LogType::Warning);
    EXPECT_EQ(entries[1].message.rfind("Error:AB\nworse\n", 0), 0u);
    GameLog::Assert(false, "ignored");
    EXPECT_EQ(log.Entries().size(), 2u);
    GameLog::Reset();
}

TEST(DelegateTest, CombinesInOrderAndRemovesByIdentity) {
    std::vector<int> calls;
    Delegate<void()> a([&] { calls.push_back(1); });
    Delegate<void()> b([&] { calls.push_back(2); });
    Delegate<void()> chain;
    EXPECT_FALSE(chain);
    chain += a;
    chain += b;
    chain += a;
    chain();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
    chain -= a;  // the last occurrence goes
    calls.clear();
    chain();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    int key = 0;
    auto k1 = Delegate<void()>::Keyed(&key, [&] { calls.push_back(3); });
    auto k2 = Delegate<void()>::Keyed(&key, [&] { calls.push_back(4); });
    chain += k1;
    chain -= k2;  // same key, same target
    EXPECT_EQ(chain.targetCount(), 2u);
    EXPECT_THROW(Delegate<void()>()(), std::bad_function_call);
}
