#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>

namespace tarnwick::cli {

// Writes a JSON array one element at a time, laid out exactly as dump(2) lays out the whole
// array, so that a long list never sits in memory as one JSON value.
class JsonArrayWriter {
public:
    explicit JsonArrayWriter(std::ostream& out) : out_(out) {}

    void Add(const nlohmann::ordered_json& element);
    // Closes the array and ends the line.
    void Finish();

private:
    std::ostream& out_;
    bool empty_ = true;
};

} // namespace tarnwick::cli
