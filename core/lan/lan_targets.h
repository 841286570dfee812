#pragma once

#include "core/lan/lan_probe.h"
#include "core/transport/socket_address.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The words of the "LanAddresses" setting: addresses separated by blanks or commas.
std::vector<std::string> SplitLanAddresses(std::string_view setting);

// Where a search of the local network sends its probe.
struct LanTargets {
    std::vector<SocketAddress> addresses; // each once
    std::vector<std::string> rejected;    // named addresses that are not numeric addresses
};

// With no named addresses: the broadcast address of every IPv4 interface that is up and can
// broadcast (loopback left out) and, where the probe goes over IPv6 too, the all-nodes group
// ff02::1 on every IPv6 interface that is up and takes multicast, each at every usual port.
// Otherwise the named ones: "ADDRESS" (every usual port) or "ADDRESS:PORT" / "[IPv6]:PORT"
// (that port only), numeric only, loopback included.
LanTargets LanTargetsFor(const LanProbe& probe, const std::vector<std::string>& named);

} // namespace tarnwick
