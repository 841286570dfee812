#include "core/country/country_lookup.h"

#include "core/servers/info_map.h"
#include "core/servers/line_scanner.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <queue>
#include <utility>

namespace tarnwick {
namespace {

constexpr std::array<std::string_view, CountryLookup::kCodeCount> kCodes = {
    "ad",  "ae", "ag", "ai", "al", "am", "an", "ao", "ar", "as", "at", "au", "aw", "az", "ba", "bb",
    "bd",  "be", "bf", "bg", "bh", "bi", "bj", "bm", "bn", "bo", "br", "bs", "bt", "bw", "by", "bz",
    "ca",  "cd", "cf", "cg", "ch", "ci", "cl", "cm", "cn", "co", "cr", "cu", "cv", "cy", "cz", "de",
    "dj",  "dk", "dm", "do", "dz", "ec", "ee", "eg", "er", "es", "et", "eu", "fi", "fj", "fm", "fo",
    "fr",  "ga", "gb", "gd", "gg", "gh", "gi", "gl", "gm", "gn", "gq", "gr", "gt", "gu", "gw", "gy",
    "hk",  "hn", "hr", "ht", "hu", "id", "ie", "il", "in", "iq", "ir", "is", "it", "je", "jm", "jo",
    "jp",  "ke", "kg", "kh", "ki", "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc", "li", "lk",
    "lr",  "ls", "lt", "lu", "lv", "ly", "ma", "mc", "md", "mg", "mh", "mk", "ml", "mm", "mn", "mp",
    "mq",  "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na", "ne", "ng", "ni", "nl", "no",
    "np",  "nr", "nu", "nz", "om", "pa", "pe", "pg", "ph", "pk", "pl", "pn", "pr", "pt", "pw", "py",
    "qa",  "ro", "ru", "rw", "sa", "sb", "sc", "sd", "se", "sg", "si", "sk", "sl", "sm", "sn", "so",
    "sov", "sr", "st", "sv", "sy", "sz", "td", "tg", "th", "tj", "tm", "tn", "to", "tr", "tt", "tv",
    "tw",  "tz", "ua", "ug", "us", "uy", "uz", "va", "vc", "ve", "vg", "vn", "vu", "ws", "ye", "yu",
    "za",  "zm", "zw", "rs"};

constexpr std::size_t kCountSize = 4;
constexpr std::size_t kRecordSize = 12;
constexpr std::size_t kRecord6Size = 12;
constexpr std::uint64_t kAddressSpaceEnd = std::uint64_t{1} << 32;

using Code = std::array<char, 4>;

struct Record {
    std::uint32_t first;
    std::uint32_t last;
    Code code;
    std::uint32_t order; // position in the file: the lower wins
};

std::uint32_t ReadLittle32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

Record DecodeRecord(const std::uint8_t* bytes, std::uint32_t order) {
    Record record{ReadLittle32(bytes), ReadLittle32(bytes + 4), {}, order};
    // The text ends at the first zero byte; clearing what follows makes equal texts equal codes.
    for (std::size_t i = 0; i < record.code.size() && bytes[8 + i] != 0; ++i) {
        record.code[i] = static_cast<char>(bytes[8 + i]);
    }
    return record;
}

// A record whose bytes were never read: it holds every address and has the empty code.
Record DefaultRecord(std::uint32_t order) {
    return Record{0, UINT32_MAX, {}, order};
}

// A record of which only the first `length` bytes (fewer than 12) are present: those bytes
// overwrite the default record's.
Record PartialRecord(const std::uint8_t* bytes, std::size_t length, std::uint32_t order) {
    std::array<std::uint8_t, kRecordSize> full = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    std::memcpy(full.data(), bytes, length);
    return DecodeRecord(full.data(), order);
}

struct LaterInFile {
    bool operator()(const Record& a, const Record& b) const { return a.order > b.order; }
};

} // namespace

const std::array<std::string_view, CountryLookup::kCodeCount>& CountryLookup::CountryCodes() {
    return kCodes;
}

void CountryLookup::Clear() {
    rangeCount_ = 0;
    starts_ = {};
    codes_ = {};
}

namespace {

// The records' bytes behind a table's count and how many the count claims; nothing for a
// content too short for a count or a count of zero or less.
std::optional<std::pair<std::span<const std::uint8_t>, std::size_t>>
CountedRecords(std::span<const std::uint8_t> content) {
    if (content.size() < kCountSize) {
        return std::nullopt;
    }
    const auto count = static_cast<std::int32_t>(ReadLittle32(content.data()));
    if (count <= 0) {
        return std::nullopt;
    }
    return std::pair(content.subspan(kCountSize), static_cast<std::size_t>(count));
}

// The file's bytes; empty when it is missing, unreadable or not a regular file.
std::vector<std::uint8_t> ReadTableFile(const std::filesystem::path& file) {
    // Only a regular file: a directory or a device would report a meaningless size.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return {};
    }
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    const std::streamoff size = in.tellg();
    if (size <= 0) {
        return {};
    }
    std::vector<std::uint8_t> content(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(content.data()), size);
    content.resize(static_cast<std::size_t>(in.gcount()));
    return content;
}

} // namespace

bool CountryLookup::LoadCountryTable(const std::filesystem::path& file) {
    return LoadCountryTableFromBytes(ReadTableFile(file));
}

bool CountryLookup::LoadIPv6CountryTable(const std::filesystem::path& file) {
    return LoadIPv6CountryTableFromBytes(ReadTableFile(file));
}

bool CountryLookup::LoadIPv6CountryTableFromBytes(std::span<const std::uint8_t> content) {
    starts6_ = {};
    codes6_ = {};
    const auto counted = CountedRecords(content);
    if (!counted) {
        return false;
    }
    const auto [body, claimed] = *counted;
    const std::size_t present = std::min(claimed, body.size() / kRecord6Size);
    starts6_.reserve(present);
    codes6_.reserve(present);
    for (std::size_t i = 0; i < present; ++i) {
        const std::uint8_t* record = body.data() + i * kRecord6Size;
        const std::uint64_t start = ReadLittle32(record) | std::uint64_t{ReadLittle32(record + 4)}
                                                               << 32;
        // The starts ascend; one that does not is a later record of a block already given.
        if (!starts6_.empty() && start <= starts6_.back()) {
            continue;
        }
        Code code{};
        std::memcpy(code.data(), record + 8, code.size());
        // A code ends at its first zero byte.
        std::fill(std::find(code.begin(), code.end(), '\0'), code.end(), '\0');
        starts6_.push_back(start);
        codes6_.push_back(code);
    }
    starts6_.shrink_to_fit();
    codes6_.shrink_to_fit();
    return !starts6_.empty();
}

bool CountryLookup::LoadCountryTableFromBytes(std::span<const std::uint8_t> content) {
    Clear();
    const auto counted = CountedRecords(content);
    if (!counted) {
        return false;
    }
    const auto [body, claimed] = *counted;
    const std::size_t whole = std::min(claimed, body.size() / kRecordSize);

    std::vector<Record> records;
    records.reserve(whole + 2);
    for (std::size_t i = 0; i < whole; ++i) {
        records.push_back(
            DecodeRecord(body.data() + i * kRecordSize, static_cast<std::uint32_t>(i)));
    }
    std::size_t missing = claimed - whole;
    if (missing > 0) {
        const std::size_t tail = body.size() - whole * kRecordSize;
        if (tail > 0) {
            records.push_back(PartialRecord(body.data() + whole * kRecordSize, tail,
                                            static_cast<std::uint32_t>(records.size())));
            --missing;
        }
        // Every missing record holds every address, so only the first of them can ever win.
        if (missing > 0) {
            records.push_back(DefaultRecord(static_cast<std::uint32_t>(records.size())));
        }
    }
    rangeCount_ = static_cast<int>(records.size());

    // Sweep the address space from 0 upwards. Between two neighbouring record starts or ends
    // the winning record stays the same: the earliest in the file among those holding the
    // address, kept at the top of a heap (records that ended are dropped when they surface).
    std::erase_if(records, [](const Record& r) { return r.first > r.last; });
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a.first < b.first; });
    std::priority_queue<Record, std::vector<Record>, LaterInFile> holding;
    std::size_t next = 0;
    for (std::uint64_t address = 0; address < kAddressSpaceEnd;) {
        for (; next < records.size() && records[next].first <= address; ++next) {
            holding.push(records[next]);
        }
        while (!holding.empty() && holding.top().last < address) {
            holding.pop();
        }
        std::uint64_t end = next < records.size() ? records[next].first : kAddressSpaceEnd;
        Code code{};
        if (!holding.empty()) {
            end = std::min(end, std::uint64_t{holding.top().last} + 1);
            code = holding.top().code;
        }
        if (codes_.empty() || codes_.back() != code) {
            starts_.push_back(static_cast<std::uint32_t>(address));
            codes_.push_back(code);
        }
        address = end;
    }
    starts_.shrink_to_fit();
    codes_.shrink_to_fit();
    return true;
}

std::string CountryLookup::CountryOf(std::string_view address) const {
    if (address.find(':') != std::string_view::npos) {
        return IPv6CountryOf(address);
    }
    if (starts_.empty()) {
        return {};
    }
    const std::uint32_t value = AddressValue(address);
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), value);
    const Code& code = codes_[static_cast<std::size_t>(after - starts_.begin()) - 1];
    return std::string(code.begin(), std::find(code.begin(), code.end(), '\0'));
}

std::string CountryLookup::IPv6CountryOf(std::string_view address) const {
    in6_addr parsed{};
    const std::string text(address.substr(0, INET6_ADDRSTRLEN));
    if (address.size() >= INET6_ADDRSTRLEN || address.find('\0') != std::string_view::npos ||
        ::inet_pton(AF_INET6, text.c_str(), &parsed) != 1) {
        return {};
    }
    if (IN6_IS_ADDR_V4MAPPED(&parsed)) {
        // An IPv4 address written as IPv6 is looked up as IPv4.
        const std::uint8_t* v4 = parsed.s6_addr + 12;
        return CountryOf(std::to_string(v4[0]) + "." + std::to_string(v4[1]) + "." +
                         std::to_string(v4[2]) + "." + std::to_string(v4[3]));
    }
    std::uint64_t block = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        block = block << 8 | parsed.s6_addr[i];
    }
    const auto after = std::upper_bound(starts6_.begin(), starts6_.end(), block);
    if (after == starts6_.begin()) {
        return {};
    }
    const Code& code = codes6_[static_cast<std::size_t>(after - starts6_.begin()) - 1];
    return std::string(code.begin(), std::find(code.begin(), code.end(), '\0'));
}

int CountryLookup::FlagIndexOf(std::string_view code) {
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        if (EqualsIgnoreCase(kCodes[i], code)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::size_t CountryLookup::MemoryBytes() const {
    return sizeof(*this) + starts_.capacity() * sizeof(std::uint32_t) +
           codes_.capacity() * sizeof(Code) + starts6_.capacity() * sizeof(std::uint64_t) +
           codes6_.capacity() * sizeof(Code);
}

std::uint32_t CountryLookup::AddressValue(std::string_view address) {
    // "%d.%d.%d.%d": the parts that cannot be read stay 0.
    std::array<int, 4> parts{};
    LineScanner scan(address);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if ((i > 0 && !scan.Literal('.')) || !scan.Int(parts[i])) {
            break;
        }
    }
    const auto part = [&](std::size_t i) { return static_cast<std::uint32_t>(parts[i]); };
    return part(0) << 24 | part(1) << 16 | part(2) << 8 | part(3);
}

} // namespace tarnwick
