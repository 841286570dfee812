/*
 * Plays the master server of the Doom 3 family: it compares a request byte for byte with the form
 * its game uses, then queues the server list as datagrams cut to a size limit. The configured
 * behaviour can silence it, empty the list, put a foreign datagram in front or add a timed flood
 * of made-up servers behind. The flood counter is the one member that changes between requests.
 */
#include "lab/doom3_master_service.h"

#include "lab/quake3_master_service.h"

#include <algorithm>
#include <utility>

namespace tarnwick::lab {
namespace {

// The lengths are explicit because a string_view built from the bare literal would stop before the
// closing NUL.
constexpr std::string_view kRequestWord{"\xFF\xFFgetServers\0", 13};
constexpr std::string_view kHeader{"\xFF\xFFservers\0", 10};
constexpr std::size_t kEntryBytes = 6;

// One datagram of a flood: count made-up servers from `first` on. Written into its bytes at
// once: a flood makes thousands.
std::string FloodDatagram(std::uint32_t first, std::size_t count) {
    // Sized once for header and entries, so the loop writes through a pointer without growing the
    // string; each entry is 4 address bytes, then the port, low byte first.
    std::string datagram(kHeader.size() + count * kEntryBytes, '\0');
    std::copy(kHeader.begin(), kHeader.end(), datagram.begin());
    char* entry = datagram.data() + kHeader.size();
    for (std::size_t i = 0; i < count; ++i, entry += kEntryBytes) {
        const auto address = MadeUpAddress(first + static_cast<std::uint32_t>(i));
        std::copy(address.begin(), address.end(), entry);
        entry[4] = static_cast<char>(kMadeUpPort & 0xFF);
        entry[5] = static_cast<char>(kMadeUpPort >> 8);
    }
    return datagram;
}

} // namespace

std::string Doom3MasterRequest(LabGame game) {
    std::string request(kRequestWord);
    if (game == LabGame::Quake4) {
        request.append(9, '\0');
        // The word takes 13 bytes, so offset 16 is the fourth of the 9 bytes just appended.
        request[16] = '\x80';
    } else {
        request.append(12, '\0');
    }
    return request;
}

std::vector<std::string> Doom3MasterDatagrams(std::span<const ListedServer> servers) {
    const std::size_t room = (kMasterDatagramBytes - kHeader.size()) / kEntryBytes;
    std::vector<std::string> datagrams;
    std::size_t next = 0;
    // The body runs before the test, so an empty list still yields one datagram holding the bare
    // header.
    do {
        const std::size_t count = std::min(servers.size() - next, room);
        std::string datagram(kHeader);
        for (std::size_t i = 0; i < count; ++i) {
            const ListedServer& server = servers[next + i];
            for (const std::uint8_t byte : server.address) {
                datagram += static_cast<char>(byte);
            }
            datagram += static_cast<char>(server.port & 0xFF);
            datagram += static_cast<char>(server.port >> 8);
        }
        next += count;
        datagrams.push_back(std::move(datagram));
    } while (next < servers.size());
    return datagrams;
}

Doom3MasterService::Doom3MasterService(LabGame game, std::vector<ListedServer> servers,
                                       MasterBehaviour behaviour)
    : game_(game), servers_(std::move(servers)), behaviour_(behaviour) {}

void Doom3MasterService::Answer(std::string_view request, const ServiceState& state,
                                std::vector<Outgoing>& out) {
    // Of state.behaviour only Silent counts here; the other forms of answer come from behaviour_.
    if (request != Doom3MasterRequest(game_) || state.behaviour == Behaviour::Silent ||
        behaviour_ == MasterBehaviour::Silent) {
        return;
    }
    if (behaviour_ == MasterBehaviour::Foreign) {
        // Neither marked FF FF nor named "servers": a reader stops at it.
        out.push_back({std::string("\xFE\xFFprint\0master: busy\0", 21), {}});
    }
    const std::span<const ListedServer> listed =
        behaviour_ == MasterBehaviour::Nothing ? std::span<const ListedServer>() : servers_;
    AppendPaced(Doom3MasterDatagrams(listed), out);
    if (behaviour_ == MasterBehaviour::Flood) {
        const std::size_t room = (kMasterDatagramBytes - kHeader.size()) / kEntryBytes;
        for (std::size_t k = 1; k <= kFloodDatagrams; ++k) {
            out.push_back({FloodDatagram(floodNext_, room), kFloodInterval * static_cast<int>(k)});
            // Carried over to the next request, so a repeated flood goes on with new numbers
            // instead of sending the same servers again.
            floodNext_ += static_cast<std::uint32_t>(room);
        }
    }
}

} // namespace tarnwick::lab
