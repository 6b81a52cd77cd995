// Music channels by number: an ordered map to scripts and callers (a "Dictionary" box in Lua, the
// same as any map field), which also keeps a dense key-ordered list of where each value sits, so the
// frame's walk over all channels reads contiguous entries instead of following the tree.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/marshal.h"

class AudioAsset;

namespace sound {
class ChannelMap {
public:
    using Map = std::map<int, std::shared_ptr<AudioAsset>>;
    using key_type = Map::key_type;
    using mapped_type = Map::mapped_type;
    using value_type = Map::value_type;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;
    // A channel's key and where its value sits (a tree node, which never moves).
    struct Entry {
        int key;
        mapped_type* value;
    };

    ChannelMap() = default;
    ChannelMap(const ChannelMap& o) : map_(o.map_) { Reindex(); }
    ChannelMap& operator=(const ChannelMap& o) {
        if (this != &o) {
            map_ = o.map_;
            Reindex();
        }
        return *this;
    }
    ChannelMap(ChannelMap&& o) noexcept : map_(std::move(o.map_)) {
        Reindex();
        o.Reindex();
    }
    ChannelMap& operator=(ChannelMap&& o) noexcept {
        if (this != &o) {
            map_ = std::move(o.map_);
            Reindex();
            o.Reindex();
        }
        return *this;
    }

    iterator begin() { return map_.begin(); }
    iterator end() { return map_.end(); }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }
    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    iterator find(int key) { return map_.find(key); }
    const_iterator find(int key) const { return map_.find(key); }
    size_t count(int key) const { return map_.count(key); }
    bool contains(int key) const { return map_.contains(key); }
    mapped_type& at(int key) { return map_.at(key); }
    const mapped_type& at(int key) const { return map_.at(key); }

    mapped_type& operator[](int key) { return Emplace(key).first->second; }
    std::pair<iterator, bool> insert_or_assign(int key, mapped_type value) {
        auto r = Emplace(key);
        r.first->second = std::move(value);
        return r;
    }
    size_t erase(int key) {
        if (!map_.erase(key)) return 0;
        dense_.erase(Lower(key));
        ++version_;
        return 1;
    }
    iterator erase(const_iterator it) {
        int key = it->first;
        iterator next = map_.erase(it);
        dense_.erase(Lower(key));
        ++version_;
        return next;
    }
    void clear() {
        map_.clear();
        dense_.clear();
        ++version_;
    }

    // The channels in key order; changes with every key added or removed.
    const std::vector<Entry>& Dense() const { return dense_; }
    // Counts additions and removals of keys, so a walk that runs callbacks can find its place again.
    std::uint64_t Version() const { return version_; }
    // The index in Dense() of the first key after `key`.
    size_t IndexAfter(int key) const {
        return static_cast<size_t>(
            std::upper_bound(dense_.begin(), dense_.end(), key, [](int k, const Entry& e) { return k < e.key; }) -
            dense_.begin());
    }

private:
    std::pair<iterator, bool> Emplace(int key) {
        auto r = map_.try_emplace(key);
        if (r.second) {
            dense_.insert(Lower(key), Entry{key, &r.first->second});
            ++version_;
        }
        return r;
    }
    std::vector<Entry>::iterator Lower(int key) {
        return std::lower_bound(dense_.begin(), dense_.end(), key, [](const Entry& e, int k) { return e.key < k; });
    }
    void Reindex() {
        dense_.clear();
        dense_.reserve(map_.size());
        for (auto& [key, value] : map_) dense_.push_back({key, &value});
        ++version_;
    }

    Map map_;
    std::vector<Entry> dense_;
    std::uint64_t version_ = 0;
};
}  // namespace sound

// Marshalled as any map of channels is.
namespace engine {
template <>
struct Marshal<::sound::ChannelMap> : MapMarshal<::sound::ChannelMap> {};
}  // namespace engine
