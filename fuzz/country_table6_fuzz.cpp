// Any bytes as "IPData6.dat": loading never reads past them nor keeps a record that is not
// there, and a lookup gives what a plain scan of the ascending records gives at their edges.
#include "core/country/country_lookup.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace {

struct Record {
    std::uint64_t start;
    std::string code;
};

// The whole records present, without those whose start does not ascend.
std::vector<Record> PlainRecords(const std::uint8_t* data, std::size_t size) {
    std::vector<Record> records;
    std::int32_t count = 0;
    if (size < 4 || (std::memcpy(&count, data, 4), count <= 0)) {
        return records;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(count) && 4 + (i + 1) * 12 <= size; ++i) {
        const std::uint8_t* at = data + 4 + i * 12;
        std::uint64_t start = 0;
        std::memcpy(&start, at, 8);
        if (!records.empty() && start <= records.back().start) {
            continue;
        }
        const char* code = reinterpret_cast<const char*>(at + 8);
        records.push_back({start, std::string(code, std::find(code, code + 4, '\0'))});
    }
    return records;
}

std::string ScanFor(const std::vector<Record>& records, std::uint64_t block) {
    std::string found;
    for (const Record& record : records) {
        if (record.start > block) {
            break;
        }
        found = record.code;
    }
    return found;
}

std::string AddressText(std::uint64_t block) {
    in6_addr address{};
    for (int i = 0; i < 8; ++i) {
        address.s6_addr[i] = static_cast<std::uint8_t>(block >> (56 - 8 * i));
    }
    address.s6_addr[15] = 1;
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &address, text, sizeof text);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarnwick::CountryLookup lookup;
    lookup.LoadIPv6CountryTableFromBytes({data, size});
    const std::vector<Record> records = PlainRecords(data, size);

    std::vector<std::uint64_t> probes = {0, ~std::uint64_t{0}};
    for (std::size_t i = 0; i < std::min<std::size_t>(records.size(), 64); ++i) {
        probes.insert(probes.end(), {records[i].start - 1, records[i].start, records[i].start + 1});
    }
    for (const std::uint64_t probe : probes) {
        // The probes' last 64 bits are 1, so none is an IPv4-mapped address.
        if (lookup.CountryOf(AddressText(probe)) != ScanFor(records, probe)) {
            std::abort();
        }
    }
    // The input's own start as an address text.
    (void)lookup.CountryOf(
        std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 48)));
    return 0;
}
