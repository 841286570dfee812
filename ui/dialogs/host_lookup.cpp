/*
 * Turns a host look-up into a future by passing ResolveAddress to RunDetached.
 */
#include "ui/dialogs/host_lookup.h"

#include "core/transport/resolve_address.h"

namespace tarnwick::ui {

QFuture<std::optional<std::string>> LookUpAddress(std::string host) {
    // The work owns the host text, since it can outlive this call.
    return RunDetached<std::optional<std::string>>(
        [host = std::move(host)] { return ResolveAddress(host); });
}

} // namespace tarnwick::ui
