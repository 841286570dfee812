/*
 * Keeps asking one server until it has a free slot, goes silent or Ctrl-C is pressed, and shows a
 * status line meanwhile. SlotWait holds the timing and the verdict: the loop sleeps until it says
 * a query is due, reports the sending and the result to it, and acts on the state it returns. The
 * server's record is updated by the query itself, so the caller finds the last answer there.
 */
#include "app/cli/slot_wait_loop.h"

#include "app/cli/display_text.h"
#include "app/cli/interrupt.h"
#include "core/servers/game_server.h"
#include "core/watch/slot_wait.h"

#include <algorithm>
#include <ostream>
#include <thread>

namespace tarnwick::cli {

namespace {

using Clock = SlotWait::Clock;

// How often the status line's clock moves and Ctrl-C is looked for.
constexpr std::chrono::milliseconds kTick{100};

std::string StatusLine(const GameServer& server, Clock::duration elapsed) {
    return SlotWaitStatus(ToTerminalText(WaitedServerName(server)), elapsed);
}

} // namespace

SlotWaitEnd WaitForSlot(GameServer& server, const GameDefinition& game, std::ostream& err,
                        bool terminal) {
    SlotWait wait(Clock::now());
    bool shown = false;
    std::string last;
    const auto show = [&](bool always) {
        if (terminal) {
            // Rewritten when its clock or the name moves.
            std::string line = StatusLine(server, wait.Elapsed(Clock::now()));
            // The loop comes here about ten times a second, so an unchanged text is not written
            // again.
            if (line != last) {
                err << '\r' << line << "\x1b[K" << std::flush;
                last = std::move(line);
            }
        } else if (always && !shown) {
            err << StatusLine(server, wait.Elapsed(Clock::now())) << '\n' << std::flush;
        }
        shown = true;
    };
    const auto clear = [&] {
        if (terminal && shown) {
            err << "\r\x1b[K" << std::flush;
        }
    };
    while (true) {
        {
            // Ctrl-C reaches the wait between queries, never a query itself.
            const InterruptCatcher::Listening listening;
            while (!InterruptCatcher::Caught() && !wait.QueryDue(Clock::now())) {
                show(false);
                // Sleeps no longer than to the next query: with 30 ms left it sleeps 30 ms, not
                // 100. If the time has just passed, the negative duration returns at once.
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(kTick, wait.NextQuery() - Clock::now()));
            }
        }
        // Checked before the query, so a Ctrl-C during the wait ends it without asking the server
        // again.
        if (InterruptCatcher::Caught()) {
            clear();
            return SlotWaitEnd::Interrupted;
        }
        wait.QuerySent(Clock::now());
        const bool answered = server.Query();
        // No value means no answer, which SlotWait must tell apart from an answer without a free
        // slot.
        const SlotWait::State state = wait.QueryEnded(
            Clock::now(), answered ? std::optional(HasFreeSlot(server, game)) : std::nullopt);
        show(true);
        if (state == SlotWait::State::SlotOpen) {
            clear();
            return SlotWaitEnd::SlotOpen;
        }
        if (state == SlotWait::State::Silent) {
            clear();
            return SlotWaitEnd::Silent;
        }
    }
}

} // namespace tarnwick::cli
