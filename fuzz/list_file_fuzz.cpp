// Any bytes as a list file. A file that does not parse makes no record and one message; one
// that parses can be saved and loaded again, and a saved file reads back to the same text.
#include "core/listfile/list_file.h"
#include "core/masters/quake3_master.h"
#include "core/messages/message_sink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

class CountedMessages : public tarnwick::MessageSink {
public:
    void ShowMessage(const std::string& text) override {
        if (text.empty()) {
            std::abort();
        }
        ++count;
    }
    int count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tarnwick::Quake3Master master("127.0.0.1", 27950, nullptr);
    CountedMessages messages;
    if (!tarnwick::ReadListText(master, bytes, "file:///fuzz.xml", nullptr, &messages)) {
        if (messages.count != 1 || !master.Servers().empty()) {
            std::abort();
        }
        return 0;
    }
    if (messages.count != 0 || !master.NewServers().empty()) {
        std::abort();
    }

    // Whatever was read can be saved and loaded again without losing a server. The first save
    // may merge pairs whose keys differed only in control bytes, which the writer drops; from
    // then on the text is stable.
    const std::string first = tarnwick::ListFileText(master);
    tarnwick::Quake3Master second("127.0.0.1", 27950, nullptr);
    if (!tarnwick::ReadListText(second, first, "file:///second.xml", nullptr, &messages) ||
        second.Servers().size() != master.Servers().size()) {
        std::abort();
    }
    const std::string written = tarnwick::ListFileText(second);
    tarnwick::Quake3Master third("127.0.0.1", 27950, nullptr);
    if (!tarnwick::ReadListText(third, written, "file:///third.xml", nullptr, &messages) ||
        tarnwick::ListFileText(third) != written) {
        std::abort();
    }
    return 0;
}
