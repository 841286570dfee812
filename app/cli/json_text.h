#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tarnwick::cli {

// The JSON text the commands print (indented by 2). Besides the C0 controls that every JSON text
// escapes, DEL and the C1 controls (U+0080 to U+009F), which some terminals act on, are written
// as \u escapes too, so the output is safe to print raw. Strings must be UTF-8 (ToUtf8). An
// indent of -1 gives the compact form on one line.
std::string JsonText(const nlohmann::ordered_json& value, int indent = 2);

} // namespace tarnwick::cli
