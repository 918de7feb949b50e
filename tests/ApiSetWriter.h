// An API set schema as version 6 lays it out, for the tests: the header,
// the sets' entries, the hash table, the values, then the names in UTF-16.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::testing {

struct ApiSetRecipe {
    struct Value {
        std::string importer;  // empty: the default
        std::string host;      // empty: no host
    };
    struct Set {
        std::string name;  // without ".dll"
        std::vector<Value> values;
    };
    std::vector<Set> sets;
    std::uint32_t version = 6;
};

inline std::vector<std::uint8_t> WriteApiSetSchema(const ApiSetRecipe& recipe) {
    constexpr std::uint32_t kFactor = 0x1F;
    std::vector<std::uint8_t> b(28, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto reserve = [&](std::size_t n) {
        const std::size_t at = b.size();
        b.resize(at + n, 0);
        return at;
    };
    auto text = [&](const std::string& s) {  // offset and length in bytes
        const std::size_t at = b.size();
        for (char c : s) {
            b.push_back(static_cast<std::uint8_t>(c));
            b.push_back(0);
        }
        return std::make_pair(static_cast<std::uint32_t>(at),
                              static_cast<std::uint32_t>(2 * s.size()));
    };
    const std::uint32_t count = static_cast<std::uint32_t>(recipe.sets.size());
    const std::size_t entries = reserve(24 * count);
    const std::size_t hashes = reserve(8 * count);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> hashed;
    for (std::uint32_t i = 0; i < count; ++i) {
        const ApiSetRecipe::Set& set = recipe.sets[i];
        const std::size_t values = reserve(20 * set.values.size());
        const auto name = text(set.name);
        const std::size_t hyphen = set.name.rfind('-');
        const std::string stem = set.name.substr(0, hyphen);
        std::uint32_t hash = 0;
        for (char c : stem) hash = hash * kFactor + static_cast<std::uint8_t>(std::tolower(c));
        hashed.emplace_back(hash, i);
        put(entries + 24 * i + 4, name.first);
        put(entries + 24 * i + 8, name.second);
        put(entries + 24 * i + 12, static_cast<std::uint32_t>(2 * stem.size()));
        put(entries + 24 * i + 16, static_cast<std::uint32_t>(values));
        put(entries + 24 * i + 20, static_cast<std::uint32_t>(set.values.size()));
        for (std::size_t v = 0; v < set.values.size(); ++v) {
            const auto importer = text(set.values[v].importer);
            const auto host = text(set.values[v].host);
            put(values + 20 * v + 4, importer.first);
            put(values + 20 * v + 8, importer.second);
            put(values + 20 * v + 12, host.first);
            put(values + 20 * v + 16, host.second);
        }
    }
    std::sort(hashed.begin(), hashed.end());
    for (std::uint32_t i = 0; i < count; ++i) {
        put(hashes + 8 * i, hashed[i].first);
        put(hashes + 8 * i + 4, hashed[i].second);
    }
    put(0, recipe.version);
    put(4, static_cast<std::uint32_t>(b.size()));
    put(12, count);
    put(16, static_cast<std::uint32_t>(entries));
    put(20, static_cast<std::uint32_t>(hashes));
    put(24, kFactor);
    return b;
}

}  // namespace tolvane::testing
