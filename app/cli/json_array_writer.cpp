#include "app/cli/json_array_writer.h"

#include "app/cli/json_text.h"

#include <ostream>

namespace tarnwick::cli {

void JsonArrayWriter::Add(const nlohmann::ordered_json& element) {
    out_ << (empty_ ? "[\n  " : ",\n  ");
    empty_ = false;
    // Strings are escaped, so every line break in the text is layout: indent one step more.
    const std::string text = JsonText(element);
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        out_.write(text.data() + from, static_cast<std::streamsize>(at + 1 - from));
        out_ << "  ";
        from = at + 1;
    }
    out_.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
}

void JsonArrayWriter::Finish() {
    out_ << (empty_ ? "[]\n" : "\n]\n");
}

} // namespace tarnwick::cli
