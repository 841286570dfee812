// Any datagram read as an extended master list reply ("getserversExtResponse"), bare and behind
// its header, and merged into a Quake 3 master list.
#include "core/masters/extended_list_reply.h"
#include "core/masters/quake3_master.h"
#include "core/transport/address_text.h"
#include "fuzz/check_master_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using tarnwick::fuzz::CheckMasterList;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string framed = "\xFF\xFF\xFF\xFFgetserversExtResponse" + raw;

    const tarnwick::ExtendedListReply bare = tarnwick::ReadExtendedListReply(raw);
    const tarnwick::ExtendedListReply reply = tarnwick::ReadExtendedListReply(framed);
    if (!tarnwick::IsExtendedListReply(raw) && !bare.addresses.empty()) {
        std::abort();
    }
    // Every entry takes at least 7 bytes, and every host is an address in its usual text form.
    if (reply.addresses.size() * 7 > raw.size()) {
        std::abort();
    }
    for (const tarnwick::ListedAddress& address : reply.addresses) {
        const bool ipv6 = address.host.find(':') != std::string::npos;
        if (address.host.empty() ||
            (ipv6 && tarnwick::CanonicalHost(address.host) != address.host)) {
            std::abort();
        }
    }

    tarnwick::Quake3Master master("127.0.0.1", 27950, nullptr);
    (void)master.MergeReply(framed);
    CheckMasterList(master);
    // The same again adds nothing.
    const std::size_t listed = master.Servers().size();
    (void)master.MergeReply(framed);
    if (master.Servers().size() != listed) {
        std::abort();
    }
    return 0;
}
