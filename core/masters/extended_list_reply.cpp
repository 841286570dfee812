/*
 * Turns a datagram of packed server addresses into text hosts and port numbers. After the header
 * check the reader steps from entry to entry, with the length chosen by the separator, until it
 * meets a marker, an unknown separator, a cut-off entry or the end of the data. Addresses read up
 * to there are kept, and the end stays More unless a marker was met.
 */
#include "core/masters/extended_list_reply.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace tarnwick {

namespace {

constexpr std::string_view kHeader = "\xFF\xFF\xFF\xFFgetserversExtResponse";
constexpr char kIPv4Separator = '\\';
constexpr char kIPv6Separator = '/';
constexpr std::size_t kIPv4Entry = 4 + 2;
constexpr std::size_t kIPv6Entry = 16 + 2;
// The explicit length keeps the NUL in the view; taken from the literal alone, it would hold three
// characters.
constexpr std::string_view kEndOfTransmission{"EOT\0", 4};
constexpr std::string_view kEndOfFile{"EOF\0", 4};

std::uint16_t PortOf(std::string_view twoBytes) {
    // The casts keep bytes from 0x80 up from turning negative. 0x6D 0x38 gives 109 * 256 + 56 =
    // 27960.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(twoBytes[0]) << 8 |
                                      static_cast<unsigned char>(twoBytes[1]));
}

std::string DottedText(std::string_view bytes) {
    std::string host;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            host.push_back('.');
        }
        host += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    return host;
}

std::string IPv6Text(std::string_view bytes) {
    in6_addr address{};
    // The bytes are already in the network order that inet_ntop expects; the view must hold at
    // least 16 of them.
    std::memcpy(&address, bytes.data(), sizeof address);
    char text[INET6_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET6, &address, text, sizeof text) != nullptr ? text : "";
}

} // namespace

bool IsExtendedListReply(std::string_view datagram) {
    return datagram.starts_with(kHeader);
}

ExtendedListReply ReadExtendedListReply(std::string_view datagram) {
    ExtendedListReply reply;
    if (!IsExtendedListReply(datagram)) {
        return reply;
    }
    // Address bytes may equal a separator (127.0.0.92 holds a "\"), so entries are walked by
    // their length, never searched for.
    for (std::size_t at = kHeader.size(); at < datagram.size();) {
        const char separator = datagram[at];
        const std::size_t length = separator == kIPv4Separator   ? kIPv4Entry
                                   : separator == kIPv6Separator ? kIPv6Entry
                                                                 : 0;
        if (length == 0 || at + 1 + length > datagram.size()) {
            // A datagram of a split answer ends right after its last whole entry; what cannot
            // be an entry ends the reading too.
            break;
        }
        const std::string_view entry = datagram.substr(at + 1, length);
        at += 1 + length;
        if (separator == kIPv4Separator && entry.starts_with(kEndOfTransmission)) {
            reply.end = ListEnd::EndOfTransmission;
            break;
        }
        if (separator == kIPv4Separator && entry.starts_with(kEndOfFile)) {
            reply.end = ListEnd::EndOfFile;
            break;
        }
        if (separator == kIPv4Separator) {
            reply.addresses.push_back({DottedText(entry), PortOf(entry.substr(4))});
        } else {
            reply.addresses.push_back({IPv6Text(entry), PortOf(entry.substr(16))});
        }
    }
    return reply;
}

} // namespace tarnwick
