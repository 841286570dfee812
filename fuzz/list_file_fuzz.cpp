// Any bytes as a list file. A file that does not parse makes no record and one message; one
// that parses gives the records of reading it whole, can be saved and loaded again, and a saved
// file reads back to the same text.
#include "core/listfile/list_file.h"
#include "core/masters/quake3_master.h"
#include "core/messages/message_sink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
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

// Large enough for hostile shapes that cost more than their size (servers nested in servers:
// the seed nested_servers.xml), small enough that every run stays quick.
constexpr std::size_t kMaxInput = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tarnwick::Quake3Master master("127.0.0.1", 27950, nullptr);
    CountedMessages messages;
    if (!tarnwick::ReadListText(master, bytes, "file:///fuzz.xml", nullptr, &messages)) {
        if (messages.count != 1 || !master.Servers().empty() ||
            pugi::xml_document().load_buffer(bytes.data(), bytes.size())) {
            std::abort();
        }
        return 0;
    }
    if (messages.count != 0 || !master.NewServers().empty()) {
        std::abort();
    }
    // Read element by element or whole, a file gives the same records.
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size())) {
        std::abort();
    }
    tarnwick::Quake3Master whole("127.0.0.1", 27950, nullptr);
    tarnwick::ReadServers(whole, document.document_element(), {});
    whole.MergeDuplicateRecords();
    if (tarnwick::ListFileText(whole) != tarnwick::ListFileText(master)) {
        std::abort();
    }

    // Whatever was read can be saved and loaded again without losing a server. The first save
    // may merge pairs whose keys differed only in control bytes, which the writer drops, and so
    // records whose hosts differed only in them; from then on the text is stable.
    std::set<std::string> written;
    for (const auto& server : master.Servers()) {
        std::string key = server->GetAddressKey();
        std::erase_if(key, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        written.insert(key);
    }
    const std::string first = tarnwick::ListFileText(master);
    tarnwick::Quake3Master second("127.0.0.1", 27950, nullptr);
    if (!tarnwick::ReadListText(second, first, "file:///second.xml", nullptr, &messages) ||
        second.Servers().size() != written.size()) {
        std::abort();
    }
    const std::string stable = tarnwick::ListFileText(second);
    tarnwick::Quake3Master third("127.0.0.1", 27950, nullptr);
    if (!tarnwick::ReadListText(third, stable, "file:///third.xml", nullptr, &messages) ||
        tarnwick::ListFileText(third) != stable) {
        std::abort();
    }
    return 0;
}
