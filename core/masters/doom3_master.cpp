/*
 * Fetches a server list over datagrams. QueryMaster sends one request, passes each reply to
 * MergeReply until silence, a limit or a foreign datagram, then closes and records the outcome.
 * MergeReply cuts a reply into fixed-size entries and hands each address to AddNewAddress.
 */
#include "core/masters/doom3_master.h"

#include "core/servers/doom3_server.h"

namespace tarnwick {

namespace {

constexpr std::string_view kMarker = "\xFF\xFF";
constexpr std::string_view kKeyword{"servers\0", 8};
// Two marker bytes and the eight of the keyword come first: 2 + 8 = 10.
constexpr std::size_t kFirstEntry = 10;
constexpr std::size_t kEntrySize = 6;

} // namespace

std::string Doom3Master::GetRequest(int /*option*/) const {
    // Marker, keyword and its zero byte, then twelve zero bytes of protocol and filters.
    return std::string("\xFF\xFFgetServers", 12) + std::string(13, '\0');
}

bool Doom3Master::QueryMaster(int option) {
    BeginFetch();
    if (!SendRequest(GetRequest(option))) {
        return false;
    }
    // There is no end marker, so any datagram may be the last one.
    bool listed = false;
    // Silence from the start leaves this true, so the method returns true while the outcome is
    // NoAnswer. A foreign datagram decides the outcome even after good lists.
    bool listOnly = true;
    while (const std::optional<std::string> datagram = ReceiveForFetch(listed)) {
        if (!MergeReply(*datagram)) {
            listOnly = false;
            break;
        }
        listed = true;
        if (FetchLimitReached()) {
            break;
        }
    }
    Close();
    EndFetch(!listOnly ? MasterFetchOutcome::ForeignReply
             : listed  ? MasterFetchOutcome::Answered
                       : MasterFetchOutcome::NoAnswer);
    return listOnly;
}

bool Doom3Master::IsListReply(std::string_view datagram) {
    // substr throws when the offset is past the end, so it is clamped for datagrams shorter than
    // two bytes.
    return datagram.starts_with(kMarker) ||
           datagram.substr(std::min<std::size_t>(datagram.size(), 2)).starts_with(kKeyword);
}

bool Doom3Master::MergeReply(std::string_view datagram) {
    if (!IsListReply(datagram)) {
        return false;
    }
    // An incomplete entry at the end is ignored: 25 bytes give entries at 10 and 16, and the last
    // three are left.
    for (std::size_t at = kFirstEntry; at + kEntrySize <= datagram.size(); at += kEntrySize) {
        // Unsigned, so that high bytes do not sign-extend in the port: 0x12 then 0x6C gives
        // 0x6C12, 27666.
        const auto byte = [&](std::size_t i) {
            return static_cast<unsigned char>(datagram[at + i]);
        };
        // The port is little-endian.
        AddNewAddress(DottedAddress(datagram.substr(at, 4)),
                      static_cast<std::uint16_t>(byte(4) | byte(5) << 8));
    }
    return true;
}

std::unique_ptr<GameServer> Doom3Master::MakeServer(std::string host, std::uint16_t port,
                                                    std::string nationality) const {
    return std::make_unique<Doom3Server>(std::move(host), port, std::move(nationality));
}

} // namespace tarnwick
