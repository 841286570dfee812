#pragma once

#include <string>

namespace tarnwick {

// Where the core sends what the user must read (the fixed English texts of its messages). The
// core never shows anything itself: the window shows a message box on its own thread, the
// terminal front end writes to standard error.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(const std::string& text) = 0;
};

} // namespace tarnwick
