#pragma once

#include "display_text.h"
#include "messages/message_sink.h"

#include <iostream>

namespace tarnwick::cli {

// The core's messages, for a terminal: one "tarnwick-cli: " line each on standard error.
class StderrMessages : public MessageSink {
public:
    explicit StderrMessages(std::ostream& err = std::cerr) : err_(err) {}
    void ShowMessage(const std::string& text) override {
        err_ << "tarnwick-cli: " << ToUtf8(text) << '\n';
    }

private:
    std::ostream& err_;
};

} // namespace tarnwick::cli
