#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace tarnwick {

// The bounds of one master fetch, so that a master that keeps sending (or a spoofed source)
// cannot hold a fetch for ever or fill the list without end. What arrived before a bound is
// kept.
struct MasterFetchLimits {
    std::chrono::milliseconds total{60000}; // the whole fetch
    std::size_t maxNewRecords = 100000;     // new records per fetch
    // When set: after a datagram that may be the last one (Quake 3 family: one that ends in an
    // EOT entry; Doom 3 family: any datagram), wait at most this long for more instead of the
    // usual 5 s / 3 s time-out.
    std::optional<std::chrono::milliseconds> quickFinish;
};

// How the last fetch of a master went.
enum class MasterFetchOutcome {
    NotFetched,
    CannotResolve, // the master's host name has no address
    CannotReach,   // no socket could be connected to it, or the request could not be sent
    NoAnswer,      // no list reply came before the time-out
    ForeignReply,  // Doom 3 family: a datagram that is not a list reply ended the fetch
    HttpFailure,   // ETQW: no connection, a transport error, or a status other than 200
    ErrorReport,   // ETQW: the list server's "error" reply
    Answered,      // a list came (it may have held nothing new)
};

struct MasterFetchReport {
    MasterFetchOutcome outcome = MasterFetchOutcome::NotFetched;
    std::size_t newRecords = 0;
    std::size_t listed = 0;          // addresses the answer held, new or not
    bool timeLimitReached = false;   // the fetch was ended by its total time
    bool recordLimitReached = false; // the fetch was ended by its number of new records
    int httpResult = 0;              // ETQW: what HTTPClient::FetchUrl returned
    std::string httpMessage;         // ETQW: the transport error's text, when there was one
};

} // namespace tarnwick
