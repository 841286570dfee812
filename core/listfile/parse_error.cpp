/*
 * Turns a failed pugixml parse into a place and a message a user can act on. LocateParseError maps
 * the parser's offset back to the file's own bytes and counts line and column from there, and
 * ParseErrorMessage words the result. FileUrl makes the location text from a path.
 */
#include "core/listfile/parse_error.h"

#include "core/messages/message_sink.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace tarnwick {

namespace {

// pugixml reports offsets into the text it parsed. A Latin-1 file is widened to UTF-8 first,
// each byte from 128 up taking two; a UTF-8 file is parsed as it is. (A UTF-16 or UTF-32 file,
// which the writer never makes, is taken as if its offsets were bytes.)
std::size_t ByteOffset(std::string_view bytes, const pugi::xml_parse_result& result) {
    // A negative offset is taken as 0.
    const auto parsed = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
    if (result.encoding != pugi::encoding_latin1) {
        return std::min(parsed, bytes.size());
    }
    std::size_t widened = 0;
    std::size_t at = 0;
    // For the bytes 61 E9 62 and a parsed offset of 3, the widths 1 and 2 add up to 3, so the
    // result is 2, the index of 62.
    for (; at < bytes.size() && widened < parsed; ++at) {
        widened += static_cast<std::uint8_t>(bytes[at]) >= 0x80 ? 2 : 1;
    }
    return at;
}

bool IsPlainUrlByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) !=
               std::string_view::npos;
}

} // namespace

ParseError LocateParseError(std::string_view bytes, const pugi::xml_parse_result& result,
                            std::string location) {
    ParseError error;
    error.location = std::move(location);
    error.reason = result.description();
    const std::size_t offset = ByteOffset(bytes, result);
    // Offset 0 gets no line or column, which is how ParseErrorMessage knows the failure was at the
    // start.
    if (offset == 0) {
        return error;
    }
    const std::string_view before = bytes.substr(0, offset);
    const std::size_t lineStart = before.rfind('\n');
    error.line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    // Columns count bytes from 1: with offset 7 and the last line feed at 4, the column is 1 + 7 -
    // 4 - 1 = 3.
    error.column =
        1 + static_cast<int>(lineStart == std::string_view::npos ? offset : offset - lineStart - 1);
    return error;
}

std::string ParseErrorMessage(const ParseError& error) {
    if (error.line == 0 && error.column == 0) {
        return "Failed at the start of the file.\nDoes the file exist?\n\nFile: " + error.location +
               "\n\n" + error.reason;
    }
    return "File: " + error.location + "\n\nLine: " + std::to_string(error.line) +
           "\nPos:  " + std::to_string(error.column) + "\n\n" + error.reason;
}

void ReportParseError(const ParseError& error, MessageSink* messages) {
    if (messages != nullptr) {
        messages->ShowMessage(ParseErrorMessage(error));
    }
}

std::string FileUrl(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    // The error_code overload returns an empty path on failure, and the path is then used as
    // given.
    if (absolute.empty()) {
        absolute = path;
    }
    std::string url = "file://";
    const std::string text = absolute.lexically_normal().native();
    for (const char c : text) {
        // Without the unsigned cast a byte such as E9 could be sign-extended and print as more
        // than two digits.
        const auto byte = static_cast<unsigned char>(c);
        if (IsPlainUrlByte(byte)) {
            url += c;
        } else {
            // Room for the percent sign, two hex digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            url += escaped;
        }
    }
    return url;
}

} // namespace tarnwick
