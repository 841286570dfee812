// Any datagram merged into a Doom 3 family master list, bare and behind a list reply header.
#include "core/masters/doom3_master.h"
#include "core/masters/quake4_master.h"
#include "fuzz/check_master_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using tarnwick::fuzz::CheckMasterList;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string framed = std::string("\xFF\xFFservers\0", 10) + raw;

    tarnwick::Doom3Master doom3("127.0.0.1", 27650, nullptr);
    const bool rawIsList = doom3.MergeReply(raw);
    if (!rawIsList && !doom3.Servers().empty()) {
        std::abort(); // a foreign datagram changes nothing
    }
    if (!doom3.MergeReply(framed)) {
        std::abort();
    }
    CheckMasterList(doom3);
    // Every whole entry is an address; a list of n entries yields at most n records.
    if (doom3.Servers().size() > raw.size() / 6 * 2) {
        std::abort();
    }

    tarnwick::Quake4Master quake4("127.0.0.1", 27650, nullptr);
    (void)quake4.MergeReply(framed);
    CheckMasterList(quake4);
    return 0;
}
