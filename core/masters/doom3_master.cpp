#include "masters/doom3_master.h"

#include "servers/doom3_server.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace tarnwick {

namespace {

constexpr std::string_view kMarker = "\xFF\xFF";
constexpr std::string_view kKeyword{"servers\0", 8};
constexpr std::size_t kFirstEntry = 10;
constexpr std::size_t kEntrySize = 6;

} // namespace

std::string Doom3Master::GetRequest(int /*option*/) const {
    // Marker, keyword and its zero byte, then twelve zero bytes of protocol and filters.
    return std::string("\xFF\xFFgetServers", 12) + std::string(13, '\0');
}

bool Doom3Master::QueryMaster(int option) {
    const std::string request = GetRequest(option);
    if (!Connect(GetHost(), GetPort(), AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
        return false;
    }
    if (Send(request.data(), request.size()) < 0) {
        Close();
        return false;
    }
    bool listOnly = true;
    while (const std::optional<std::string> datagram = Receive()) {
        if (!MergeReply(*datagram)) {
            listOnly = false;
            break;
        }
    }
    Close();
    return listOnly;
}

bool Doom3Master::IsListReply(std::string_view datagram) {
    return datagram.starts_with(kMarker) ||
           datagram.substr(std::min<std::size_t>(datagram.size(), 2)).starts_with(kKeyword);
}

bool Doom3Master::MergeReply(std::string_view datagram) {
    if (!IsListReply(datagram)) {
        return false;
    }
    for (std::size_t at = kFirstEntry; at + kEntrySize <= datagram.size(); at += kEntrySize) {
        const auto byte = [&](std::size_t i) {
            return static_cast<unsigned char>(datagram[at + i]);
        };
        std::string host = std::to_string(byte(0)) + '.' + std::to_string(byte(1)) + '.' +
                           std::to_string(byte(2)) + '.' + std::to_string(byte(3));
        AddNewAddress(host, static_cast<std::uint16_t>(byte(4) | byte(5) << 8));
    }
    return true;
}

std::unique_ptr<GameServer> Doom3Master::MakeServer(std::string host, std::uint16_t port,
                                                    std::string nationality) const {
    return std::make_unique<Doom3Server>(std::move(host), port, std::move(nationality));
}

} // namespace tarnwick
