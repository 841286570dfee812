/*
 * Filters free text down to the lines that hold a usable host and port. WellFormedAddressLines
 * cuts the text into lines, trims each and keeps those that IsWellFormed accepts; that check
 * splits the line and hands the parts to the host and port tests. The tests look at spelling alone
 * and resolve no names.
 */
#include "core/document/import_text.h"

#include "core/transport/address_text.h"

#include <algorithm>
#include <charconv>

namespace tarnwick {
namespace {

bool IsBlankOrControl(char c) {
    // Where char is signed, bytes from 0x80 up would be negative and count as blanks without this
    // cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && IsBlankOrControl(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && IsBlankOrControl(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// A host of digits and dots alone is an IPv4 address and must be a dotted quad of numbers up to
// 255 without leading zeros; a resolver would read "999.1.1.1" as something else or refuse it,
// and "010.1.1.1" as octal.
bool IsDottedQuadIfNumeric(std::string_view host) {
    if (!std::all_of(host.begin(), host.end(),
                     [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) {
        return true;
    }
    int parts = 0;
    // The loop still runs when start equals the length, so the empty part after a final dot in
    // "1.2.3." is seen and refused. After the last part, start is one past the length and the loop
    // ends.
    for (std::size_t start = 0; start <= host.size(); ++parts) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, end - start);
        // Begins out of range, so a conversion that stores nothing cannot pass as a valid number.
        unsigned value = 256;
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0') ||
            std::from_chars(part.data(), part.data() + part.size(), value).ptr !=
                part.data() + part.size() ||
            value > 255) {
            return false;
        }
        start = end + 1;
    }
    return parts == 4;
}

} // namespace

bool IsWellFormedPort(std::string_view text) {
    // At most five digits keep the conversion below from overflowing; "70000" gets through here
    // and fails the range test, as does "0".
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    unsigned port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    return port >= 1 && port <= 65535;
}

bool IsWellFormedHost(std::string_view host) {
    constexpr std::size_t kLongestName = 253; // what DNS can carry
    return !host.empty() && host.size() <= kLongestName &&
           std::all_of(host.begin(), host.end(), IsHostCharacter) && IsDottedQuadIfNumeric(host);
}

namespace {

bool IsWellFormed(std::string_view line) {
    // The port is required, and an IPv6 address counts only when the line opens with a bracket.
    const std::optional<HostPortText> split = SplitHostPort(line);
    return split && split->port &&
           (IsWellFormedHost(split->host) ||
            (line.starts_with('[') && IsIPv6Address(split->host))) &&
           IsWellFormedPort(*split->port);
}

} // namespace

// Kept lines come out trimmed, in their original order and with repeats, each ended by a newline.
// Trimming also drops the carriage return of a Windows line ending.
std::string WellFormedAddressLines(std::string_view text) {
    std::string kept;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        if (IsWellFormed(line)) {
            kept.append(line).push_back('\n');
        }
        // The last line may lack a newline; the limit then keeps the removal from running past the
        // end of the text.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return kept;
}

} // namespace tarnwick
