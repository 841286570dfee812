/*
 * Recognises a TV relay by the first four letters of its version pair.
 */
#include "core/servers/et_server.h"

namespace tarnwick {

bool ETServer::IsTV() const {
    const std::string version = info.Get("version", "");
    return version.size() >= 4 && EqualsIgnoreCase(std::string_view(version).substr(0, 4), "ETTV");
}

} // namespace tarnwick
