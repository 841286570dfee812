/*
 * Keeps the Prey list in a file of its own.
 */
#include "core/masters/prey_master.h"

namespace tarnwick {

std::string PreyMaster::GetListFileName() const {
    return "PreyServers.xml";
}

} // namespace tarnwick
