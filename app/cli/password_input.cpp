/*
 * Reads one password line, with the terminal's echo switched off just while the line is typed if
 * the input is interactive.
 */
#include "app/cli/password_input.h"

#include <istream>
#include <ostream>
#include <termios.h>
#include <unistd.h>

namespace tarnwick::cli {

namespace {

// Keeps what is typed from showing while it lives (standard input being a terminal).
class HiddenInput {
public:
    // Works on file descriptor 0, not on the stream given to ReadPasswordLine, so interactive
    // should be set only when that stream is standard input. If the terminal settings cannot be
    // read or changed, hidden_ stays false and the destructor touches nothing.
    HiddenInput() {
        if (::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH also discards terminal input that has arrived but was not read yet, so
            // keys pressed before the prompt do not end up in the password.
            hidden_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~HiddenInput() {
        if (hidden_) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        }
    }
    // A copy would restore the saved settings when it is destroyed, which could bring the echo
    // back while the line is still being typed.
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    termios saved_{};
    bool hidden_ = false;
};

} // namespace

std::string ReadPasswordLine(std::istream& in, std::ostream& err, bool interactive,
                             std::string_view prompt) {
    std::string password;
    if (interactive) {
        err << prompt << std::flush;
        const HiddenInput hidden;
        std::getline(in, password);
        // With echo off the Enter key does not show, so the cursor still stands behind the prompt.
        err << '\n';
    } else {
        std::getline(in, password);
    }
    // Input with CRLF line ends leaves the carriage return behind: "secret\r" becomes "secret".
    // Just one is removed, and input that ends at once gives an empty password.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

} // namespace tarnwick::cli
