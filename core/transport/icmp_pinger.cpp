#include "transport/icmp_pinger.h"

namespace tarnwick {

IcmpPinger::IcmpPinger() = default;

int IcmpPinger::Ping(const std::string& /*host*/) const {
    return -1;
}

} // namespace tarnwick
