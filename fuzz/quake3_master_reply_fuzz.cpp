// Any datagram merged into a Quake 3 family master list, bare and behind a list reply header.
#include "masters/et_master.h"
#include "masters/quake3_master.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Every new record is listed and found under its address.
void CheckList(const tarnwick::MasterServer& master) {
    for (const tarnwick::GameServer* server : master.NewServers()) {
        if (master.FindServer(server->GetHost(), server->GetPort()) != server) {
            std::abort();
        }
    }
    if (master.NewServers().size() != master.Servers().size()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string framed = "\xFF\xFF\xFF\xFFgetserversResponse\\" + raw;

    tarnwick::Quake3Master quake3("127.0.0.1", 27950, nullptr);
    (void)quake3.MergeReply(raw);
    (void)quake3.MergeReply(framed);
    CheckList(quake3);
    // The same again adds nothing.
    const std::size_t listed = quake3.Servers().size();
    (void)quake3.MergeReply(framed);
    if (quake3.Servers().size() != listed) {
        std::abort();
    }

    tarnwick::ETMaster et("127.0.0.1", 27950, nullptr);
    (void)et.MergeReply(framed);
    CheckList(et);
    return 0;
}
