#pragma once

#include "core/masters/master_endpoints.h"
#include "core/masters/master_fetch.h"
#include "core/servers/game_server.h"
#include "core/transport/socket_connection.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnwick {

class CountryLookup;

// What the last load of a master's list file found. A file that could not be read is kept aside
// as a copy before anything replaces it; when no copy could be made, the file is guarded: no
// save replaces it while it is there.
struct ListFileState {
    bool unreadable = false; // the file could not be read or did not parse
    bool guarded = false;    // and no copy of it could be kept
    std::string guardReason; // why not (the system's words)
    std::size_t merged = 0;  // records of an address the file named again, folded into one
};

// One game's list of server records with its index by address key ("host:port"), and the
// protocol that asks the game's master server for more. The master owns every record of its
// game; all other lists hold plain pointers.
class MasterServer : public SocketConnection {
public:
    // countries stamps new records with their country code; it may be null (no codes) and must
    // outlive the master.
    MasterServer(std::string host, std::uint16_t port, const CountryLookup* countries);
    virtual ~MasterServer();

    // Asks the master and creates a record for every address not yet listed, appending it to
    // NewServers(). True when the master was reached and its answer taken. The option is
    // passed to the request builder, which ignores it. The fetch keeps within the limits set
    // (SetFetchLimits); LastFetch() tells how it went.
    virtual bool QueryMaster(int option = 0) = 0;
    // The port the game's servers listen on when none is given (not the master's port).
    virtual std::uint16_t GetDefaultPort() const = 0;
    virtual std::string GetListFileName() const = 0;

    // Lists the record and indexes it under its address key, replacing an entry under that key;
    // does not check for duplicates.
    GameServer* AddServer(std::unique_ptr<GameServer> server);
    // A new record of the game's server class for host and the port's low 16 bits, added.
    GameServer* CreateServer(const std::string& host, long port);

    bool IsNewAddress(std::string_view host, std::uint16_t port) const;
    GameServer* FindServer(std::string_view host, std::uint16_t port) const;
    // Unlists the record and deletes it. The newest record listed under its key leaves the index.
    void RemoveServer(GameServer* server);
    // Deletes every record that did not answer (ping 9999) and belongs to no favourite group
    // (an empty favourites map).
    void DeleteOldServers();
    // How many servers DeleteOldServers would delete.
    int CountOldServers() const;
    void ClearNewServers() { newServers_.clear(); }
    // Adds the unseen addresses of "host:port" and "[IPv6 address]:port" lines; returns how
    // many were added. Blanks and
    // control bytes around a host or a port are dropped; an empty host, or one that still holds
    // a control byte, is skipped.
    int AddServersFromText(std::string_view text);

    // Bounds every later fetch (default: the struct's defaults, no quick finish).
    void SetFetchLimits(const MasterFetchLimits& limits) { limits_ = limits; }
    const MasterFetchLimits& GetFetchLimits() const { return limits_; }
    // How the last QueryMaster went.
    const MasterFetchReport& LastFetch() const { return lastFetch_; }

    // A master of the same class that asks the same place with the same settings and limits,
    // its list empty but this list's addresses counted as listed: a fetch can run on it on
    // another thread while this list and its records stay untouched. Null for a master that
    // cannot make one.
    std::unique_ptr<MasterServer> MakeFetchCopy() const;
    // On the thread that owns this list, once the copy's fetch has ended: takes the copy's
    // records of addresses this list does not hold yet, appended to NewServers() in the order
    // they came, and how its fetch went (LastFetch(), counting the records taken as new).
    void AdoptFetch(MasterServer& copy);

    // The list file as the last load found it (the list file's reader and writer keep it).
    ListFileState& ListFile() { return listFile_; }
    const ListFileState& ListFile() const { return listFile_; }
    // Folds every later record of an address into the first one of it: the first keeps its
    // place in the list, takes the favourite groups of all of them and the settings, players
    // and ping of the last one that answered its query, and a join password when it has none.
    // Returns how many records were folded away.
    std::size_t MergeDuplicateRecords();

    const std::vector<std::unique_ptr<GameServer>>& Servers() const { return servers_; }
    const std::vector<GameServer*>& NewServers() const { return newServers_; }
    const std::string& GetHost() const { return host_; }
    std::uint16_t GetPort() const { return port_; }
    // Where the master is asked (a UDP master's host and port; ETQW's list URL).
    virtual MasterEndpoint GetEndpoint() const { return {host_, port_, {}}; }
    // Asks there from the next fetch on (never while a fetch runs).
    virtual void SetEndpoint(const MasterEndpoint& endpoint) {
        host_ = endpoint.host;
        port_ = endpoint.port;
    }

protected:
    // The game's server class for a new record.
    virtual std::unique_ptr<GameServer> MakeServer(std::string host, std::uint16_t port,
                                                   std::string nationality) const = 0;
    // A new master of this class and its settings with an empty list (MakeFetchCopy); null
    // where there is none.
    virtual std::unique_ptr<MasterServer> MakeEmptyCopy() const { return nullptr; }
    // That of a class made from a host, a port and the country lookup.
    template <class Master>
    std::unique_ptr<Master> EmptyCopyAs() const {
        return std::make_unique<Master>(host_, port_, countries_);
    }
    const CountryLookup* Countries() const { return countries_; }
    // Creates and appends to NewServers() when the address is unseen; true when it was. During
    // a fetch, nothing more is added once the fetch holds its number of new records.
    bool AddNewAddress(const std::string& host, std::uint16_t port);

    // A fetch, as the QueryMaster of each family runs it: BeginFetch starts its report, clock
    // and count; EndFetch gives its outcome.
    void BeginFetch();
    void EndFetch(MasterFetchOutcome outcome);
    // True, noting why, once the fetch must end: its time is up or it holds its number of new
    // records.
    bool FetchLimitReached();
    // The time the fetch has left (none once it is over), for a transport with its own clock.
    std::chrono::milliseconds FetchTimeLeft() const;
    // The report of the fetch under way, for what only a family knows (ETQW's HTTP result).
    MasterFetchReport& Report() { return lastFetch_; }
    // The next datagram of the fetch: waits at most the connection's time-out, or the quick
    // finish after a datagram that may have been the last one, and never past the fetch's end
    // nor longer than `most` when given.
    std::optional<std::string>
    ReceiveForFetch(bool mayBeLast, std::optional<std::chrono::microseconds> most = std::nullopt);
    // Connects to the master over UDP and sends the request; false, closed and the fetch ended
    // (CannotResolve or CannotReach) on failure.
    bool SendRequest(const std::string& request);
    // The host text of four address bytes, most significant first ("%d.%d.%d.%d").
    static std::string DottedAddress(std::string_view bytes);

private:
    static std::string AddressKey(std::string_view host, std::uint16_t port);

    std::string host_;
    std::uint16_t port_;
    const CountryLookup* countries_;
    std::vector<std::unique_ptr<GameServer>> servers_;
    std::vector<GameServer*> newServers_;
    std::unordered_map<std::string, GameServer*> serverIndex_;
    // A fetch copy's addresses of the list it was made from, which count as listed.
    std::unordered_set<std::string> listedBefore_;

    MasterFetchLimits limits_;
    MasterFetchReport lastFetch_;
    ListFileState listFile_;
    bool fetching_ = false;
    std::chrono::steady_clock::time_point fetchDeadline_;
};

} // namespace tarnwick
