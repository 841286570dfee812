/*
 * Answers the server-list requests that Quake 3 family clients send to a master. Answer parses a
 * datagram with ParseGetServers, narrows the stored servers with Select, packs them with
 * Quake3MasterDatagrams and queues the result through AppendPaced. The configured behaviour can
 * silence the reply, put an unrelated datagram ahead of it, empty the list or follow it with
 * made-up servers. Only the position in the made-up servers carries over from one request to the
 * next.
 */
#include "lab/quake3_master_service.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace tarnwick::lab {
namespace {

constexpr std::string_view kRequest = "\xFF\xFF\xFF\xFFgetservers ";
constexpr std::string_view kExtendedRequest = "\xFF\xFF\xFF\xFFgetserversExt ";
constexpr std::string_view kHeader = "\xFF\xFF\xFF\xFFgetserversResponse";
constexpr std::string_view kExtendedHeader = "\xFF\xFF\xFF\xFFgetserversExtResponse";
// The length is given because the marker holds NULs: a backslash, three letters and three NULs
// make 7 bytes, where construction from the bare literal would stop after 4.
constexpr std::string_view kEot{"\\EOT\0\0\0", 7};
constexpr std::string_view kEof{"\\EOF\0\0\0", 7};
constexpr std::size_t kEntryBytes = 7;

// Must match what AppendEntry writes, since the packing counts on it: 1 + 4 + 2 = 7 bytes for
// IPv4, 19 for IPv6.
std::size_t EntryBytes(const ListedServer& server) {
    return server.address6 ? 1 + 16 + 2 : kEntryBytes;
}

void AppendEntry(std::string& datagram, const ListedServer& server) {
    if (server.address6) {
        datagram += '/';
        for (const std::uint8_t byte : *server.address6) {
            datagram += static_cast<char>(byte);
        }
    } else {
        datagram += '\\';
        for (const std::uint8_t byte : server.address) {
            datagram += static_cast<char>(byte);
        }
    }
    datagram += static_cast<char>(server.port >> 8);
    datagram += static_cast<char>(server.port & 0xFF);
}

} // namespace

std::optional<GetServersRequest> ParseGetServers(std::string_view datagram) {
    const bool extended = datagram.starts_with(kExtendedRequest);
    if (!extended && !datagram.starts_with(kRequest)) {
        return std::nullopt;
    }
    datagram.remove_prefix(extended ? kExtendedRequest.size() : kRequest.size());
    while (!datagram.empty() && (datagram.back() == '\0' || datagram.back() == '\n')) {
        datagram.remove_suffix(1);
    }
    std::vector<std::string_view> words;
    while (!datagram.empty()) {
        const std::size_t space = datagram.find(' ');
        if (space != 0) {
            words.push_back(datagram.substr(0, space));
        }
        datagram.remove_prefix(space == std::string_view::npos ? datagram.size() : space + 1);
    }
    GetServersRequest request;
    request.extended = extended;
    std::size_t next = 0;
    // The whole word must be a number that fits an int. For 68x this returns false yet leaves 68
    // in value; the later check then overwrites it or drops the request.
    const auto isNumber = [](std::string_view word, int& value) {
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        return !word.empty() && error == std::errc() && end == word.data() + word.size();
    };
    // The first word of an extended request is taken as the game name, even a numeric one. In a
    // plain request, Warsow 22 gives name and protocol, while 68 alone leaves next at 0 for the
    // check below to read again.
    if (next < words.size() && (extended || !isNumber(words[next], request.protocol))) {
        request.gameName = std::string(words[next++]);
    }
    if (next >= words.size() || !isNumber(words[next], request.protocol)) {
        return std::nullopt;
    }
    bool namesIPv4 = false;
    bool namesIPv6 = false;
    for (++next; next < words.size(); ++next) {
        request.empty = request.empty || words[next] == "empty";
        request.full = request.full || words[next] == "full";
        namesIPv4 = namesIPv4 || words[next] == "ipv4";
        namesIPv6 = namesIPv6 || words[next] == "ipv6";
    }
    if (extended) {
        // Naming one family turns the other off: ipv6 alone gives false and true, both or neither
        // give true and true. A plain request keeps the defaults, IPv4 only.
        request.ipv4 = namesIPv4 || !namesIPv6;
        request.ipv6 = namesIPv6 || !namesIPv4;
    }
    return request;
}

std::vector<std::string> Quake3MasterDatagrams(std::span<const ListedServer> servers,
                                               MasterStyle style, bool extended) {
    const std::string_view header = extended ? kExtendedHeader : kHeader;
    const std::size_t room = kMasterPacketBytes - header.size();
    std::vector<std::string> datagrams;
    std::size_t next = 0;
    // Runs at least once, so an empty list still yields a datagram of header and end marker.
    do {
        std::size_t leftBytes = 0;
        for (std::size_t i = next; i < servers.size(); ++i) {
            leftBytes += EntryBytes(servers[i]);
        }
        // Each EOT/EOF datagram keeps room for its marker; a dpmaster datagram that is not the
        // last fills up to the brim, and the last keeps room for the EOT.
        const bool last = leftBytes + kEot.size() <= room;
        // Take 196 IPv4 servers in a plain answer, where room is 1400 - 22 = 1378. In the dpmaster
        // style 1372 + 7 exceeds that, so the first datagram takes all 196 without a marker and a
        // second carries just the EOT. In the EotEof style fill is 1371, so 195 go first and one
        // follows.
        const std::size_t fill = style == MasterStyle::EotEof || last ? room - kEot.size() : room;
        std::string datagram(header);
        std::size_t used = 0;
        while (next < servers.size() && used + EntryBytes(servers[next]) <= fill) {
            used += EntryBytes(servers[next]);
            AppendEntry(datagram, servers[next++]);
        }
        // Running out of servers is not enough in the dpmaster style: unless room was kept for the
        // EOT, another round has to send it.
        const bool done = next == servers.size() && (style == MasterStyle::EotEof || last);
        if (style == MasterStyle::EotEof) {
            datagram += done ? kEof : kEot;
        } else if (done) {
            datagram += kEot;
        }
        datagrams.push_back(std::move(datagram));
        if (done) {
            break;
        }
    } while (true);
    return datagrams;
}

// Datagrams 0 to 31 get no delay, 32 to 63 one millisecond, and so on; the count starts afresh
// with each call.
void AppendPaced(std::vector<std::string> datagrams, std::vector<Outgoing>& out) {
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        out.push_back({std::move(datagrams[i]), std::chrono::milliseconds(i / kMasterBurst)});
    }
}

Quake3MasterService::Quake3MasterService(LabGame game, std::vector<ListedServer> servers,
                                         MasterStyle style, MasterBehaviour behaviour)
    : game_(game), servers_(std::move(servers)), style_(style), behaviour_(behaviour) {}

std::vector<ListedServer> Quake3MasterService::Select(const GetServersRequest& request) const {
    std::string_view gameName = game_ == LabGame::Warsow ? "Warsow" : "";
    if (request.extended) {
        gameName = game_ == LabGame::Warsow ? "Warsow"
                   : game_ == LabGame::ET   ? "EnemyTerritory"
                                            : "Quake3Arena";
    }
    std::vector<ListedServer> selected;
    if (request.gameName != gameName) {
        return selected;
    }
    for (const ListedServer& server : servers_) {
        if (!(server.address6 ? request.ipv6 : request.ipv4)) {
            continue;
        }
        const bool isEmpty = server.players == 0;
        // A server with no slots and no players counts as both empty and full, so it takes both
        // words to list it.
        const bool isFull = server.players >= server.maxClients;
        if (server.protocol == request.protocol && (request.empty || !isEmpty) &&
            (request.full || !isFull)) {
            selected.push_back(server);
        }
    }
    return selected;
}

namespace {

// One datagram of a flood: count made-up servers from `first` on, ending as a datagram that is
// not the last one does. Written into its bytes at once: a flood makes thousands.
std::string FloodDatagram(std::uint32_t first, std::size_t count, MasterStyle style) {
    // Filling with backslashes puts the lead byte of each entry in place; the loop writes the 4
    // address bytes and 2 port bytes after it.
    std::string datagram(kHeader.size() + count * kEntryBytes, '\\');
    std::copy(kHeader.begin(), kHeader.end(), datagram.begin());
    char* entry = datagram.data() + kHeader.size();
    for (std::size_t i = 0; i < count; ++i, entry += kEntryBytes) {
        const auto address = MadeUpAddress(first + static_cast<std::uint32_t>(i));
        std::copy(address.begin(), address.end(), entry + 1);
        entry[5] = static_cast<char>(kMadeUpPort >> 8);
        entry[6] = static_cast<char>(kMadeUpPort & 0xFF);
    }
    if (style == MasterStyle::EotEof) {
        datagram += kEot;
    }
    return datagram;
}

} // namespace

void Quake3MasterService::Answer(std::string_view request, const ServiceState& state,
                                 std::vector<Outgoing>& out) {
    const auto query = ParseGetServers(request);
    if (!query || state.behaviour == Behaviour::Silent || behaviour_ == MasterBehaviour::Silent) {
        return;
    }
    // This datagram is sent in addition to the normal answer, which follows it.
    if (behaviour_ == MasterBehaviour::Foreign) {
        // Neither marked nor named as a list reply.
        out.push_back({"print\nmaster: too many requests, try later\n", {}});
    }
    const std::vector<ListedServer> selected =
        behaviour_ == MasterBehaviour::Nothing ? std::vector<ListedServer>() : Select(*query);
    std::vector<std::string> listing = Quake3MasterDatagrams(selected, style_, query->extended);
    if (behaviour_ == MasterBehaviour::Flood && !query->extended &&
        listing.back().ends_with(kEof)) {
        // A flood never ends the answer.
        listing.back().replace(listing.back().size() - kEof.size(), kEof.size(), kEot);
    }
    AppendPaced(std::move(listing), out);
    if (behaviour_ == MasterBehaviour::Flood && !query->extended) {
        // An EOT datagram keeps room for its marker.
        const std::size_t room = (kMasterDatagramBytes - kHeader.size()) / kEntryBytes -
                                 (style_ == MasterStyle::EotEof ? 1 : 0);
        // room is (1394 - 22) / 7 = 196 entries, or 195 where the EOT needs a place. k starts at
        // 1, so the first flood datagram is delayed by one interval rather than none.
        for (std::size_t k = 1; k <= kFloodDatagrams; ++k) {
            out.push_back(
                {FloodDatagram(floodNext_, room, style_), kFloodInterval * static_cast<int>(k)});
            // Kept between requests, so a further flood goes on with the next made-up servers
            // instead of repeating these.
            floodNext_ += static_cast<std::uint32_t>(room);
        }
    }
}

} // namespace tarnwick::lab
