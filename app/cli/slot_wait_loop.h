#pragma once

#include <iosfwd>

namespace tarnwick {
class GameDefinition;
class GameServer;
} // namespace tarnwick

namespace tarnwick::cli {

enum class SlotWaitEnd {
    SlotOpen,    // the server's last answer (now in its record) shows a free slot
    Silent,      // it stopped answering for 30 s
    Interrupted, // Ctrl-C
};

// Queries the server in the rhythm of a slot wait (SlotWait) until a slot opens, it falls
// silent or Ctrl-C comes (an InterruptCatcher must live). The status line ("Waiting for a slot on
// NAME - 1:23") goes to err: rewritten in place each second on a terminal, else written once.
SlotWaitEnd WaitForSlot(GameServer& server, const GameDefinition& game, std::ostream& err,
                        bool terminal);

} // namespace tarnwick::cli
