// Any datagram through the Quake 3 and Enemy Territory status parsers.
#include "core/servers/et_server.h"
#include "core/servers/quake3_server.h"
#include "fuzz/parse_reply.h"

#include <cstddef>
#include <cstdint>
#include <string>

using tarnwick::fuzz::ParseReply;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    tarnwick::Quake3Server quake3("127.0.0.1", 27960);
    ParseReply(quake3, datagram);
    // Most inputs lack the header; parse them behind one as well, so the walk sees them.
    ParseReply(quake3, std::string("\xFF\xFF\xFF\xFFstatusResponse\n") + datagram);
    tarnwick::ETServer et("127.0.0.1", 27960);
    ParseReply(et, std::string("\xFF\xFF\xFF\xFFstatusResponse\n") + datagram);
    return 0;
}
