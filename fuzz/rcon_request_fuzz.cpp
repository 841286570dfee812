// Any password and command (the first byte picks the family, a NUL splits the rest) through the
// request builder: a request it makes carries exactly the password and the command, so the
// server reads no more and no less.
#include "core/rcon/rcon_request.h"
#include "core/text/ascii_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick;
    if (size == 0) {
        return 0;
    }
    const RconFamily family = data[0] % 2 == 0 ? RconFamily::Quake3 : RconFamily::Doom3;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = rest.find('\0');
    const std::string_view password = rest.substr(0, split);
    const std::string_view command =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

    const RconRequest request = BuildRconRequest(family, password, command);
    if (request.error != RconRequestError::None) {
        Check(request.bytes.empty());
        return 0;
    }
    const std::string_view bytes = request.bytes;
    if (family == RconFamily::Quake3) {
        Check(bytes == "\xFF\xFF\xFF\xFFrcon " + std::string(password) + " " +
                           std::string(TrimText(command, " ")));
        Check(bytes.size() - 4 <= kMaxRconText);
        // The password is one word: the first blank after "rcon " ends exactly it.
        Check(bytes.substr(9).find(' ') == password.size());
    } else {
        const std::string expected = std::string("\xFF\xFFrcon\0", 7) + std::string(password) +
                                     '\0' + std::string(TrimText(command, " ")) + '\0';
        Check(bytes == expected);
        // Exactly three strings: no NUL inside the password or the command.
        std::size_t nuls = 0;
        for (const char c : bytes) {
            nuls += c == '\0' ? 1 : 0;
        }
        Check(nuls == 3);
    }
    return 0;
}
