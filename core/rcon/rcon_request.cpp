/*
 * Builds the datagram that asks a server to run a command, or says why it cannot be sent.
 * BuildRconRequest trims the command, has CheckTexts look at both texts, and then applies the
 * length limit and layout of the family. The first problem found is the one reported, with bytes
 * left empty, and RconRequestErrorText turns it into a sentence for the user.
 */
#include "core/rcon/rcon_request.h"

#include "core/text/ascii_text.h"

#include <algorithm>

namespace tarnwick {

namespace {

bool IsControl(char c) {
    // With a signed char, bytes from 0x80 up would be negative and count as controls, which would
    // refuse any UTF-8 text beyond ASCII.
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
}

bool HasControls(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsControl);
}

// The order decides which error the user sees: the command's problems come before the password's.
RconRequestError CheckTexts(RconFamily family, std::string_view password,
                            std::string_view command) {
    if (command.empty()) {
        return RconRequestError::EmptyCommand;
    }
    if (HasControls(command)) {
        return RconRequestError::CommandHasControls;
    }
    if (password.empty()) {
        return RconRequestError::EmptyPassword;
    }
    // This also keeps out a 0 byte, which would end the password early in the Doom 3 layout.
    if (HasControls(password)) {
        return RconRequestError::PasswordHasControls;
    }
    // The Quake 3 family reads the password as the first word after "rcon".
    if (family == RconFamily::Quake3 && password.find_first_of(" \"") != std::string_view::npos) {
        return RconRequestError::PasswordHasBlanks;
    }
    return RconRequestError::None;
}

} // namespace

RconRequest BuildRconRequest(RconFamily family, std::string_view password,
                             std::string_view command) {
    // Trimmed before the checks, so that a command of spaces alone counts as empty. Only spaces
    // go: a tab at either end stays and is reported as a control character.
    command = TrimText(command, " ");
    RconRequest request;
    request.error = CheckTexts(family, password, command);
    if (request.error != RconRequestError::None) {
        return request;
    }
    std::string bytes;
    if (family == RconFamily::Quake3) {
        std::string text = "rcon ";
        text.append(password).append(" ").append(command);
        // The limit covers the word "rcon", the password and both blanks, but not the four FF
        // bytes. An 8 byte password leaves 1023 - 5 - 8 - 1 = 1009 bytes for the command.
        if (text.size() > kMaxRconText) {
            request.error = RconRequestError::TooLong;
            return request;
        }
        bytes = "\xFF\xFF\xFF\xFF" + text;
    } else {
        // Here the password and the command are separate fields, so each is measured by itself.
        if (password.size() > kMaxRconText || command.size() > kMaxRconText) {
            request.error = RconRequestError::TooLong;
            return request;
        }
        bytes.assign("\xFF\xFFrcon", 6);
        // Each field is closed by its own 0: password "abc" and command "status" make 6 + 1 + 4 +
        // 7 = 18 bytes.
        bytes.push_back('\0');
        bytes.append(password).push_back('\0');
        bytes.append(command).push_back('\0');
    }
    request.bytes = std::move(bytes);
    return request;
}

std::string_view RconRequestErrorText(RconRequestError error) {
    switch (error) {
    case RconRequestError::None:
        return "";
    case RconRequestError::EmptyCommand:
        return "Type a command to send.";
    case RconRequestError::CommandHasControls:
        return "A command cannot hold line breaks or other control characters.";
    case RconRequestError::EmptyPassword:
        return "The rcon password is empty.";
    case RconRequestError::PasswordHasControls:
        return "The rcon password holds control characters, which the server cannot read.";
    case RconRequestError::PasswordHasBlanks:
        return "The servers of this game cannot read an rcon password with blanks or quotes.";
    case RconRequestError::TooLong:
        // Stops the build when the limit changes, until the number in the sentence below is
        // changed too.
        static_assert(kMaxRconText == 1023, "the text names the limit");
        return "The command is too long: the server reads at most 1023 bytes of it.";
    }
    return "";
}

} // namespace tarnwick
