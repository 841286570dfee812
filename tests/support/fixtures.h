/*
 * Loads a whole file in binary mode, so its bytes arrive unchanged, and throws std::runtime_error
 * naming the capture when it cannot be opened.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tarnwick::test {

// A captured datagram from tests/fixtures/captures/.
inline std::string ReadCapture(const std::string& name) {
    std::ifstream file(std::string(TARNWICK_FIXTURES_DIR) + "/captures/" + name, std::ios::binary);
    if (!file) {
        throw std::runtime_error("missing capture " + name);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace tarnwick::test
