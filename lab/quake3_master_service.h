#pragma once

#include "lab/datagram_service.h"
#include "lab/lab_game.h"
#include "lab/master_listing.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::lab {

// The largest plain answer datagram a Quake 3 family master sends: 196 entries.
inline constexpr std::size_t kMasterDatagramBytes = 1394;
// What a master fills its datagrams up to, header and markers included, as dpmaster does; an
// extended answer's longer header makes its datagrams 1,397 bytes.
inline constexpr std::size_t kMasterPacketBytes = 1400;

// A "getservers" request: FF FF FF FF "getservers", a game name where the game has one
// ("Warsow"), the protocol number, and the words "empty" and "full" to include such servers.
// Or the extended request: "getserversExt", a game name ("Quake3Arena", "EnemyTerritory",
// "Warsow"), the number and the same words, and "ipv4" and "ipv6" for the families wanted
// (both when it names neither).
struct GetServersRequest {
    std::string gameName; // empty when none precedes the number
    int protocol = 0;
    bool empty = false;
    bool full = false;
    bool extended = false;
    bool ipv4 = true;
    bool ipv6 = false;
};
// Nothing when the datagram is not a getservers request. The request may end in a NUL or a
// newline; other words after the number are ignored.
std::optional<GetServersRequest> ParseGetServers(std::string_view datagram);

// The answer datagrams listing servers, each of at most kMasterDatagramBytes: header, then per
// server a backslash, 4 address bytes and the port big-endian, and the style's end markers.
// The extended answer ("getserversExtResponse") writes an IPv6 server as "/", 16 address bytes
// and the port.
std::vector<std::string> Quake3MasterDatagrams(std::span<const ListedServer> servers,
                                               MasterStyle style, bool extended = false);

// A Quake 3, Enemy Territory or Warsow master listing the farm's servers of the protocol asked
// for (Warsow's request must name "Warsow"; the others name no game, and a request for another
// game gets an empty list). A plain request gets the IPv4 servers only; the extended request,
// which always names the game, the families it asks for. Sends a long list in bursts a client's
// receive buffer can hold.
class Quake3MasterService final : public DatagramService {
public:
    Quake3MasterService(LabGame game, std::vector<ListedServer> servers, MasterStyle style,
                        MasterBehaviour behaviour = MasterBehaviour::Normal);

    void Answer(std::string_view request, const ServiceState& state,
                std::vector<Outgoing>& out) override;

    // The servers a request gets, in listing order.
    std::vector<ListedServer> Select(const GetServersRequest& request) const;

private:
    LabGame game_;
    std::vector<ListedServer> servers_;
    MasterStyle style_;
    MasterBehaviour behaviour_;
    std::uint32_t floodNext_ = 0; // the next made-up server of a flood
};

// Datagrams sent at once before the service spaces the rest by a millisecond per burst.
inline constexpr std::size_t kMasterBurst = 32;
// Appends datagrams to out, spaced in bursts of kMasterBurst.
void AppendPaced(std::vector<std::string> datagrams, std::vector<Outgoing>& out);

} // namespace tarnwick::lab
