#pragma once

#include "core/settings/settings_store.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// "Settings\LanAddresses": where a search of the local network sends, as addresses separated
// by blanks or commas; empty (the default) for every interface's broadcast address.
inline constexpr std::string_view kLanAddressesValue = "LanAddresses";

std::vector<std::string> ReadLanAddresses(const SettingsStore& store);

} // namespace tarnwick
