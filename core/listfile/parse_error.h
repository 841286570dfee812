#pragma once

#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace tarnwick {

class MessageSink;

// Why and where a list file did not parse.
struct ParseError {
    std::string location; // the file, as a file:// URL
    // Both 1-based; both 0 when the parser stopped before the file's first character.
    int line = 0;
    int column = 0; // in bytes from the start of the line
    std::string reason;
};

// The error of parsing bytes (the file as read) with pugixml, its offset turned into a line and
// a column of those bytes.
ParseError LocateParseError(std::string_view bytes, const pugi::xml_parse_result& result,
                            std::string location);
// The "Parse Error" message text.
std::string ParseErrorMessage(const ParseError& error);
// Hands the "Parse Error" message to the sink, if there is one.
void ReportParseError(const ParseError& error, MessageSink* messages);
// An absolute path as a file:// URL, bytes outside the plain path characters percent-encoded.
std::string FileUrl(const std::filesystem::path& path);

} // namespace tarnwick
