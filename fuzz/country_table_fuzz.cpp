// Any bytes as "IPData.dat": loading never reads past them nor allocates for records that are
// not there, and the index gives what the plain first-match scan gives at the records' edges.
#include "core/country/country_lookup.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Record {
    std::uint32_t first;
    std::uint32_t last;
    std::string code;
};

// The records as the plain reading sees them: the count's records with their defaults and the
// bytes copied over them, cut after the first record missing altogether (it holds every
// address, so none after it is ever reached).
std::vector<Record> PlainRecords(const std::uint8_t* data, std::size_t size) {
    std::vector<Record> records;
    if (size < 4) {
        return records;
    }
    std::int32_t count = 0;
    std::memcpy(&count, data, 4);
    if (count <= 0) {
        return records;
    }
    const std::size_t reachable = std::min<std::size_t>(count, (size - 4 + 11) / 12 + 1);
    std::vector<std::uint8_t> memory;
    for (std::size_t i = 0; i < reachable; ++i) {
        memory.insert(memory.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    }
    std::copy_n(data + 4, std::min(memory.size(), size - 4), memory.begin());
    for (std::size_t at = 0; at < memory.size(); at += 12) {
        Record record;
        std::memcpy(&record.first, &memory[at], 4);
        std::memcpy(&record.last, &memory[at + 4], 4);
        const char* code = reinterpret_cast<const char*>(&memory[at + 8]);
        record.code.assign(code, std::find(code, code + 4, '\0'));
        records.push_back(record);
    }
    return records;
}

std::string ScanFor(const std::vector<Record>& records, std::uint32_t value) {
    for (const Record& record : records) {
        if (record.first <= value && value <= record.last) {
            return record.code;
        }
    }
    return {};
}

std::string DottedText(std::uint32_t value) {
    return std::to_string(value >> 24) + "." + std::to_string(value >> 16 & 0xFF) + "." +
           std::to_string(value >> 8 & 0xFF) + "." + std::to_string(value & 0xFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarnwick::CountryLookup lookup;
    lookup.LoadCountryTableFromBytes({data, size});
    const std::vector<Record> records = PlainRecords(data, size);
    if (lookup.RangeCount() != static_cast<int>(records.size())) {
        std::abort();
    }

    // The input's own start as an address text, and a few fixed odd ones.
    const std::string_view text(reinterpret_cast<const char*>(data),
                                std::min<std::size_t>(size, 24));
    for (std::string_view address :
         {text, std::string_view("999.1.2.3"), std::string_view("99999999999.-1.2.3.4"),
          std::string_view("example.com"), std::string_view()}) {
        // A text with a ":" is an IPv6 address or nothing, looked up in the IPv6 table.
        if (address.find(':') != std::string_view::npos) {
            continue;
        }
        if (lookup.CountryOf(address) !=
            ScanFor(records, tarnwick::CountryLookup::AddressValue(address))) {
            std::abort();
        }
    }

    std::vector<std::uint32_t> probes = {0, 0xFFFFFFFF};
    for (std::size_t i = 0; i < std::min<std::size_t>(records.size(), 64); ++i) {
        probes.insert(probes.end(), {records[i].first - 1, records[i].first, records[i].last,
                                     records[i].last + 1});
    }
    for (std::uint32_t probe : probes) {
        if (lookup.CountryOf(DottedText(probe)) != ScanFor(records, probe)) {
            std::abort();
        }
    }
    return 0;
}
