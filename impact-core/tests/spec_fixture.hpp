// Specification texts for tests: the smallest valid specification with patches applied.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace impact::testing {

// One change to the smallest specification: a key of "strategy" (in_strategy) or of the top
// object set to a JSON value, or removed when the value is absent. New keys go last.
struct Patch {
  bool in_strategy;
  std::string key;
  std::optional<std::string> value;
};

inline Patch s(std::string key, std::optional<std::string> value) { return {true, std::move(key), std::move(value)}; }
inline Patch top(std::string key, std::optional<std::string> value) { return {false, std::move(key), std::move(value)}; }

using Pairs = std::vector<std::pair<std::string, std::string>>;

inline void apply(Pairs& pairs, const Patch& p) {
  for (auto it = pairs.begin(); it != pairs.end(); ++it) {
    if (it->first != p.key) continue;
    if (p.value) it->second = *p.value;
    else pairs.erase(it);
    return;
  }
  if (p.value) pairs.emplace_back(p.key, *p.value);
}

inline std::string object(const Pairs& pairs) {
  std::string t = "{";
  for (const auto& [k, v] : pairs) t += (t.size() > 1 ? ", \"" : "\"") + k + "\": " + v;
  return t + "}";
}

inline std::string spec_json(const std::vector<Patch>& patches = {}) {
  Pairs strategy = {{"symbol", R"("X")"},
                    {"timeframe", R"("1m")"},
                    {"indicators", "{}"},
                    {"entry", R"({"in_position": false})"},
                    {"exit", R"({"in_position": true})"},
                    {"sizing", R"({"type": "fixed_qty", "qty": 1})"}};
  Pairs outer = {{"book_model", R"({"kind": "linear_impact", "coef": 0.1})"}};
  for (const Patch& p : patches)
    if (p.in_strategy || p.key != "strategy") apply(p.in_strategy ? strategy : outer, p);
  outer.insert(outer.begin(), {"strategy", object(strategy)});
  for (const Patch& p : patches)
    if (!p.in_strategy && p.key == "strategy") apply(outer, p);
  return object(outer);
}

}  // namespace impact::testing
