#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/type_info.h"

using namespace engine;

namespace {

// Each N makes a distinct type, and so a distinct type_index to register a name for.
template <int N>
struct Dummy {};

TEST(TypeRegistryNames, ClassNameClashesAreFoundAndStopTheStart) {
    struct Case {
        const char* what;
        std::vector<std::string> names;  // full names, one type each
        std::vector<std::string> clashes;
        const char* lookup;
        const char* found;  // full name found by `lookup`, or null
    };
    // A short name shared by two types clashes unless some type has it as its full name: adding
    // Button beside UI.Button and Lists.Button settles the lookup. The same full name given twice
    // clashes under that full name.
    std::vector<Case> cases = {
        {"distinct", {"UI.Button", "UI.Toggle", "Button2"}, {}, "Button", "UI.Button"},
        {"one class name in two namespaces", {"UI.Button", "Lists.Button"}, {"Button"}, "Lists.Button", "Lists.Button"},
        {"a type of that very full name settles it", {"UI.Button", "Lists.Button", "Button"}, {}, "Button", "Button"},
        {"one full name for two types", {"Common.CallBack", "Common.CallBack"}, {"Common.CallBack"}, "CallBack", "Common.CallBack"},
        {"nested and global", {"CallBack", "Common.CallBack"}, {}, "CallBack", "CallBack"},
    };
    for (auto& c : cases) {
        TypeRegistry registry;
        // Three types are available, so a row can hold at most three names.
        std::type_index types[] = {typeid(Dummy<0>), typeid(Dummy<1>), typeid(Dummy<2>)};
        for (size_t i = 0; i < c.names.size(); ++i) registry.Add(types[i], c.names[i]);
        std::vector<std::string> found;
        for (auto& clash : registry.Clashes()) found.push_back(clash.name);
        EXPECT_EQ(found, c.clashes) << c.what;
        LogCapture log;
        EXPECT_EQ(registry.CheckNames(), c.clashes.empty()) << c.what;
        EXPECT_EQ(log.Contains(LogType::Error, "belongs to both"), !c.clashes.empty()) << c.what;
        // Lookup must give a type even in the rows that clash.
        const TypeInfo* t = registry.Find(c.lookup);
        ASSERT_TRUE(t) << c.what;
        EXPECT_EQ(t->fullName, c.found) << c.what;
    }
}

TEST(TypeRegistryNames, TheEngineRegistersNoClashingNames) {
    LogCapture log;
    EXPECT_TRUE(TypeRegistry::Get().CheckNames()) << (log.Messages().empty() ? "" : log.Messages()[0]);
}

}  // namespace
