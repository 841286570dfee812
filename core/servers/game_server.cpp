/*
 * Runs one query of a server and writes its result into the record. Query does the blocking
 * transport, and each of its paths ends in FinishQueryWithoutReply or FinishQueryWithReply, which
 * store the outcome and count the query. A query that must not write the record runs on a copy
 * from MakeQueryCopy, and TakeAnswer brings the answer back. No lock guards these fields, so one
 * record must not be queried and read on two threads at once.
 */
#include "core/servers/game_server.h"

#include "core/servers/create_server.h"
#include "core/transport/address_text.h"
#include "core/transport/clock.h"
#include "core/transport/icmp_pinger.h"

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tarnwick {

GameServer::GameServer(std::string host, std::uint16_t port, std::string nationality)
    : host_(std::move(host)), port_(port) {
    info.SetInt("ping", kNoReply);
    info.SetAt("nationality", std::move(nationality));
    info.SetAt("server", GetAddressKey());
}

GameServer::~GameServer() = default;

void GameServer::CopyQueryState(const GameServer& from) {
    ping = from.ping;
    pingSamples = from.pingSamples;
    // Replaces the whole map, whereas TakeAnswer merges the pairs.
    info = from.info;
    players = from.players;
    bots = from.bots;
    lastOutcome_ = from.lastOutcome_;
    queries_ = from.queries_;
}

std::unique_ptr<GameServer> GameServer::MakeQueryCopy() const {
    // The nationality need not be passed: it is an info pair, so CopyQueryState brings it along.
    std::unique_ptr<GameServer> copy = CreateServer(GetGameId(), host_, port_);
    if (copy) {
        copy->CopyQueryState(*this);
    }
    return copy;
}

std::string GameServer::GetAddressKey() const {
    return JoinHostPort(host_, port_);
}

void GameServer::TranslateInfo(std::string_view /*key*/, std::string& /*value*/) const {}

void GameServer::BeginQuery() {
    ping = kNoReply;
    info.SetInt("ping", kNoReply);
    // The other info pairs stay, so a server that falls silent keeps its last known name and map.
    players.clear();
    bots = 0;
}

std::string GameServer::PlayersText(int maxPlayers) const {
    const int count = GetPlayerCount();
    // The player count includes the bots: 10 players with 3 bots and room for 16 read "7+3 / 16".
    if (bots > 0) {
        return std::to_string(count - bots) + "+" + std::to_string(bots) + " / " +
               std::to_string(maxPlayers);
    }
    return std::to_string(count) + " / " + std::to_string(maxPlayers);
}

bool GameServer::Query(const IcmpPinger* icmp) {
    if (!Connect(host_, port_, AF_UNSPEC, SOCK_DGRAM, IPPROTO_UDP)) {
        return FinishQueryWithoutReply(LastConnectWasUnresolved() ? QueryOutcome::CannotResolve
                                                                  : QueryOutcome::ConnectFailed);
    }
    const std::string request = GetRequest();
    // Read after the request is built, so that building it does not count towards the ping.
    const std::int64_t sentAt = NowMilliseconds();
    if (Send(request.data(), request.size()) < 0) {
        Close();
        return FinishQueryWithoutReply(QueryOutcome::SendFailed);
    }
    const std::optional<std::string> datagram = Receive();
    // Read before the socket is closed and the echo sent, so neither lengthens the round trip.
    const std::int64_t receivedAt = NowMilliseconds();
    Close();
    if (!datagram) {
        return FinishQueryWithoutReply(QueryOutcome::NoReply);
    }
    // Sent only once the server has answered, so a silent one costs no second wait. A negative
    // value makes the UDP round trip the ping.
    const int echo = icmp != nullptr ? icmp->Ping(host_) : -1;
    return FinishQueryWithReply(*datagram, receivedAt - sentAt, echo);
}

bool GameServer::FinishQueryWithoutReply(QueryOutcome outcome) {
    if (outcome != QueryOutcome::CannotResolve && outcome != QueryOutcome::ConnectFailed) {
        BeginQuery();
        // A failed send counts as a lost sample too.
        pingSamples = {.sent = 1, .lost = 1};
    }
    lastOutcome_ = outcome;
    ++queries_;
    return false;
}

void GameServer::TakeAnswer(const GameServer& queried) {
    ping = queried.ping;
    pingSamples = queried.pingSamples;
    info.MergeFrom(queried.info);
    players = queried.players;
    bots = queried.bots;
    lastOutcome_ = queried.lastOutcome_;
}

bool GameServer::FinishQueryWithReply(std::string_view datagram, std::int64_t roundTripMilliseconds,
                                      int echoMilliseconds) {
    // Must come before the ping is stored, since it resets it to 9999. A UDP round trip is held
    // between 0 and 9999, so 12000 ms is stored as 9999.
    BeginQuery();
    // Stored before the header test: a server that answers with something else still gets a
    // measured ping (its "ping" pair stays 9999).
    ping = echoMilliseconds >= 0
               ? echoMilliseconds
               : static_cast<int>(std::clamp<std::int64_t>(roundTripMilliseconds, 0, kNoReply));
    pingSamples = {.sent = 1, .lost = 0, .min = ping, .max = ping};
    if (!IsResponse(datagram)) {
        lastOutcome_ = QueryOutcome::WrongHeader;
        ++queries_;
        return false;
    }
    // Runs after the ping is set, because a parser may copy it into the "ping" pair, as the Doom 3
    // one does.
    ParseResponse(datagram);
    lastOutcome_ = QueryOutcome::Answered;
    ++queries_;
    return true;
}

} // namespace tarnwick
