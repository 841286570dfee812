#include "ui/dialogs/host_lookup.h"

#include "core/transport/resolve_ipv4.h"

namespace tarnwick::ui {

QFuture<std::optional<std::string>> LookUpIPv4(std::string host) {
    return RunDetached<std::optional<std::string>>(
        [host = std::move(host)] { return ResolveIPv4(host); });
}

} // namespace tarnwick::ui
