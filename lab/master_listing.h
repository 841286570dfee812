#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::lab {

class ServerFarm;

// One game server as a master lists it.
struct ListedServer {
    std::array<std::uint8_t, 4> address{}; // IPv4, most significant byte first
    // An IPv6 server's address instead (then `address` is unused).
    std::optional<std::array<std::uint8_t, 16>> address6;
    std::uint16_t port = 0;
    int protocol = 0;   // what a Quake 3 family master filters on
    int players = 0;    // bots included, as the servers report their clients
    int maxClients = 0; // a server with players >= maxClients is full
};

// The farm's game servers in index order (other services are left out), at the farm's IPv4 or
// IPv6 address. Throws std::invalid_argument when the farm's host is not a numeric address.
std::vector<ListedServer> ListServers(const ServerFarm& farm);

// "a.b.c.d:port" ("[v6]:port" for IPv6), one line each, as the ETQW list server answers.
std::string AddressLines(std::span<const ListedServer> servers);

// How a simulated master answers.
enum class MasterBehaviour {
    Normal,   // the list
    Silent,   // never answers
    Foreign,  // a datagram that is no list reply, then the list (HTTP: no status line)
    Nothing,  // a correct answer that lists no server
    Error,    // ETQW only: "error: busy"
    NotFound, // ETQW only: status 404
    Flood,    // the list, then made-up servers that keep coming (see kFloodDatagrams; HTTP: a
              // body without a length that goes on far beyond what a client takes)
};

// A flooding UDP master follows its list with kFloodDatagrams more datagrams, one every
// kFloodInterval (two minutes in all, beyond any fetch's time bound), each full of made-up
// servers no earlier datagram listed and never marked as the last one.
inline constexpr std::chrono::milliseconds kFloodInterval{40};
inline constexpr std::size_t kFloodDatagrams = 3000;

// The n-th made-up server of a flood (wrapping after 2^24): 10.x.y.z, port kMadeUpPort. None is
// on loopback, so none is a farm server.
inline constexpr std::uint16_t kMadeUpPort = 27960;
inline std::array<std::uint8_t, 4> MadeUpAddress(std::uint32_t n) {
    return {10, static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n)};
}

// How a Quake 3 family master splits its answer.
enum class MasterStyle {
    EotEof,   // every datagram ends in "\EOT\0\0\0", the last in "\EOF\0\0\0"
    Dpmaster, // a datagram that is not the last ends right after its final entry's port bytes;
              // only the last ends in "\EOT\0\0\0"
};

// "eot", "dpmaster".
std::string_view MasterStyleName(MasterStyle style);
std::optional<MasterStyle> MasterStyleFromName(std::string_view name);

// "normal", "silent", "foreign", "nothing", "error", "404", "flood".
std::string_view MasterBehaviourName(MasterBehaviour behaviour);
std::optional<MasterBehaviour> MasterBehaviourFromName(std::string_view name);

} // namespace tarnwick::lab
