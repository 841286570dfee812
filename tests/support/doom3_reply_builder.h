#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::test {

// Writes Doom 3 family replies byte by byte, for tests of exact layouts and cuts.
class Doom3ReplyBuilder {
public:
    // FF FF "infoResponse" 00, challenge, then the protocol (minor low, major high), little-endian.
    static Doom3ReplyBuilder Doom3(int major, int minor) {
        Doom3ReplyBuilder reply;
        reply.bytes_ = std::string("\xFF\xFFinfoResponse\0", 15);
        reply.UInt32(1);
        reply.UInt32(static_cast<std::uint32_t>(major) << 16 | static_cast<std::uint32_t>(minor));
        return reply;
    }
    // ETQW: nine unread bytes after the header, the protocol at 23, four unread bytes.
    static Doom3ReplyBuilder Etqw(int major, int minor) {
        Doom3ReplyBuilder reply;
        reply.bytes_ = std::string("\xFF\xFFinfoResponse", 14) + std::string(9, '\x07');
        reply.UInt32(static_cast<std::uint32_t>(major) << 16 | static_cast<std::uint32_t>(minor));
        reply.UInt32(0);
        return reply;
    }

    Doom3ReplyBuilder& Pair(std::string_view key, std::string_view value) {
        return String(key).String(value);
    }
    Doom3ReplyBuilder& EndPairs() { return String("").String(""); }
    Doom3ReplyBuilder& String(std::string_view text) {
        bytes_.append(text);
        bytes_.push_back('\0');
        return *this;
    }
    Doom3ReplyBuilder& Byte(int value) {
        bytes_.push_back(static_cast<char>(value));
        return *this;
    }
    Doom3ReplyBuilder& Int16(int value) { return Byte(value & 0xFF).Byte((value >> 8) & 0xFF); }
    Doom3ReplyBuilder& UInt32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            Byte(static_cast<int>((value >> shift) & 0xFF));
        }
        return *this;
    }
    // A Doom 3 player record: client number, ping, rate, name.
    Doom3ReplyBuilder& Doom3Player(int client, int ping, std::string_view name) {
        return Byte(client).Int16(ping).UInt32(25000).String(name);
    }
    // The ETQW tail after the ending 32: ranked flag, TV flag, viewers, maximum viewers.
    Doom3ReplyBuilder& EtqwTail(bool ranked, bool tv, int viewers, int maxViewers) {
        Byte(32).UInt32(0).Byte(ranked ? 1 : 0).UInt32(0).Byte(tv ? 1 : 0).Byte(0);
        return Int16(viewers).Int16(0).Int16(maxViewers).Int16(0);
    }

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

} // namespace tarnwick::test
