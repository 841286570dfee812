// A master answer of 10,000 unseen addresses merged into an empty list: the records made and
// stamped with their country from the shipped table. Target: under 100 ms.
#include "core/country/country_lookup.h"
#include "core/masters/doom3_master.h"
#include "core/masters/etqw_master.h"
#include "core/masters/quake3_master.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kAddresses = 10000;

struct Address {
    std::uint32_t ip;
    std::uint16_t port;
};

// Distinct public-looking addresses spread over the address space, so every lookup searches.
std::vector<Address> Addresses() {
    // The fixed seed makes each call return the same list, so all three benchmarks merge the same
    // servers.
    std::mt19937 random(11);
    std::vector<Address> addresses;
    for (int i = 0; i < kAddresses; ++i) {
        // The first draw gives a first octet of 1 to 223, which leaves out 0 and the multicast
        // range from 224 up; the second fills the lower 24 bits.
        const std::uint32_t ip = (random() % 223 + 1) << 24 | (random() & 0xFFFFFF);
        addresses.push_back({ip, static_cast<std::uint16_t>(27960 + i % 40)});
    }
    return addresses;
}

const tarnwick::CountryLookup& Countries() {
    // Loaded once, at the first call, and kept until the program ends, so masters can hold a
    // pointer to it. That first call comes from a make function, which Run calls with the clock
    // stopped, so loading is not measured.
    static const tarnwick::CountryLookup lookup = [] {
        tarnwick::CountryLookup loaded;
        if (!loaded.LoadCountryTable(TARNWICK_RESOURCES_DIR "/IPData.dat")) {
            throw std::runtime_error("cannot load IPData.dat");
        }
        return loaded;
    }();
    return lookup;
}

// dpmaster style: 196 entries a datagram, only the last ending in EOT.
std::vector<std::string> Quake3Answer() {
    std::vector<std::string> datagrams;
    std::string datagram;
    for (const Address& a : Addresses()) {
        // An entry is 7 bytes: a backslash, 4 of address and 2 of port. The 22-byte header and 196
        // entries make exactly 1,394, so 10,000 addresses fill 51 datagrams and leave 4 entries
        // for the last.
        if (datagram.size() + 7 > 1394) {
            datagrams.push_back(datagram);
            datagram.clear();
        }
        if (datagram.empty()) {
            datagram = "\xFF\xFF\xFF\xFFgetserversResponse";
        }
        datagram += '\\';
        for (const int shift : {24, 16, 8, 0}) {
            datagram += static_cast<char>(a.ip >> shift);
        }
        // The port goes high byte first here, the reverse of Doom3Answer.
        datagram += static_cast<char>(a.port >> 8);
        datagram += static_cast<char>(a.port);
    }
    // The length of 7 must be given, because the text would otherwise end at its first zero byte.
    datagrams.push_back(datagram + std::string("\\EOT\0\0\0", 7));
    return datagrams;
}

std::vector<std::string> Doom3Answer() {
    std::vector<std::string> datagrams;
    std::string datagram;
    for (const Address& a : Addresses()) {
        // Entries are 6 bytes with no separator. After the 10-byte header 231 of them fit, making
        // 1,396 bytes, so the list takes 44 datagrams.
        if (datagram.size() + 6 > 1400) {
            datagrams.push_back(datagram);
            datagram.clear();
        }
        if (datagram.empty()) {
            datagram = std::string("\xFF\xFFservers\0", 10);
        }
        for (const int shift : {24, 16, 8, 0}) {
            datagram += static_cast<char>(a.ip >> shift);
        }
        datagram += static_cast<char>(a.port);
        datagram += static_cast<char>(a.port >> 8);
    }
    datagrams.push_back(datagram);
    return datagrams;
}

std::string EtqwList() {
    std::string list;
    for (const Address& a : Addresses()) {
        list += std::to_string(a.ip >> 24) + '.' + std::to_string(a.ip >> 16 & 0xFF) + '.' +
                std::to_string(a.ip >> 8 & 0xFF) + '.' + std::to_string(a.ip & 0xFF) + ':' +
                std::to_string(a.port) + "\r\n";
    }
    return list;
}

// Times the merge only: making the empty master and dropping the full one are left out.
template <typename Master, typename Merge>
void Run(benchmark::State& state, Merge merge, Master* (*make)()) {
    std::size_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round needs a new master, because a used one would already hold the addresses.
        std::unique_ptr<Master> master(make());
        state.ResumeTiming();
        merge(*master);
        state.PauseTiming();
        added = master->Servers().size();
        // Dropped by hand while the clock is stopped; left to the end of the loop body, the
        // freeing would be timed.
        master.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(added);
}

void MergeQuake3Answer(benchmark::State& state) {
    // Built once before the loop, so the cost of making the datagrams stays out of the result.
    const std::vector<std::string> answer = Quake3Answer();
    Run<tarnwick::Quake3Master>(
        state,
        [&](tarnwick::Quake3Master& master) {
            for (const std::string& datagram : answer) {
                master.MergeReply(datagram);
            }
        },
        [] { return new tarnwick::Quake3Master("127.0.0.1", 27950, &Countries()); });
    state.counters["datagrams"] = static_cast<double>(answer.size());
}
BENCHMARK(MergeQuake3Answer)->Unit(benchmark::kMillisecond);

void MergeDoom3Answer(benchmark::State& state) {
    const std::vector<std::string> answer = Doom3Answer();
    Run<tarnwick::Doom3Master>(
        state,
        [&](tarnwick::Doom3Master& master) {
            for (const std::string& datagram : answer) {
                master.MergeReply(datagram);
            }
        },
        [] { return new tarnwick::Doom3Master("127.0.0.1", 27650, &Countries()); });
}
BENCHMARK(MergeDoom3Answer)->Unit(benchmark::kMillisecond);

void TakeEtqwList(benchmark::State& state) {
    const std::string list = EtqwList();
    // The whole list goes in as one body, where the other two benchmarks merge datagram by
    // datagram.
    Run<tarnwick::ETQWMaster>(
        state, [&](tarnwick::ETQWMaster& master) { master.TakeListBody(list); },
        [] { return new tarnwick::ETQWMaster(&Countries(), nullptr); });
}
BENCHMARK(TakeEtqwList)->Unit(benchmark::kMillisecond);

} // namespace
