#pragma once

#include "core/base/game_id.h"
#include "core/masters/master_endpoints.h"

#include <QString>
#include <optional>

namespace tarnwick::ui {

// The "Master server" field of Configure Games: a UDP master as "host:port", ETQW's list as its
// web address.
QString MasterAddressText(GameId game, const MasterEndpoint& endpoint);

// The master a typed text names: for a UDP master a host name or IPv4 address with a port
// ("master.example.org:27950"; without one the game's built-in master port), for ETQW an http or
// https address with a host. Nothing for any other text.
std::optional<MasterEndpoint> ReadMasterAddress(GameId game, const QString& text);

} // namespace tarnwick::ui
