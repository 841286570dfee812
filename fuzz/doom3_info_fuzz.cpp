// Any datagram through the Doom 3, Quake 4 and ETQW info decoders.
#include "core/servers/doom3_server.h"
#include "core/servers/etqw_server.h"
#include "core/servers/quake4_server.h"
#include "fuzz/parse_reply.h"

#include <cstddef>
#include <cstdint>
#include <string>

using tarnwick::fuzz::ParseReply;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    // Most inputs lack the header; try them behind one too, so the decoders see them.
    const std::string framed = std::string("\xFF\xFFinfoResponse", 14) + raw;
    for (const std::string* datagram : {&raw, &framed}) {
        tarnwick::Doom3Server doom3("127.0.0.1", 27666);
        ParseReply(doom3, *datagram);
        tarnwick::Quake4Server quake4("127.0.0.1", 28004);
        ParseReply(quake4, *datagram);
        tarnwick::ETQWServer etqw("127.0.0.1", 27733);
        ParseReply(etqw, *datagram);
    }
    return 0;
}
