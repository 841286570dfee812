/*
 * Shows a message directly when called on the thread that constructed the object; calls from other
 * threads queue it until DeliverHeld.
 */
#include "core/document/document_messages.h"

namespace tarnwick {

DocumentMessages::DocumentMessages(UiHost& host, std::string title, MessageKind kind)
    : host_(host), title_(std::move(title)), kind_(kind), owner_(std::this_thread::get_id()) {}

void DocumentMessages::ShowMessage(const std::string& text) {
    if (std::this_thread::get_id() == owner_) {
        host_.ShowMessage(text, title_, kind_);
        return;
    }
    const std::lock_guard lock(mutex_);
    held_.push_back(text);
}

void DocumentMessages::DeliverHeld() {
    std::vector<std::string> held;
    {
        // The lock covers just the swap, so other threads can queue messages while the host shows
        // these.
        const std::lock_guard lock(mutex_);
        held.swap(held_);
    }
    for (const std::string& text : held) {
        host_.ShowMessage(text, title_, kind_);
    }
}

} // namespace tarnwick
