/*
 * Turns address texts and binary range tables into country codes and flag indices, and compares
 * them with expected answers for IPv4 and IPv6. Small IPv4 tables are built in memory: Range
 * records go through TableBytes into a count followed by 12-byte records, Loaded hands those bytes
 * to a CountryLookup, and CountryOf is then asked with address texts. LinearTable parses the same
 * bytes independently and scans them in order, so it supplies the reference answer for damaged and
 * random tables. Random data comes from fixed seeds, so a failing round comes back on the next
 * run. The two shipped-table tests read resource files and depend on their contents.
 */
#include "core/country/country_lookup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// The first part lands in the highest byte, so numeric order equals address order: Ip(1, 2, 3, 4)
// is 0x01020304. Parts must stay within 0 to 255, because a larger one would spill into its
// neighbour.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

std::string DottedText(std::uint32_t value) {
    return std::to_string(value >> 24) + "." + std::to_string(value >> 16 & 0xFF) + "." +
           std::to_string(value >> 8 & 0xFF) + "." + std::to_string(value & 0xFF);
}

struct Range {
    std::uint32_t first;
    std::uint32_t last;
    std::string code; // the code field's bytes, up to 4; shorter ones are zero-padded
};

// Writes the lowest byte first whatever the host's byte order, so 0x01020304 is stored as 04 03 02
// 01. The cast keeps just the low eight bits of each shifted value.
void AppendLittle32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The bytes of an "IPData.dat" with the given count and records.
std::vector<std::uint8_t> TableBytes(std::int32_t count, const std::vector<Range>& ranges) {
    // The count is written as given and never compared with the number of ranges, which lets a
    // test claim more or fewer records than follow. A negative count keeps its bit pattern, so -1
    // is stored as four FF bytes.
    std::vector<std::uint8_t> bytes;
    AppendLittle32(bytes, static_cast<std::uint32_t>(count));
    for (const Range& range : ranges) {
        AppendLittle32(bytes, range.first);
        AppendLittle32(bytes, range.last);
        // Going by size() rather than by a terminator keeps zero bytes inside a code, so "a\0cd"
        // is stored whole. Anything after the fourth byte is dropped, which keeps each record at
        // 12 bytes.
        for (std::size_t i = 0; i < 4; ++i) {
            bytes.push_back(i < range.code.size() ? static_cast<std::uint8_t>(range.code[i]) : 0);
        }
    }
    return bytes;
}

std::vector<std::uint8_t> TableBytes(const std::vector<Range>& ranges) {
    return TableBytes(static_cast<std::int32_t>(ranges.size()), ranges);
}

// The load result is dropped on purpose of use with tables expected to hold records; a test that
// cares whether loading succeeded has to call the loader itself.
CountryLookup Loaded(const std::vector<std::uint8_t>& bytes) {
    CountryLookup lookup;
    lookup.LoadCountryTableFromBytes(bytes);
    return lookup;
}

// The table read and searched the plain way: allocate the count's records with their
// defaults, copy the file's bytes over them, take the first record that holds the address.
// A record past the first one missing from the file is never reached (that one holds every
// address), so a huge count is cut there to keep this small.
class LinearTable {
public:
    explicit LinearTable(const std::vector<std::uint8_t>& bytes) {
        // Without four bytes there is no count to read, and the copy below would run past the end
        // of the input. The table then stays empty, as it does for a count of zero or less.
        if (bytes.size() < 4) {
            return;
        }
        std::int32_t count = 0;
        std::memcpy(&count, bytes.data(), 4);
        if (count <= 0) {
            return;
        }
        // Rounds the content up to whole records and adds one that is entirely missing. With 25
        // bytes, 21 follow the count, (21 + 11) / 12 gives 2, and one more makes 3; a count of
        // INT32_MAX is therefore cut to 3, while a count of 2 stays 2.
        const std::size_t reachable = (bytes.size() - 4 + 11) / 12 + 1;
        std::vector<std::uint8_t> memory;
        for (std::size_t i = 0; i < std::min<std::size_t>(count, reachable); ++i) {
            // The defaults of one record: first address 0, last address 0xFFFFFFFF and an empty
            // code. A record that the content does not reach thus matches any address and answers
            // with no country.
            memory.insert(memory.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
        }
        // The smaller size limits the copy on both sides: bytes beyond the counted records are
        // ignored, and a record cut midway keeps its defaults in the bytes that are missing.
        std::copy_n(bytes.begin() + 4, std::min(memory.size(), bytes.size() - 4), memory.begin());
        for (std::size_t at = 0; at < memory.size(); at += 12) {
            Record record;
            // The addresses are copied in the host's byte order, so this reader agrees with
            // AppendLittle32 on little-endian machines. Copying also avoids reading a 32-bit value
            // through a pointer into a byte array.
            std::memcpy(&record.first, &memory[at], 4);
            std::memcpy(&record.last, &memory[at + 4], 4);
            const char* code = reinterpret_cast<const char*>(&memory[at + 8]);
            // The search is bounded at four bytes because a full-length code such as "abcd" has no
            // terminator. With a zero in second place the code is one character long.
            record.code.assign(code, std::find(code, code + 4, '\0'));
            records_.push_back(record);
        }
    }

    // Counts the records kept after the cut, including a partial one and the missing one, so it
    // can differ from the count stored in the input.
    int Size() const { return static_cast<int>(records_.size()); }

    std::string CountryOf(std::uint32_t value) const {
        for (const Record& record : records_) {
            // Both ends belong to the range, so a record with first equal to last holds one
            // address. A record whose first lies after its last can satisfy neither order and is
            // passed over.
            if (record.first <= value && value <= record.last) {
                return record.code;
            }
        }
        // No match and a match with an empty code give the same result, so callers cannot tell
        // them apart.
        return {};
    }

private:
    struct Record {
        std::uint32_t first;
        std::uint32_t last;
        std::string code;
    };
    std::vector<Record> records_;
};

// Owns a uniquely named folder for as long as the object lives and deletes it with everything
// inside on destruction, also when a failed assertion leaves the test early.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp needs the six trailing X characters and overwrites them in place with the name
        // it picked. That is why the text is held in a modifiable string and path_ is taken from
        // it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "countryXXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(CountryCodeTable, HasTheCodesInFlagOrder) {
    const auto& codes = CountryLookup::CountryCodes();
    // A fatal assertion, since the fixed positions read below would lie outside a shorter table.
    ASSERT_EQ(codes.size(), 212u);
    EXPECT_EQ(codes.front(), "ad");
    EXPECT_EQ(codes[59], "eu");
    EXPECT_EQ(codes[176], "sov");
    EXPECT_EQ(codes[196], "us");
    EXPECT_EQ(codes[210], "zw");
    EXPECT_EQ(codes.back(), "rs");
    // Alphabetical but for "rs", which was appended after "zw".
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end() - 1));
    // Looking each code up again must lead back to its own position. A code listed twice would
    // fail here, because one text cannot return two indices.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(CountryLookup::FlagIndexOf(codes[i]), static_cast<int>(i)) << codes[i];
    }
}

// The whole text has to match: "so" and "sov" have separate indices, while "usa" and "us " with
// its trailing blank give -1 instead of falling back to "us".
TEST(CountryCodeTable, FlagIndexIgnoresCaseAndRejectsUnknownCodes) {
    const struct {
        const char* code;
        int index;
    } cases[] = {
        {"US", 196},  {"us", 196},  {"Us", 196}, {"ad", 0},  {"rs", 211}, {"RS", 211},
        {"sov", 176}, {"SoV", 176}, {"uk", -1},  {"", -1},   {"u", -1},   {"usa", -1},
        {"us ", -1},  {"so", 175},  {"xx", -1},  {"eu", 59},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountryLookup::FlagIndexOf(c.code), c.index) << '"' << c.code << '"';
    }
}

TEST(CountryAddress, ReadsUpToFourIntegersAndShiftsThemWithoutRangeCheck) {
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"1.2.3.4", Ip(1, 2, 3, 4)},
        {"255.255.255.255", 0xFFFFFFFF},
        {"1.2.3.4.5", Ip(1, 2, 3, 4)},     // a fifth part is not read
        {"1.2.3.4:27960", Ip(1, 2, 3, 4)}, // nor anything after the fourth
        {"10.1", Ip(10, 1, 0, 0)},         // missing parts count as 0
        {"1.2.x.4", Ip(1, 2, 0, 0)},       // reading stops at the first unreadable part
        {"1..2.3", Ip(1, 0, 0, 0)},
        {"example.com", 0},
        {"", 0},
        {" 1. 2.+3.4", Ip(1, 2, 3, 4)}, // each part may have blanks and a sign before it
        // Out-of-range parts are shifted as they are, in 32-bit arithmetic.
        {"999.1.2.3", 0xE7010203},
        {"256.0.0.1", 1},
        {"1.2.3.300", 0x0102032C}, // 300 reaches into the third part
        {"1.-1.0.0", 0xFFFF0000},  // -1 is all ones
        {"0.0.0.-1", 0xFFFFFFFF},
        {"99999999999.1.2.3", 0xFF010203},  // saturated to INT_MAX
        {"-99999999999.1.2.3", 0x00010203}, // saturated to INT_MIN
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountryLookup::AddressValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(CountryLookup, FirstMatchingRecordInFileOrderWins) {
    const CountryLookup lookup = Loaded(TableBytes({
        {Ip(10, 0, 0, 0), Ip(10, 255, 255, 255), "xx"},
        {Ip(10, 0, 0, 0), Ip(10, 0, 0, 255), "yy"},
        {Ip(20, 0, 0, 0), Ip(20, 0, 0, 9), "aa"},
        {Ip(20, 0, 0, 5), Ip(20, 0, 0, 20), "bb"},
        {Ip(30, 0, 0, 0), Ip(30, 0, 0, 0), ""}, // a match with the empty code hides later ones
        {Ip(30, 0, 0, 0), Ip(30, 0, 0, 1), "cc"},
        {Ip(40, 0, 0, 9), Ip(40, 0, 0, 1), "zz"}, // first after last: holds no address
        {Ip(200, 0, 0, 0), 0xFFFFFFFF, "hi"},
    }));
    // Records that are hidden by earlier ones or hold no address still count.
    EXPECT_EQ(lookup.RangeCount(), 8);
    const struct {
        const char* address;
        const char* code;
    } cases[] = {
        {"10.0.0.5", "xx"},  {"10.200.0.1", "xx"}, {"9.255.255.255", ""}, {"11.0.0.0", ""},
        {"20.0.0.9", "aa"},  {"20.0.0.10", "bb"},  {"20.0.0.20", "bb"},   {"20.0.0.21", ""},
        {"30.0.0.0", ""},    {"30.0.0.1", "cc"},   {"40.0.0.5", ""},      {"255.255.255.255", "hi"},
        {"200.0.0.0", "hi"}, {"example.com", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookup.CountryOf(c.address), c.code) << c.address;
    }
}

TEST(CountryLookup, OddAddressTextsFindTheRangeOfTheirValue) {
    // The record for address 0 makes unreadable texts visible: they evaluate to 0 and so return
    // "nil", where a lookup that rejected them would return an empty code. The last expectation
    // confirms that this record covers 0 alone.
    const CountryLookup lookup = Loaded(TableBytes({
        {0, 0, "nil"},
        {0xE7010203, 0xE7010203, "big"},
        {Ip(1, 2, 3, 4), Ip(1, 2, 3, 4), "one"},
        {0xFF010203, 0xFF010203, "sat"},
    }));
    EXPECT_EQ(lookup.CountryOf("999.1.2.3"), "big");
    EXPECT_EQ(lookup.CountryOf("1.2.3.4.5"), "one");
    EXPECT_EQ(lookup.CountryOf("99999999999.1.2.3"), "sat");
    EXPECT_EQ(lookup.CountryOf("master.example.net"), "nil");
    EXPECT_EQ(lookup.CountryOf(""), "nil");
    EXPECT_EQ(lookup.CountryOf("0.0.0.1"), "");
}

TEST(CountryLookup, CodeEndsAtTheFirstZeroByteOrAfterFourBytes) {
    // The two codes with a zero inside are built with an explicit length, since a plain literal
    // would end at that zero. The byte E9 must come back unchanged, without any character
    // conversion.
    const CountryLookup lookup = Loaded(TableBytes({
        {1, 1, "abcd"},
        {2, 2, std::string("a\0cd", 4)},
        {3, 3, "\xE9t"},
        {4, 4, std::string("\0bcd", 4)},
    }));
    EXPECT_EQ(lookup.CountryOf("0.0.0.1"), "abcd");
    EXPECT_EQ(lookup.CountryOf("0.0.0.2"), "a");
    EXPECT_EQ(lookup.CountryOf("0.0.0.3"), "\xE9t");
    EXPECT_EQ(lookup.CountryOf("0.0.0.4"), "");
}

TEST(CountryLookup, BadFilesGiveTheRecordsThatArePresent) {
    const std::vector<Range> two = {{Ip(1, 0, 0, 0), Ip(1, 255, 255, 255), "au"},
                                    {Ip(2, 0, 0, 0), Ip(2, 255, 255, 255), "fr"}};
    const std::vector<std::uint8_t> whole = TableBytes(two);
    // Builds the table with a chosen count and then shortens it. Sizes are written as 4 for the
    // count, 12 for the first record and the bytes left of the second, so 4 + 12 + 9 keeps one
    // character of "fr".
    const auto cut = [&](std::size_t size, std::int32_t count) {
        std::vector<std::uint8_t> bytes = TableBytes(count, two);
        bytes.resize(size);
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int rangeCount;
        const char* codeOf1; // code of 1.2.3.4
        const char* codeOf2; // code of 2.3.4.5
    } cases[] = {
        {"empty", {}, 0, "", ""},
        {"shorter than the count", {2, 0, 0}, 0, "", ""},
        {"count 0", TableBytes(0, two), 0, "", ""},
        {"negative count", TableBytes(-1, two), 0, "", ""},
        {"most negative count", TableBytes(INT32_MIN, two), 0, "", ""},
        {"count smaller than the records", TableBytes(1, two), 1, "au", ""},
        {"count one larger", TableBytes(3, two), 3, "au", "fr"},
        {"huge count", TableBytes(INT32_MAX, two), 3, "au", "fr"},
        {"only the count", cut(4, 2), 1, "", ""},
        {"cut in the first address", cut(4 + 12 + 3, 2), 2, "au", ""},
        {"cut in the last address", cut(4 + 12 + 6, 2), 2, "au", ""},
        // The code's present bytes are read; the missing ones stay zero.
        {"cut in the code", cut(4 + 12 + 9, 2), 2, "au", "f"},
        {"cut in the code, huge count", cut(4 + 12 + 10, INT32_MAX), 3, "au", "fr"},
        {"one byte too many",
         [&] {
             auto bytes = whole;
             bytes.push_back(7);
             return bytes;
         }(),
         2, "au", "fr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountryLookup lookup;
        // Loading succeeds exactly when at least one record results, even if that record consists
        // of defaults alone, as for the input that holds just a count of 2.
        EXPECT_EQ(lookup.LoadCountryTableFromBytes(c.bytes), c.rangeCount > 0);
        EXPECT_EQ(lookup.RangeCount(), c.rangeCount);
        EXPECT_EQ(lookup.CountryOf("1.2.3.4"), c.codeOf1);
        EXPECT_EQ(lookup.CountryOf("2.3.4.5"), c.codeOf2);
        EXPECT_EQ(lookup.CountryOf("3.0.0.0"), "");
        // The reference reader gets the same bytes, which ties the expectations written by hand to
        // the plain scan that the random test relies on.
        EXPECT_EQ(lookup.CountryOf("1.2.3.4"), LinearTable(c.bytes).CountryOf(Ip(1, 2, 3, 4)));
        EXPECT_EQ(lookup.CountryOf("2.3.4.5"), LinearTable(c.bytes).CountryOf(Ip(2, 3, 4, 5)));
        // Memory has to follow the content, not the claimed count: INT32_MAX records of 12 bytes
        // would take more than 25 GB.
        EXPECT_LT(lookup.MemoryBytes(), 1024u);
    }
}

TEST(CountryLookup, LoadsFromAFileAndEmptiesOnAFailedLoad) {
    TemporaryFolder folder;
    const std::filesystem::path file = folder.Path() / "IPData.dat";
    {
        const std::vector<std::uint8_t> bytes =
            TableBytes({{Ip(5, 0, 0, 0), Ip(5, 0, 0, 255), "se"}});
        // The stream lives in its own block so that it is flushed and closed before the table is
        // loaded; otherwise the loader could find an empty file. Binary mode keeps the bytes as
        // they are.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    CountryLookup lookup;
    // A lookup that has loaded nothing answers with an empty code.
    EXPECT_EQ(lookup.CountryOf("5.0.0.1"), "");
    ASSERT_TRUE(lookup.LoadCountryTable(file));
    EXPECT_EQ(lookup.RangeCount(), 1);
    EXPECT_EQ(lookup.CountryOf("5.0.0.1"), "se");

    // Every load starts from an empty table, so a failed one leaves nothing of the last.
    for (const std::filesystem::path& bad : {folder.Path() / "missing.dat", folder.Path()}) {
        SCOPED_TRACE(bad.string());
        // Each round loads the good file again, so there is a record to lose when the bad path is
        // tried. The second bad path is the folder itself, which exists but is no readable file.
        ASSERT_TRUE(lookup.LoadCountryTable(file));
        EXPECT_FALSE(lookup.LoadCountryTable(bad));
        EXPECT_EQ(lookup.RangeCount(), 0);
        EXPECT_EQ(lookup.CountryOf("5.0.0.1"), "");
    }
}

// Random tables of overlapping, unsorted, reversed and cut records, checked against the
// plain first-match scan at every record's edges and at random addresses.
TEST(CountryLookup, AgreesWithALinearScanOnRandomTables) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so the round
    // number in a failure message is enough to find the same table again.
    std::mt19937 random(20240611);
    const std::vector<std::string> codes = {"", "au", "de", "fr", "us", "abcd", "x"};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A few narrow regions make overlaps common; now and then a record spans everything.
        std::vector<std::uint32_t> regions(1 + random() % 5);
        for (std::uint32_t& region : regions) {
            region = static_cast<std::uint32_t>(random());
        }
        // The first round may draw up to 3000 records, the others up to 200, which keeps the
        // linear scans short while still trying one table that can be large.
        const std::size_t count = 1 + random() % (round == 0 ? 3000 : 200);
        std::vector<Range> ranges;
        for (std::size_t i = 0; i < count; ++i) {
            Range range;
            // About one record in fifty covers every address and thereby hides all records after
            // it.
            if (random() % 50 == 0) {
                range.first = 0;
                range.last = 0xFFFFFFFF;
            } else {
                const std::uint32_t width = 1u << (random() % 20);
                // Unsigned arithmetic wraps at 2^32, so a region near the top can yield a range
                // whose last address is below its first. Such a range simply holds no address,
                // like those swapped on purpose below.
                range.first = regions[random() % regions.size()] + random() % width;
                range.last = range.first + random() % width;
                if (random() % 20 == 0) {
                    std::swap(range.first, range.last);
                }
            }
            range.code = codes[random() % codes.size()];
            ranges.push_back(range);
        }
        std::vector<std::uint8_t> bytes =
            TableBytes(static_cast<std::int32_t>(count + random() % 3), ranges);
        if (random() % 4 == 0) {
            // The new size lies between 4 and the current size, both included, so the count always
            // survives while the cut can fall anywhere in the records.
            bytes.resize(4 + random() % (bytes.size() - 3));
        }

        const CountryLookup lookup = Loaded(bytes);
        const LinearTable linear(bytes);
        EXPECT_EQ(lookup.RangeCount(), linear.Size());
        std::vector<std::uint32_t> probes = {0, 0xFFFFFFFF};
        for (const Range& range : ranges) {
            // Errors in range handling show at the edges, hence each end with its two neighbours.
            // At 0 and 0xFFFFFFFF the neighbours wrap around to the other end, which is still a
            // valid address.
            probes.insert(probes.end(), {range.first - 1, range.first, range.first + 1,
                                         range.last - 1, range.last, range.last + 1});
        }
        for (int i = 0; i < 500; ++i) {
            probes.push_back(static_cast<std::uint32_t>(random()));
            // Evenly spread addresses rarely hit a narrow region, so every second probe is aimed
            // at one. A record starts less than 2^19 above its region and is less than 2^19 long,
            // so an offset below 2^20 can reach all of it.
            probes.push_back(regions[random() % regions.size()] + random() % (1u << 20));
        }
        int mismatches = 0;
        for (std::uint32_t probe : probes) {
            const std::string expected = linear.CountryOf(probe);
            const std::string actual = lookup.CountryOf(DottedText(probe));
            // The counter rises only when the answers differ, and the first five differences are
            // printed. The check after the loop reports the total without flooding the output.
            if (actual != expected && ++mismatches <= 5) {
                ADD_FAILURE() << DottedText(probe) << ": index gives \"" << actual
                              << "\", scan gives \"" << expected << '"';
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(CountryLookup, ShippedTableGivesWellKnownAddressesTheirCountry) {
    CountryLookup lookup;
    // The folder is a macro that must expand to a string literal, as it is joined to the file name
    // at compile time.
    ASSERT_TRUE(lookup.LoadCountryTable(TARNWICK_RESOURCES_DIR "/IPData.dat"));
    EXPECT_GT(lookup.RangeCount(), 200000);
    const struct {
        const char* address;
        const char* code;
    } cases[] = {
        {"193.0.6.139", "nl"},   // RIPE NCC, Amsterdam
        {"202.12.29.205", "au"}, // APNIC, Brisbane
        {"200.160.2.3", "br"},   // NIC.br
        {"133.11.0.1", "jp"},    // University of Tokyo
        {"129.132.0.1", "ch"},   // ETH Zurich
        {"138.246.0.1", "de"},   // Leibniz computing centre, Munich
        {"192.134.4.1", "fr"},   // AFNIC
        {"130.237.28.40", "se"}, // KTH, Stockholm
        // Private and special-purpose networks belong to no country.
        {"127.0.0.1", ""},
        {"10.0.0.1", ""},
        {"172.16.5.4", ""},
        {"172.31.255.1", ""},
        {"192.168.1.1", ""},
        {"100.64.0.1", ""},
        {"169.254.3.4", ""},
        {"224.0.0.1", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookup.CountryOf(c.address), c.code) << c.address;
    }
    // Codes are stored in lower case, as the flag table has them.
    std::mt19937 random(7);
    // Samples 2000 addresses instead of reading every record. Addresses without a country pass,
    // since an empty code has no upper-case letter.
    for (int i = 0; i < 2000; ++i) {
        const std::string code = lookup.CountryOf(DottedText(static_cast<std::uint32_t>(random())));
        EXPECT_TRUE(std::none_of(code.begin(), code.end(), [](char c) {
            return c >= 'A' && c <= 'Z';
        })) << code;
    }
}

// The IPv6 table: intervals of /64 blocks from ascending starts; a start that does not ascend
// is skipped, a count beyond the content keeps the whole records present.
TEST(CountryLookup, IPv6AddressesFindTheirBlocksInterval) {
    // Builds one 12-byte record: the upper 64 bits of an address with the low half first, then the
    // code padded with zeros to four bytes. There is no end address, so an interval runs until the
    // next accepted start.
    const auto record = [](std::uint64_t start, std::string_view code) {
        std::vector<std::uint8_t> bytes;
        AppendLittle32(bytes, static_cast<std::uint32_t>(start));
        AppendLittle32(bytes, static_cast<std::uint32_t>(start >> 32));
        for (std::size_t i = 0; i < 4; ++i) {
            bytes.push_back(i < code.size() ? static_cast<std::uint8_t>(code[i]) : 0);
        }
        return bytes;
    };
    std::vector<std::uint8_t> table;
    // Five whole records follow and then three stray bytes, so the sixth record is incomplete and
    // adds nothing.
    AppendLittle32(table, 6); // one more than present
    for (const auto& [start, code] : std::vector<std::pair<std::uint64_t, std::string>>{
             {0x2001'0db8'0000'0000, "de"},
             {0x2001'0db8'0000'0001, ""},
             {0x2001'0db8'0000'0000, "fr"}, // does not ascend: skipped
             {0x2a00'0000'0000'0000, "nl"},
             {0xff00'0000'0000'0000, ""}}) {
        const std::vector<std::uint8_t> bytes = record(start, code);
        table.insert(table.end(), bytes.begin(), bytes.end());
    }
    table.insert(table.end(), {1, 2, 3}); // a record cut short
    CountryLookup lookup = Loaded(TableBytes({{0x0A000000, 0x0AFFFFFF, "it"}}));
    ASSERT_TRUE(lookup.LoadIPv6CountryTableFromBytes(table));
    // "de" starts at block 2001:db8:0:0 and the empty code at the next block, so "de" covers
    // exactly one /64. "nl" reaches from 2a00:: to just below ff00::. Texts with a prefix length,
    // a zone or brackets must give no code, although the address inside them would find "de".
    const struct {
        const char* address;
        const char* code;
    } cases[] = {
        {"::1", ""}, // before the first start
        {"2001:db7:ffff:ffff:ffff:ffff:ffff:ffff", ""},
        {"2001:db8::", "de"},
        {"2001:DB8:0:0:ffff:ffff:ffff:ffff", "de"},
        {"2001:db8:0:1::", ""},
        {"2a00::1", "nl"},
        {"2a00:ffff::1", "nl"},
        {"ff02::1", ""},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", ""},
        {"::ffff:10.1.2.3", "it"}, // an IPv4-mapped address is looked up as IPv4
        {"10.1.2.3", "it"},
        {"2001:db8::/64", ""}, // not an address
        {"2001:db8::1%eth0", ""},
        {"[2001:db8::1]", ""},
        {"2001:db8:::1", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookup.CountryOf(c.address), c.code) << c.address;
    }
    // An empty input fails to load and clears the IPv6 intervals, but the two tables are
    // independent.
    EXPECT_FALSE(lookup.LoadIPv6CountryTableFromBytes({}));
    EXPECT_EQ(lookup.CountryOf("2a00::1"), "");
    EXPECT_EQ(lookup.CountryOf("10.1.2.3"), "it") << "the IPv4 table stays";
}

TEST(CountryLookup, ShippedIPv6TableGivesWellKnownAddressesTheirCountry) {
    CountryLookup lookup;
    // Only the IPv6 table is loaded here, so each answer comes from it.
    ASSERT_TRUE(lookup.LoadIPv6CountryTable(TARNWICK_RESOURCES_DIR "/IPData6.dat"));
    const struct {
        const char* address;
        const char* code;
    } cases[] = {
        {"2001:67c:2e8::1", "nl"},      // RIPE NCC, Amsterdam
        {"2a01:4f8::1", "de"},          // Hetzner, Gunzenhausen
        {"2001:4860:4860::8888", "us"}, // Google's resolver
        // Special-purpose networks belong to no country.
        {"::1", ""},
        {"fd00::1", ""},
        {"fe80::1", ""},
        {"2001:db8::1", ""},
        {"ff02::1", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookup.CountryOf(c.address), c.code) << c.address;
    }
}

} // namespace
} // namespace tarnwick
