// From rule trees to the compiled program: the reference check, value slots and compilation.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "impact/errors.hpp"
#include "impact/run/program.hpp"
#include "impact/spec/spec.hpp"

namespace impact {

// Every value reference of the strategy's rules (entry, exit, short_entry, short_exit, each walked
// left to right) must start with a declared indicator name: the part before the first full stop.
// The first that does not gives "rule references undeclared indicator: <reference>".
Checked check_references(const StrategySpec& strategy);

// The value names the indicators publish each bar ("name" and "name.output"), each with its slot.
// Several writers may share one slot when a declared name contains a full stop; the later writer in
// name order wins, as it would in a map of names.
using SlotMap = std::map<std::string, std::uint32_t, std::less<>>;

// The strategy's four rules compiled into one program. A root is absent for an absent rule.
struct CompiledRules {
  Program program;
  std::uint32_t entry = 0;
  std::uint32_t exit = 0;
  std::optional<std::uint32_t> short_entry;
  std::optional<std::uint32_t> short_exit;
};

// References that name no published value compile to an operand that is always absent.
CompiledRules compile_rules(const StrategySpec& strategy, const SlotMap& slots);

// A slot no rule reads.
inline constexpr std::uint32_t kUnusedSlot = UINT32_MAX;

// Renumbers the slots the program reads as 0, 1, ... in order of first use, so that the history keeps
// only values some rule can ask for. Returns, for each of the `slots` original slots, its new number
// or kUnusedSlot.
std::vector<std::uint32_t> compact_slots(Program& program, std::size_t slots);

// Adds `k` to `reach`, saturating.
inline std::uint64_t add_reach(std::uint64_t reach, std::uint64_t k) {
  return reach > UINT64_MAX - k ? UINT64_MAX : reach + k;
}

}  // namespace impact
