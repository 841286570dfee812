#pragma once

#include "core/base/game_id.h"
#include "core/servers/info_map.h"
#include "core/servers/ping_samples.h"
#include "core/transport/socket_connection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class IcmpPinger;

// How the last query of a record ended.
enum class QueryOutcome {
    NotQueried,
    CannotResolve, // the host name has no address
    ConnectFailed,
    SendFailed,
    NoReply,     // nothing, an empty or an oversized datagram within the time-out
    WrongHeader, // a datagram that is not this family's reply; the ping was still measured
    Answered,
};

// The record of one game server and the skeleton of its query. Each engine family supplies
// the protocol (request bytes, reply test, reply parse), which works on any byte buffer
// without a socket; Query() is the transport around it.
class GameServer : public SocketConnection {
public:
    static constexpr int kNoReply = 9999;
    // Longest player name (and Warsow TV text) kept; longer ones are cut to this length.
    static constexpr std::size_t kMaxNameLength = 127;

    GameServer(std::string host, std::uint16_t port, std::string nationality = {});
    virtual ~GameServer();

    // Connects, sends the request once, waits for one datagram, measures the ping and parses
    // the reply into the record. True only when a reply was parsed. With an ICMP pinger that
    // gives a round trip, that is the ping; otherwise the UDP round trip is.
    bool Query(const IcmpPinger* icmp = nullptr);
    QueryOutcome LastOutcome() const { return lastOutcome_; }
    // How many queries of this record have ended in this run, so that a caller can tell which
    // records a refresh reached.
    std::uint32_t QueryCount() const { return queries_; }
    // Takes the answer of another record of the same server that was queried in its stead (a
    // copy queried on another thread), as though this record's own query had ended so: its
    // info pairs are merged in, ping, players and bots replaced. Password and favourites stay.
    void TakeAnswer(const GameServer& queried);

    // How a query ends, for every transport (Query() and the refresh engine), so that the
    // record reads the same whichever ran it. The record is written only here, at the end.
    //
    // Without a datagram: CannotResolve and ConnectFailed leave the record as it was (no
    // request went out); SendFailed and NoReply clear it as BeginQuery does (ping 9999).
    // Always false.
    bool FinishQueryWithoutReply(QueryOutcome outcome);
    // With the first datagram (1 to kMaxDatagram bytes): clears as BeginQuery does, stores the
    // ping (the echo's round trip when it gave one, i.e. echoMilliseconds >= 0, else the UDP
    // round trip) and parses the datagram when it is this family's reply. True when it was.
    bool FinishQueryWithReply(std::string_view datagram, std::int64_t roundTripMilliseconds,
                              int echoMilliseconds);

    // What a query writes (ping, info pairs, players, bots, how it ended), taken from another
    // record of the same server: a copy that was queried elsewhere hands its result back so.
    void CopyQueryState(const GameServer& from);
    // A new record of the same class and server holding this one's query state, for a query
    // that must not write this record; null for a game no class speaks.
    std::unique_ptr<GameServer> MakeQueryCopy() const;

    virtual GameId GetGameId() const = 0;
    virtual std::string GetDefaultMod() const = 0;
    virtual std::string GetName() const = 0;
    virtual std::string GetMap() const = 0;
    virtual std::string GetGameType() const = 0;
    virtual std::string GetMod() const = 0;
    virtual bool IsTV() const = 0;
    // Called for every received info pair before it is stored; may rewrite the value.
    virtual void TranslateInfo(std::string_view key, std::string& value) const;

    // The protocol.
    virtual std::string GetRequest() const = 0;
    // What a refresh sends for each further ping sample once the server has answered: the
    // lightest request the server answers at once (the query's own by default).
    virtual std::string GetPingRequest() const { return GetRequest(); }
    virtual bool IsResponse(std::string_view datagram) const = 0;
    // Clears what a query replaces (ping, players, bots) and writes the provisional players
    // text; the first step of every query, before the request goes out.
    virtual void BeginQuery();
    // Parses a datagram that passed IsResponse into the record, ping already measured.
    virtual void ParseResponse(std::string_view datagram) = 0;

    const std::string& GetHost() const { return host_; }
    std::uint16_t GetPort() const { return port_; }
    // "host:port" ("[2001:db8::7]:27960" for IPv6), the identity of a server within its game.
    std::string GetAddressKey() const;

    bool IsInFavouriteGroup(std::string_view group) const { return favourites.GetBool(group, "0"); }
    int GetPlayerCount() const { return static_cast<int>(players.size()); }

    std::string password;
    // The join password as an old list file held it in the clear (its "password" attribute). It
    // is written back there, while it is still the record's password, until a secret store takes
    // it, so a machine without one does not lose it.
    std::string filePassword;
    int ping = kNoReply;
    // The samples behind the ping. A query without a reply lost its one sample; one with a
    // reply took one sample unless the refresh took more. Kept in memory only.
    PingSamples pingSamples;
    InfoMap favourites;
    InfoMap info;
    std::vector<InfoMap> players;
    int bots = 0;

protected:
    // "%d+%d / %d" with bots, else "%d / %d".
    std::string PlayersText(int maxPlayers) const;

private:
    std::string host_;
    std::uint16_t port_;
    QueryOutcome lastOutcome_ = QueryOutcome::NotQueried;
    std::uint32_t queries_ = 0;
};

} // namespace tarnwick
