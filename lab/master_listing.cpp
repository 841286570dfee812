/*
 * Turns the farm's game servers into the entries a simulated master hands out, and converts master
 * behaviours and styles to and from their names. ListServers parses the farm's host once and pairs
 * that address with each server's port and player figures; AddressLines renders such entries as
 * text. The name functions search two small tables, so both directions agree.
 */
#include "lab/master_listing.h"

#include "lab/server_farm.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <utility>

namespace tarnwick::lab {
namespace {

// A new enumerator needs an entry here and a larger array size; without one its name comes out as
// "unknown" and cannot be parsed back.
constexpr std::array<std::pair<MasterBehaviour, std::string_view>, 7> kNames{{
    {MasterBehaviour::Normal, "normal"},
    {MasterBehaviour::Silent, "silent"},
    {MasterBehaviour::Foreign, "foreign"},
    {MasterBehaviour::Nothing, "nothing"},
    {MasterBehaviour::Error, "error"},
    {MasterBehaviour::NotFound, "404"},
    {MasterBehaviour::Flood, "flood"},
}};

constexpr std::array<std::pair<MasterStyle, std::string_view>, 2> kStyleNames{{
    {MasterStyle::EotEof, "eot"},
    {MasterStyle::Dpmaster, "dpmaster"},
}};

} // namespace

std::vector<ListedServer> ListServers(const ServerFarm& farm) {
    in_addr address{};
    in6_addr address6{};
    // inet_pton returns 1 only for a numeric address, so a name such as "localhost" fails both
    // attempts and throws.
    const bool ipv4 = ::inet_pton(AF_INET, farm.Host().c_str(), &address) == 1;
    if (!ipv4 && ::inet_pton(AF_INET6, farm.Host().c_str(), &address6) != 1) {
        throw std::invalid_argument("a master lists servers at a numeric address, not on " +
                                    farm.Host());
    }
    const std::uint32_t host = ntohl(address.s_addr);
    std::vector<ListedServer> listed;
    for (std::size_t i = 0; i < farm.Size(); ++i) {
        const SimServer* server = farm.ServerAt(i);
        // A null pointer marks an index held by another service; it is skipped, so positions in
        // the result can differ from farm indexes.
        if (server == nullptr) {
            continue;
        }
        ListedServer entry;
        entry.address = {static_cast<std::uint8_t>(host >> 24),
                         static_cast<std::uint8_t>(host >> 16),
                         static_cast<std::uint8_t>(host >> 8), static_cast<std::uint8_t>(host)};
        if (!ipv4) {
            entry.address6.emplace();
            // The bytes stay in network order, which is what inet_ntop expects in AddressLines.
            std::memcpy(entry.address6->data(), &address6, entry.address6->size());
        }
        entry.port = farm.PortOf(i);
        entry.protocol = server->protocol;
        entry.players = static_cast<int>(server->players.size());
        entry.maxClients = server->maxClients;
        listed.push_back(entry);
    }
    return listed;
}

std::string AddressLines(std::span<const ListedServer> servers) {
    std::string lines;
    for (const ListedServer& s : servers) {
        if (s.address6) {
            char text[INET6_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET6, s.address6->data(), text, sizeof text);
            // The brackets keep the address's own colons apart from the port: ::1 with port 27960
            // gives "[::1]:27960".
            lines.append("[").append(text).append("]:").append(std::to_string(s.port));
            lines.push_back('\n');
            continue;
        }
        lines += std::to_string(s.address[0]) + "." + std::to_string(s.address[1]) + "." +
                 std::to_string(s.address[2]) + "." + std::to_string(s.address[3]) + ":" +
                 std::to_string(s.port) + "\n";
    }
    return lines;
}

std::string_view MasterBehaviourName(MasterBehaviour behaviour) {
    for (const auto& [known, name] : kNames) {
        if (known == behaviour) {
            return name;
        }
    }
    return "unknown";
}

// The match is exact and case-sensitive; an unknown name gives nullopt, leaving the error to the
// caller.
std::optional<MasterBehaviour> MasterBehaviourFromName(std::string_view name) {
    for (const auto& [behaviour, text] : kNames) {
        if (text == name) {
            return behaviour;
        }
    }
    return std::nullopt;
}

std::string_view MasterStyleName(MasterStyle style) {
    for (const auto& [known, name] : kStyleNames) {
        if (known == style) {
            return name;
        }
    }
    return "unknown";
}

std::optional<MasterStyle> MasterStyleFromName(std::string_view name) {
    for (const auto& [style, text] : kStyleNames) {
        if (text == name) {
            return style;
        }
    }
    return std::nullopt;
}

} // namespace tarnwick::lab
