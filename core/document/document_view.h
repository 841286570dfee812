#pragma once

#include "core/document/view_hint.h"

namespace tarnwick {

// Something that shows the document and follows its changes: the filter tree, the server list,
// the information panes. Views register with the document and are told of every change, except
// the one that made it (the sender).
class DocumentView {
public:
    virtual ~DocumentView() = default;
    // sender is the view that caused the change, or null when the document or a command did.
    virtual void OnUpdate(DocumentView* sender, ViewHint hint) = 0;
};

} // namespace tarnwick
