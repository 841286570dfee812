#include "core/listfile/list_elements.h"

#include <string>
#include <string_view>

namespace tarnwick {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

// A scan over the bytes; every step either moves on or says the shape is not the plain one.
class Scanner {
public:
    explicit Scanner(std::string_view bytes) : bytes_(bytes) {}

    std::size_t At() const { return at_; }
    bool AtEnd() const { return at_ >= bytes_.size(); }
    bool Sees(std::string_view text) const { return bytes_.substr(at_).starts_with(text); }

    void SkipBlanks() {
        while (!AtEnd() && IsBlank(bytes_[at_])) {
            ++at_;
        }
    }
    // Past the next end, which must come.
    bool SkipPast(std::string_view end) {
        const std::size_t found = bytes_.find(end, at_);
        if (found == std::string_view::npos) {
            return false;
        }
        at_ = found + end.size();
        return true;
    }
    // Comments and processing instructions between elements, and blanks.
    bool SkipMisc(bool instructions) {
        for (;;) {
            SkipBlanks();
            if (Sees("<!--")) {
                if (!SkipPast("-->")) {
                    return false;
                }
            } else if (instructions && Sees("<?")) {
                if (!SkipPast("?>")) {
                    return false;
                }
            } else {
                return true;
            }
        }
    }
    // A start or empty-element tag from its "<": past its ">", with its name; quoted values
    // may hold ">".
    bool SkipStartTag(std::string_view& name, bool& empty) {
        const std::size_t start = ++at_;
        while (!AtEnd() && !IsBlank(bytes_[at_]) && bytes_[at_] != '>' && bytes_[at_] != '/') {
            ++at_;
        }
        name = bytes_.substr(start, at_ - start);
        while (!AtEnd() && bytes_[at_] != '>') {
            const char c = bytes_[at_++];
            if (c == '"' || c == '\'') {
                if (!SkipPast(std::string_view(&c, 1))) {
                    return false;
                }
            }
        }
        if (AtEnd()) {
            return false;
        }
        empty = bytes_[at_ - 1] == '/';
        ++at_;
        return true;
    }
    // The end tag of the named element, with nothing but blanks after the name.
    bool SkipEndTag(std::string_view name) {
        if (!Sees("</") || bytes_.substr(at_ + 2, name.size()) != name) {
            return false;
        }
        at_ += 2 + name.size();
        SkipBlanks();
        if (!Sees(">")) {
            return false;
        }
        ++at_;
        return true;
    }
    // One element from its "<" to the end of its end tag.
    bool SkipElement() {
        int depth = 0;
        do {
            if (!Sees("<") && !SkipTo('<')) {
                return false;
            }
            if (Sees("<!--")) {
                if (!SkipPast("-->")) {
                    return false;
                }
            } else if (Sees("<![CDATA[")) {
                if (!SkipPast("]]>")) {
                    return false;
                }
            } else if (Sees("<?")) {
                if (!SkipPast("?>")) {
                    return false;
                }
            } else if (Sees("<!")) {
                return false;
            } else if (Sees("</")) {
                if (!SkipPast(">")) {
                    return false;
                }
                --depth;
            } else {
                std::string_view name;
                bool empty = false;
                if (!SkipStartTag(name, empty)) {
                    return false;
                }
                depth += empty ? 0 : 1;
            }
        } while (depth > 0);
        return depth == 0;
    }

private:
    bool SkipTo(char c) {
        const std::size_t found = bytes_.find(c, at_);
        if (found == std::string_view::npos) {
            return false;
        }
        at_ = found;
        return true;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The encoding the parser finds for the whole file, from its prolog and the document element's
// start tag (closed at once); nothing when those do not parse.
std::optional<pugi::xml_encoding> EncodingOf(std::string_view head, std::string_view name,
                                             bool empty) {
    std::string text(head);
    if (!empty) {
        text += "</";
        text += name;
        text += '>';
    }
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    if (!result) {
        return std::nullopt;
    }
    return result.encoding;
}

} // namespace

std::optional<ListElements> CutListElements(std::string_view bytes) {
    // Byte order marks and other encodings than 8-bit ones are left to the whole parse, and so
    // are zero bytes, where the parser stops reading whatever it is in the middle of.
    if (bytes.empty() || (bytes[0] != '<' && !IsBlank(bytes[0])) ||
        bytes.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    Scanner scan(bytes);
    if (!scan.SkipMisc(true) || !scan.Sees("<") || scan.AtEnd() || scan.At() + 1 >= bytes.size() ||
        !IsNameStart(bytes[scan.At() + 1])) {
        return std::nullopt;
    }
    std::string_view rootName;
    bool rootEmpty = false;
    if (!scan.SkipStartTag(rootName, rootEmpty)) {
        return std::nullopt;
    }
    const std::optional<pugi::xml_encoding> encoding =
        EncodingOf(bytes.substr(0, scan.At()), rootName, rootEmpty);
    if (!encoding || (*encoding != pugi::encoding_utf8 && *encoding != pugi::encoding_latin1)) {
        return std::nullopt;
    }
    ListElements list;
    list.encoding = *encoding;
    if (!rootEmpty) {
        for (;;) {
            if (!scan.SkipMisc(false)) {
                return std::nullopt;
            }
            if (scan.Sees("</")) {
                if (!scan.SkipEndTag(rootName)) {
                    return std::nullopt;
                }
                break;
            }
            if (!scan.Sees("<") || scan.At() + 1 >= bytes.size() ||
                !IsNameStart(bytes[scan.At() + 1])) {
                return std::nullopt; // text, a section or an instruction among the elements
            }
            const std::size_t start = scan.At();
            if (!scan.SkipElement()) {
                return std::nullopt;
            }
            list.elements.push_back(bytes.substr(start, scan.At() - start));
        }
    }
    if (!scan.SkipMisc(false) || !scan.AtEnd()) {
        return std::nullopt;
    }
    return list;
}

} // namespace tarnwick
