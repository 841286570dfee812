// Any datagram merged into a Quake 3 family master list, bare and behind a list reply header.
#include "core/masters/et_master.h"
#include "core/masters/quake3_master.h"
#include "fuzz/check_master_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using tarnwick::fuzz::CheckMasterList;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string framed = "\xFF\xFF\xFF\xFFgetserversResponse\\" + raw;

    tarnwick::Quake3Master quake3("127.0.0.1", 27950, nullptr);
    (void)quake3.MergeReply(raw);
    (void)quake3.MergeReply(framed);
    CheckMasterList(quake3);
    // The same again adds nothing.
    const std::size_t listed = quake3.Servers().size();
    (void)quake3.MergeReply(framed);
    if (quake3.Servers().size() != listed) {
        std::abort();
    }

    tarnwick::ETMaster et("127.0.0.1", 27950, nullptr);
    (void)et.MergeReply(framed);
    CheckMasterList(et);
    return 0;
}
