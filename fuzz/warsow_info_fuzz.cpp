// Any datagram through the Warsow info parser, TV layout included.
#include "core/servers/warsow_server.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    // The bare bytes exercise IsResponse; the two prefixed forms supply a valid header, so the
    // same bytes are read as the info string or, behind a finished info string with tv set to 1,
    // as the lines after it.
    for (const std::string& candidate :
         {datagram, std::string("\xFF\xFF\xFF\xFFinfoResponse\n") + datagram,
          std::string("\xFF\xFF\xFF\xFFinfoResponse\n\\tv\\1\n") + datagram}) {
        tarnwick::WarsowServer server("127.0.0.1", 44400);
        server.BeginQuery();
        if (server.IsResponse(candidate)) {
            server.ParseResponse(candidate);
        }
        (void)server.GetMod();
        (void)server.IsTV();
    }
    return 0;
}
