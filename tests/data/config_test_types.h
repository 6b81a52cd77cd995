// Record classes of the configuration-table tests (registered in config_test_types.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/base_config.h"
#include "data/config_record.h"

namespace TestCfg {

enum class Color { Red = 0, Green = 1, Blue = 2 };

class Material : public Common::BaseConfig {
public:
    std::string icon;
    int level = 0;
};

// A varying-number table: tags in other tables name its records.
class Buff : public Common::BaseConfig, public Common::IVaryingNumber {
public:
    double amount = 0;
    double GetValue(Common::VaryingExtension*) override { return amount; }
    std::shared_ptr<Common::IVaryingNumber> Clone(bool invert) override {
        auto copy = std::make_shared<Buff>(*this);
        if (invert) copy->amount = -amount;
        return copy;
    }
};

class Item : public Common::BaseConfig {
public:
    int count = 0;
    std::int8_t small = 0;
    std::uint16_t port = 0;
    std::uint32_t ucount = 0;
    std::int64_t big = 0;
    std::uint64_t ubig = 0;
    float ratio = 0;
    double weight = 0;
    bool enabled = false;
    char16_t letter = 0;
    std::string title = "untitled";
    std::string icon;
    Color color = Color::Red;
    std::shared_ptr<Material> material;
    std::vector<int> nums;
    std::vector<std::vector<int>> grid;
    std::vector<std::vector<std::vector<int>>> cube;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<Color> colors;
    std::vector<std::string> names;
    std::shared_ptr<Common::IVaryingNumber> bonus;
    std::vector<std::shared_ptr<Common::IVaryingNumber>> bonuses;
    Common::ConfigList<int> list;
    int scratch = 0;  // not read-only
};

class SpecialItem : public Item {
public:
    std::string extra;
};

class Node : public Common::BaseConfig {
public:
    std::shared_ptr<Node> next;
};

// For the import order: A refers to B and C, C refers to B; Loop1 and Loop2 refer to each other.
class B : public Common::BaseConfig {};
class C : public Common::BaseConfig {
public:
    std::shared_ptr<B> b;
};
class A : public Common::BaseConfig {
public:
    std::vector<std::shared_ptr<B>> bs;
    std::shared_ptr<C> c;
};
class Loop2;
class Loop1 : public Common::BaseConfig {
public:
    std::shared_ptr<Loop2> other;
};
class Loop2 : public Common::BaseConfig {
public:
    std::vector<std::vector<std::shared_ptr<Loop1>>> others;
};

// The export test's columns.
class Sheet : public Common::BaseConfig {
public:
    bool flag = false;
    Color color = Color::Red;
    std::shared_ptr<Material> material;
    std::vector<int> nums;
    std::vector<std::vector<int>> grid;
    double d = 0;
    float f = 0;
    std::string text;
    std::int64_t hidden = 0;  // writable: not exported
};

}  // namespace TestCfg
