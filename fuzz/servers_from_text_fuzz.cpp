// Any text imported as "host:port" lines, as a master list body and through the import filter.
#include "core/document/import_text.h"
#include "core/masters/quake3_master.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tarnwick::Quake3Master master("127.0.0.1", 27950, nullptr);
    const int added = master.AddServersFromText(text);
    if (added < 0 || static_cast<std::size_t>(added) != master.NewServers().size() ||
        master.Servers().size() != master.NewServers().size()) {
        std::abort();
    }
    for (const tarnwick::GameServer* server : master.NewServers()) {
        if (master.FindServer(server->GetHost(), server->GetPort()) != server) {
            std::abort();
        }
        // No host keeps a control byte (the list file would drop it) or a blank at either end.
        const std::string& host = server->GetHost();
        const auto control = [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
        };
        if (host.empty() || std::any_of(host.begin(), host.end(), control) || host.front() == ' ' ||
            host.back() == ' ') {
            std::abort();
        }
    }
    // Everything in it is known now.
    if (master.AddServersFromText(text) != 0) {
        std::abort();
    }

    // The import path keeps only well-formed lines: every record it adds has a real port and a
    // host name's characters.
    tarnwick::Quake3Master imported("127.0.0.1", 27950, nullptr);
    imported.AddServersFromText(tarnwick::WellFormedAddressLines(text));
    for (const tarnwick::GameServer* server : imported.NewServers()) {
        const std::string& host = server->GetHost();
        const auto nameCharacter = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        };
        if (server->GetPort() == 0 || host.empty() || host.size() > 253 ||
            !std::all_of(host.begin(), host.end(), nameCharacter)) {
            std::abort();
        }
        // A host of digits and dots alone is an IPv4 address the resolver reads as written.
        in_addr address{};
        if (host.find_first_not_of("0123456789.") == std::string::npos &&
            inet_pton(AF_INET, host.c_str(), &address) != 1) {
            std::abort();
        }
    }
    return 0;
}
