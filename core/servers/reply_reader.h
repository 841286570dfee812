#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwick {

// Reads the binary replies of the Doom 3 family. Nothing outside the datagram is ever read:
// a byte at or past its end reads as 0, just as the 0 byte kept behind every received
// datagram would, so a field cut by the end keeps the bytes that did arrive.
class ReplyReader {
public:
    explicit ReplyReader(std::string_view datagram) : data_(datagram) {}

    std::size_t Size() const { return data_.size(); }

    std::uint8_t Byte(std::size_t at) const {
        return at < data_.size() ? static_cast<std::uint8_t>(data_[at]) : 0;
    }
    int SignedByte(std::size_t at) const { return static_cast<std::int8_t>(Byte(at)); }
    int Int16(std::size_t at) const {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(Byte(at) | Byte(at + 1) << 8));
    }
    std::uint32_t UInt32(std::size_t at) const {
        return static_cast<std::uint32_t>(Byte(at)) |
               static_cast<std::uint32_t>(Byte(at + 1)) << 8 |
               static_cast<std::uint32_t>(Byte(at + 2)) << 16 |
               static_cast<std::uint32_t>(Byte(at + 3)) << 24;
    }

    // The NUL-terminated string at `at`; `at` moves past its NUL. A string that runs to the
    // end of the datagram ends there, and `at` becomes the end.
    std::string_view String(std::size_t& at) const {
        if (at >= data_.size()) {
            return {};
        }
        const std::size_t nul = data_.find('\0', at);
        const std::size_t stop = nul == std::string_view::npos ? data_.size() : nul;
        const std::string_view text = data_.substr(at, stop - at);
        at = nul == std::string_view::npos ? data_.size() : nul + 1;
        return text;
    }

private:
    std::string_view data_;
};

} // namespace tarnwick
