#pragma once

#include "app/cli/display_text.h"
#include "core/messages/message_sink.h"

#include <iostream>

namespace tarnwick::cli {

// The core's messages, for a terminal: one "tarnwick-cli: " line each on standard error. They
// may quote outside text (a server's mod name, a list server's error reply), so control
// characters other than the line feeds and tabs of their layout are replaced.
class StderrMessages : public MessageSink {
public:
    explicit StderrMessages(std::ostream& err = std::cerr) : err_(err) {}
    void ShowMessage(const std::string& text) override {
        err_ << "tarnwick-cli: " << ToTerminalMessage(text) << '\n';
    }

private:
    std::ostream& err_;
};

} // namespace tarnwick::cli
