#pragma once
// The eviction step the render caches share: entries in a list, most recently used first, and
// a multimap from each entry's hash to its place in the list.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <unordered_map>

namespace engine {

// Drops entries from the back until `capacity` remain, handing each to onEvict first (to free
// what it holds); returns how many went.
template <class Entry, class OnEvict>
std::size_t EvictLeastRecent(std::list<Entry>& entries,
                             std::unordered_multimap<std::uint64_t, typename std::list<Entry>::iterator>& index,
                             std::size_t capacity, OnEvict&& onEvict) {
    std::size_t evicted = 0;
    while (entries.size() > capacity) {
        auto last = std::prev(entries.end());
        auto victims = index.equal_range(last->hash);
        for (auto it = victims.first; it != victims.second; ++it)
            if (it->second == last) {
                index.erase(it);
                break;
            }
        onEvict(*last);
        entries.pop_back();
        ++evicted;
    }
    return evicted;
}

}  // namespace engine
