/*
 * Reads what a remote console sends back. ParseRconPrint takes the text out of a single datagram;
 * the other functions work on the joined text of a whole reply, to split it into coloured lines,
 * strip it to plain text or judge how the command fared. Both line readers go through ForEachLine,
 * so they cut the text at the same places.
 */
#include "core/rcon/rcon_reply.h"

#include "core/text/ascii_text.h"

#include <cstdint>

namespace tarnwick {

namespace {

constexpr std::string_view kQuake3Print = "\xFF\xFF\xFF\xFFprint\n";
// The length is given because the literal holds a 0, which would end a view made from the pointer
// alone: two FF, five letters and the 0 make 8.
constexpr std::string_view kDoom3Print{"\xFF\xFFprint\0", 8};

} // namespace

std::optional<RconPrint> ParseRconPrint(RconFamily family, std::string_view datagram) {
    if (family == RconFamily::Quake3) {
        if (!datagram.starts_with(kQuake3Print)) {
            return std::nullopt;
        }
        return RconPrint{datagram.substr(kQuake3Print.size()), false};
    }
    // Makes sure that the four bytes of the kind are there to read; the text after them may be
    // empty.
    if (datagram.size() < kDoom3Print.size() + 4 || !datagram.starts_with(kDoom3Print)) {
        return std::nullopt;
    }
    const auto byte = [&](std::size_t i) {
        // Goes through unsigned char so that a byte from 0x80 up does not extend its sign into the
        // higher bytes of the kind.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(datagram[i]));
    };
    const std::size_t at = kDoom3Print.size();
    const std::uint32_t kind =
        byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
    std::string_view text = datagram.substr(at + 4);
    // Without a 0, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    return RconPrint{text, kind != kDoom3RconOutput};
}

namespace {

// Calls line(text) for every line of the text, the last one too (maybe empty).
template <typename Line>
void ForEachLine(std::string_view text, Line line) {
    while (true) {
        const std::size_t end = text.find('\n');
        line(text.substr(0, end));
        // Must return before the next step: npos + 1 wraps to 0, nothing would be removed and the
        // loop would not end.
        if (end == std::string_view::npos) {
            return;
        }
        text.remove_prefix(end + 1);
    }
}

} // namespace

std::vector<std::vector<ColouredText>> RconReplyLines(std::string_view text, RconFamily family) {
    std::vector<std::vector<ColouredText>> lines;
    ForEachLine(text, [&](std::string_view line) {
        lines.push_back(SplitColours(line, RconColourRule(family)));
    });
    return lines;
}

std::string PlainRconReply(std::string_view text, RconFamily family) {
    std::string plain;
    plain.reserve(text.size());
    bool first = true;
    ForEachLine(text, [&](std::string_view line) {
        // The line feed goes before each line but the first, so the plain text has as many as the
        // reply: "a\n" stays "a\n".
        if (!first) {
            plain.push_back('\n');
        }
        first = false;
        plain += StripColours(line, RconColourRule(family));
    });
    return plain;
}

RconReply::Kind JudgeRconReply(RconFamily family, std::string_view text, bool refused) {
    if (refused) {
        return RconReply::Kind::WrongPassword;
    }
    if (family == RconFamily::Quake3) {
        const std::string plain = PlainRconReply(text, family);
        // Compared whole, without colours and outer blanks, so output that merely contains one of
        // these sentences still counts as output.
        const std::string_view said = TrimText(plain, " \t\r\n");
        if (said == "Bad rconpassword.") {
            return RconReply::Kind::WrongPassword;
        }
        if (said == "No rconpassword set on the server.") {
            return RconReply::Kind::Refused;
        }
    }
    return RconReply::Kind::Output;
}

} // namespace tarnwick
