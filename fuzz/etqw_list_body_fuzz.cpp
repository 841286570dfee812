// Any body of the ETQW list server, as the master takes it after a fetch.
#include "core/masters/etqw_master.h"
#include "core/messages/message_sink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

class CountingSink : public tarnwick::MessageSink {
public:
    // Aborts on any text without the expected prefix, so the count covers error reports alone.
    void ShowMessage(const std::string& text) override {
        if (!text.starts_with("Error returned from ")) {
            std::abort();
        }
        ++shown;
    }
    int shown = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    CountingSink sink;
    tarnwick::ETQWMaster master(nullptr, &sink, "http://127.0.0.1/ipgetter/");
    const bool added = master.TakeListBody(body);
    const bool report = body.starts_with("error");
    // Three rules must hold together: exactly one message is shown when the body starts with
    // "error" and not otherwise, such a body leaves the list empty, and TakeListBody returns true
    // exactly when there are new servers.
    if (report != (sink.shown == 1) || (report && !master.Servers().empty()) ||
        added != !master.NewServers().empty()) {
        std::abort();
    }
    return 0;
}
