// The shipped country table: the time to load it at start, the time of one lookup (done for
// every new server record) and the memory the loaded table holds.
#include "core/country/country_lookup.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kTableFile = TARNWICK_RESOURCES_DIR "/IPData.dat";

void LoadCountryTable(benchmark::State& state) {
    tarnwick::CountryLookup lookup;
    for (auto _ : state) {
        if (!lookup.LoadCountryTable(kTableFile)) {
            state.SkipWithError("cannot read IPData.dat");
            return;
        }
    }
    state.counters["records"] = lookup.RangeCount();
    state.counters["table_MB"] = static_cast<double>(lookup.MemoryBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(LoadCountryTable)->Unit(benchmark::kMillisecond);

// A million random addresses, as texts, looked up in turn; the time is per lookup.
void CountryOf(benchmark::State& state) {
    tarnwick::CountryLookup lookup;
    if (!lookup.LoadCountryTable(kTableFile)) {
        state.SkipWithError("cannot read IPData.dat");
        return;
    }
    std::mt19937 random(42);
    std::vector<std::string> addresses(1'000'000);
    for (std::string& address : addresses) {
        const auto value = static_cast<std::uint32_t>(random());
        address = std::to_string(value >> 24) + "." + std::to_string(value >> 16 & 0xFF) + "." +
                  std::to_string(value >> 8 & 0xFF) + "." + std::to_string(value & 0xFF);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup.CountryOf(addresses[next]));
        next = next + 1 == addresses.size() ? 0 : next + 1;
    }
    state.counters["records"] = lookup.RangeCount();
    state.counters["table_MB"] = static_cast<double>(lookup.MemoryBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(CountryOf)->Iterations(1'000'000);

} // namespace
