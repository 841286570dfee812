#pragma once

#include "core/document/ui_host.h"
#include "core/messages/message_sink.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {

// Hands the core's messages to the UiHost on the interface thread (the one that made this
// sink): at once when they arise there, otherwise (a master fetch's "error" reply) held until
// the interface thread delivers them after the work has ended.
class DocumentMessages : public MessageSink {
public:
    DocumentMessages(UiHost& host, std::string title, MessageKind kind);

    // Safe from any thread.
    void ShowMessage(const std::string& text) override;
    // On the interface thread: shows the held messages in the order they came.
    void DeliverHeld();

private:
    UiHost& host_;
    const std::string title_;
    const MessageKind kind_;
    const std::thread::id owner_;
    std::mutex mutex_;
    std::vector<std::string> held_;
};

} // namespace tarnwick
