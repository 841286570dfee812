#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// IPv4 address to country code, read from "IPData.dat", IPv6 address to country code, read
// from "IPData6.dat", and country code to flag picture.
//
// The file is a signed 32-bit little-endian record count N followed by N records of 12 bytes:
// first and last address (unsigned 32-bit little-endian, inclusive), then a code of up to four
// ASCII bytes ending at the first zero byte. Records may be unsorted and may overlap: the first
// record in file order that holds an address gives its code. Load turns the records into a
// sorted partition of the address space so a lookup is one binary search instead of a scan.
//
// "IPData6.dat" is a signed 32-bit little-endian record count N followed by N records of 12
// bytes: where an interval starts, as the first 64 bits of an IPv6 address (unsigned 64-bit
// little-endian), and its code as above. An interval runs up to the next record's start; the
// starts ascend (a record that does not is skipped), and addresses before the first start have
// no code. Networks are handed out in /64 blocks or larger, so the rest of an address is not
// needed.
//
// After loading the object is only read, so any thread may call CountryOf without a lock.
class CountryLookup {
public:
    static constexpr int kCodeCount = 212;
    // Flag picture i (the flag of code i) is kFlagWidth x kFlagHeight pixels at x = i * kFlagWidth
    // of the strip resources/flags.png.
    static constexpr int kFlagWidth = 18;
    static constexpr int kFlagHeight = 12;

    // The country codes in flag picture order: a code's position is its flag index.
    static const std::array<std::string_view, kCodeCount>& CountryCodes();

    // Replaces the table with the file's records. A missing or unreadable file leaves the table
    // empty. Returns whether the table holds records afterwards.
    bool LoadCountryTable(const std::filesystem::path& file);
    // The same from the file's bytes.
    //
    // A content too short to hold the count, or a count of zero or less, gives an empty table. A
    // count larger than the content is believed only as far as the content goes: the records
    // present are kept, a last record cut short keeps its missing bytes at their defaults, and
    // the records missing altogether, which would all span every address with the empty code,
    // are kept as one such record. Lookups give exactly what the full count would give, but no
    // memory is taken for records that are not there.
    bool LoadCountryTableFromBytes(std::span<const std::uint8_t> content);

    // Replaces the IPv6 table with the file's records, as LoadCountryTable does the IPv4 one.
    bool LoadIPv6CountryTable(const std::filesystem::path& file);
    // The same from the file's bytes: a count beyond the content is believed only as far as
    // whole records go.
    bool LoadIPv6CountryTableFromBytes(std::span<const std::uint8_t> content);

    // The code of the first record that holds the address, or the empty text. An IPv6 address
    // ("2001:db8::7") is looked up in the IPv6 table, an IPv4-mapped one ("::ffff:10.0.0.1") as
    // IPv4; other text with a ":" has no code.
    std::string CountryOf(std::string_view address) const;

    // The code's flag index, 0 to kCodeCount - 1, ignoring letter case; -1 for an unknown code.
    static int FlagIndexOf(std::string_view code);

    // The number of records the table holds (0 when none were read): the records present in the
    // file, plus one standing for all records a too-large count claims beyond its end.
    int RangeCount() const { return rangeCount_; }

    // Memory held by the lookup index, in bytes.
    std::size_t MemoryBytes() const;

    // The address as a number whose most significant byte is its first part, read like
    // sscanf("%d.%d.%d.%d") into four zeroed ints: up to four integers separated by dots from the
    // start of the text (each may have leading blanks and a sign), stopping at the first part
    // that cannot be read, which counts as 0 with all after it. A part out of the int range
    // saturates to INT_MIN or INT_MAX, as strtol would, instead of being undefined. The parts
    // are combined as (a << 24) | (b << 16) | (c << 8) | d in unsigned 32-bit arithmetic without
    // a range check, so "999.1.2.3" is 0xE7010203 and "99999999999.1.2.3" is 0xFF010203.
    static std::uint32_t AddressValue(std::string_view address);

private:
    using Code = std::array<char, 4>; // zero-padded after the text

    void Clear();
    std::string IPv6CountryOf(std::string_view address) const;

    int rangeCount_ = 0;
    // Interval i spans the addresses from starts_[i] up to starts_[i + 1] - 1 (the last one up to
    // 255.255.255.255) and has the code codes_[i]. Empty unless records were read; when not empty,
    // starts_[0] is 0 and neighbouring intervals have different codes.
    std::vector<std::uint32_t> starts_;
    std::vector<Code> codes_;
    // The IPv6 intervals: starts6_[i] (the first 64 bits of an address) up to the next start.
    std::vector<std::uint64_t> starts6_;
    std::vector<Code> codes6_;
};

} // namespace tarnwick
