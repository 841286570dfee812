#include "servers/game_server.h"

#include "transport/clock.h"
#include "transport/icmp_pinger.h"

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

std::string GameServer::GetAddressKey() const {
    return host_ + ":" + std::to_string(port_);
}

void GameServer::TranslateInfo(std::string_view /*key*/, std::string& /*value*/) const {}

void GameServer::BeginQuery() {
    ping = kNoReply;
    info.SetInt("ping", kNoReply);
    players.clear();
    bots = 0;
}

std::string GameServer::PlayersText(int maxPlayers) const {
    const int count = GetPlayerCount();
    if (bots > 0) {
        return std::to_string(count - bots) + "+" + std::to_string(bots) + " / " +
               std::to_string(maxPlayers);
    }
    return std::to_string(count) + " / " + std::to_string(maxPlayers);
}

bool GameServer::Query(const IcmpPinger* icmp) {
    if (!Connect(host_, port_, AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
        lastOutcome_ =
            LastConnectWasUnresolved() ? QueryOutcome::CannotResolve : QueryOutcome::ConnectFailed;
        return false;
    }
    BeginQuery();

    const std::string request = GetRequest();
    const std::int64_t sentAt = NowMilliseconds();
    if (Send(request.data(), request.size()) < 0) {
        Close();
        lastOutcome_ = QueryOutcome::SendFailed;
        return false;
    }
    const std::optional<std::string> datagram = Receive();
    if (!datagram) {
        Close();
        lastOutcome_ = QueryOutcome::NoReply;
        return false;
    }
    const std::int64_t receivedAt = NowMilliseconds();
    Close();

    const int echo = icmp != nullptr ? icmp->Ping(host_) : -1;
    ping =
        echo >= 0 ? echo : static_cast<int>(std::min<std::int64_t>(receivedAt - sentAt, kNoReply));

    if (!IsResponse(*datagram)) {
        lastOutcome_ = QueryOutcome::WrongHeader;
        return false;
    }
    ParseResponse(*datagram);
    lastOutcome_ = QueryOutcome::Answered;
    return true;
}

} // namespace tarnwick
