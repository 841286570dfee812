/*
 * Encodes the binary info reply of the Doom 3 family and reads and writes the matching request.
 * The reply goes through a small writer that appends each field and records where it begins and
 * ends, so the field list describes the bytes without gaps. The cut points for truncated replies
 * are taken from that list. The same server and challenge give the same bytes, which lets offsets
 * from one encoding be used on another.
 */
#include "lab/encode_doom3.h"

#include <optional>

namespace tarnwick::lab {
namespace {

constexpr std::string_view kRequestWord{"\xFF\xFFgetInfo\0", 10};
// Stands where the next player's client number would be, so a player numbered 32 would look like
// the end of the list.
constexpr int kEndOfPlayers = 32;

// Holds a reference, so the reply must outlive it. Anything appended to the bytes past this class
// would leave a gap in the recorded fields.
class Writer {
public:
    explicit Writer(Doom3Reply& reply) : reply_(reply) {}

    // The index is the position of the pair or player a field belongs to, and -1 for fields that
    // belong to neither.
    void Bytes(Doom3Field field, std::string_view bytes, int index = -1) {
        const std::size_t begin = reply_.bytes.size();
        reply_.bytes += bytes;
        reply_.fields.push_back({field, index, begin, reply_.bytes.size()});
    }
    // Writes the low `size` bytes, lowest first, and drops the rest: 0x000A000F in 4 bytes is 0F
    // 00 0A 00, in 2 bytes 0F 00. The size must not exceed 4, as a shift by 32 is undefined.
    void Int(Doom3Field field, std::uint32_t value, int size, int index = -1) {
        std::string bytes;
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        Bytes(field, bytes, index);
    }
    void String(Doom3Field field, std::string_view text, int index = -1) {
        std::string bytes(text);
        bytes += '\0';
        Bytes(field, bytes, index);
    }

private:
    Doom3Reply& reply_;
};

std::uint32_t Word(int value) {
    return static_cast<std::uint32_t>(value);
}

// A per-server number for bytes a reader skips, so that a reader that reads them shows it.
std::uint32_t Filler(const SimServer& server, std::uint32_t salt) {
    // Depends on the server and the salt alone, and the unsigned product wraps by definition, so a
    // repeated encoding gives equal bytes.
    return (static_cast<std::uint32_t>(server.protocol) * 2654435761U) ^
           static_cast<std::uint32_t>(server.info.size() << 8) ^ salt;
}

} // namespace

std::string Doom3Request(std::uint32_t challenge) {
    std::string request(kRequestWord);
    for (int i = 0; i < 4; ++i) {
        request += static_cast<char>((challenge >> (8 * i)) & 0xFF);
    }
    return request;
}

std::optional<std::uint32_t> Doom3RequestChallenge(std::string_view datagram) {
    // Bytes after the challenge are accepted and ignored.
    if (!datagram.starts_with(kRequestWord) || datagram.size() < kRequestWord.size() + 4) {
        return std::nullopt;
    }
    std::uint32_t challenge = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The step through unsigned char prevents sign extension: where char is signed, a byte of
        // 80 would otherwise set all the higher bits too.
        challenge |= static_cast<std::uint32_t>(
                         static_cast<unsigned char>(datagram[kRequestWord.size() + i]))
                     << (8 * i);
    }
    return challenge;
}

Doom3Reply EncodeDoom3Reply(const SimServer& server, std::uint32_t challenge) {
    const bool etqw = server.game == LabGame::ETQW;
    const bool quake4 = server.game == LabGame::Quake4;
    // The shift binds tighter than the bitwise or, so the two ETQW protocols without clans are
    // 10.15 and 10.16, major number in the high 16 bits.
    const bool clans = quake4 || (etqw && server.protocol != (10 << 16 | 15) &&
                                  server.protocol != (10 << 16 | 16));
    Doom3Reply reply;
    Writer out(reply);
    out.Bytes(Doom3Field::Marker, "\xFF\xFF");
    out.Bytes(Doom3Field::Word, "infoResponse");
    out.Bytes(Doom3Field::WordEnd, std::string_view("\0", 1));
    out.Int(Doom3Field::Challenge, challenge, 4);
    if (etqw) {
        out.Int(Doom3Field::Unread, Filler(server, 0x51A7E), 4);
    }
    out.Int(Doom3Field::Version, Word(server.protocol), 4);
    if (etqw) {
        out.Int(Doom3Field::Unread, Filler(server, 0x0517E), 4);
    }

    for (std::size_t i = 0; i < server.info.size(); ++i) {
        out.String(Doom3Field::Key, server.info[i].first, static_cast<int>(i));
        out.String(Doom3Field::Value, server.info[i].second, static_cast<int>(i));
    }
    // An empty key and an empty value end the pairs. They are two fields so that a truncated reply
    // can also end between the two NULs.
    out.String(Doom3Field::PairsEnd, "");
    out.String(Doom3Field::PairsEndMore, "");

    for (std::size_t i = 0; i < server.players.size(); ++i) {
        const SimPlayer& p = server.players[i];
        const int index = static_cast<int>(i);
        out.Int(Doom3Field::ClientNumber, Word(p.clientNum), 1, index);
        out.Int(Doom3Field::Ping, Word(p.ping), 2, index);
        if (!etqw) {
            out.Int(Doom3Field::Rate, Word(p.rate), 4, index);
        }
        out.String(Doom3Field::Name, p.wireName, index);
        // Quake 4 sends the clan string without a flag. ETQW sends the flag first and then the
        // string even when it is empty.
        if (etqw && clans) {
            out.Int(Doom3Field::ClanFlag, p.wireClan.empty() ? 0 : 1, 1, index);
        }
        if (clans) {
            out.String(Doom3Field::Clan, p.wireClan, index);
        }
        if (etqw) {
            out.Int(Doom3Field::Bot, p.bot ? 1 : 0, 1, index);
        }
    }
    out.Int(Doom3Field::PlayerEnd, kEndOfPlayers, 1);

    if (etqw) {
        // OS mask, ranked, time left, TV flag, game state, viewers and maximum (32 bits each,
        // of which readers take the low 16).
        out.Int(Doom3Field::Unread, Filler(server, 0x05A5C), 4);
        out.Int(Doom3Field::Ranked, server.ranked ? 1 : 0, 1);
        out.Int(Doom3Field::Unread, Word(60000 + server.maxClients * 97), 4); // time left
        out.Int(Doom3Field::TvFlag, server.tv ? 1 : 0, 1);
        out.Int(Doom3Field::Unread, 2, 1);
        out.Int(Doom3Field::Viewers, Word(server.viewers), 2);
        out.Int(Doom3Field::Unread, 0, 2);
        out.Int(Doom3Field::MaxViewers, Word(server.maxViewers), 2);
        out.Int(Doom3Field::Unread, 0, 2);
    } else {
        out.Int(Doom3Field::Unread, Filler(server, 0x05A5C), 4); // the OS mask
    }
    return reply;
}

std::vector<std::size_t> Doom3CutPoints(const SimServer& server) {
    const Doom3Reply reply = EncodeDoom3Reply(server);
    std::vector<std::size_t> cuts;
    // Leaves out the last field, whose end is the complete reply. The cuts start at 2, 14, 15 and
    // 19, after marker, word, NUL and challenge, so the list is never empty and TruncatedReply can
    // take a remainder by its size.
    for (std::size_t i = 0; i + 1 < reply.fields.size(); ++i) {
        cuts.push_back(reply.fields[i].end);
    }
    return cuts;
}

} // namespace tarnwick::lab
