#pragma once

// A network namespace of the child's own (see child_process.h), where the network settings
// can be changed without touching the machine.

#include "tests/support/child_process.h"

#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::test {

inline void SetInterfaceUp(const char* name) {
    const UniqueFd control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (control.get() < 0 || ::ioctl(control.get(), SIOCGIFFLAGS, &request) != 0) {
        throw std::runtime_error(ErrnoText("SIOCGIFFLAGS"));
    }
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(control.get(), SIOCSIFFLAGS, &request) != 0) {
        throw std::runtime_error(ErrnoText("SIOCSIFFLAGS"));
    }
}

// A network of our own with only the loopback interface: nothing we send can leave it. Once
// per child: a second call keeps the network the child is in.
inline void EnterPrivateNetwork() {
    static bool entered = false;
    if (entered) {
        return;
    }
    entered = true;
    if (::unshare(CLONE_NEWNET) != 0) {
        throw Unsupported{ErrnoText("cannot make a private network namespace (needs "
                                    "CAP_SYS_ADMIN)")};
    }
    SetInterfaceUp("lo");
}

// Writes a setting under /proc/sys/net/ (e.g. "ipv4/ping_group_range") of the network the
// calling thread is in.
inline void WriteNetworkSetting(const std::string& name, const std::string& value) {
    const UniqueFd file(::open(("/proc/sys/net/" + name).c_str(), O_WRONLY | O_CLOEXEC));
    if (file.get() < 0 ||
        ::write(file.get(), value.data(), value.size()) != static_cast<ssize_t>(value.size())) {
        throw Unsupported{ErrnoText(("cannot set net." + name).c_str())};
    }
}

} // namespace tarnwick::test
