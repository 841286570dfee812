#pragma once

#include <optional>
#include <string>

namespace tarnwick {

class MasterServer;

// What the user reads of a master's last fetch (LastFetch()), one line each, beginning in lower
// case (a front end puts it after its own prefix or capitalises it).

// Why the fetch brought no list; nothing when the master answered. For the ETQW list server's
// own "error" report (already shown as its master received it) the line just says so.
std::optional<std::string> FetchFailureText(const MasterServer& master);

// What a fetch that its bounds cut short (time, number of new servers) kept; nothing otherwise.
std::optional<std::string> FetchBoundText(const MasterServer& master);

// Where the master was asked: its list URL (ETQW) or its host and port.
std::string MasterPlace(const MasterServer& master);

} // namespace tarnwick
