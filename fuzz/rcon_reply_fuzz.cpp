// Any datagram through both remote consoles' print test, payload, judgement and lines of
// colour; a payload always lies inside its datagram.
#include "core/rcon/rcon_reply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick;
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    for (const RconFamily family : {RconFamily::Quake3, RconFamily::Doom3}) {
        if (const std::optional<RconPrint> print = ParseRconPrint(family, datagram)) {
            const char* begin = print->text.data();
            if (begin < datagram.data() ||
                begin + print->text.size() > datagram.data() + datagram.size()) {
                std::abort();
            }
            JudgeRconReply(family, print->text, print->refusal);
        }
        JudgeRconReply(family, datagram, false);
        // The coloured lines say what the plain text says.
        std::string joined;
        bool first = true;
        for (const std::vector<ColouredText>& line : RconReplyLines(datagram, family)) {
            joined += first ? "" : "\n";
            first = false;
            for (const ColouredText& run : line) {
                joined += run.text;
            }
        }
        if (joined != PlainRconReply(datagram, family)) {
            std::abort();
        }
    }
    return 0;
}
