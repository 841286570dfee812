/*
 * Translates between a server's behaviour and its text name in both directions from one table,
 * scanned from the top, with exact, case-sensitive matching.
 */
#include "lab/behaviour.h"

#include <array>
#include <utility>

namespace tarnwick::lab {
namespace {

constexpr std::array<std::pair<Behaviour, std::string_view>, 7> kNames{{
    {Behaviour::Normal, "normal"},
    {Behaviour::Silent, "silent"},
    {Behaviour::Slow, "slow"},
    {Behaviour::WrongHeader, "wrong-header"},
    {Behaviour::Truncated, "truncated"},
    {Behaviour::Empty, "empty"},
    {Behaviour::Oversized, "oversized"},
}};

} // namespace

std::string_view BehaviourName(Behaviour behaviour) {
    for (const auto& [known, name] : kNames) {
        if (known == behaviour) {
            return name;
        }
    }
    // Reached by a value without a row in kNames; "unknown" has no row either, so
    // BehaviourFromName turns it into nullopt.
    return "unknown";
}

std::optional<Behaviour> BehaviourFromName(std::string_view name) {
    for (const auto& [behaviour, text] : kNames) {
        if (text == name) {
            return behaviour;
        }
    }
    return std::nullopt;
}

} // namespace tarnwick::lab
