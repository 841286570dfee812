#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace tarnwick {

class GameServer;
class IcmpPinger;

// How a refresh paces its queries.
struct RefreshSettings {
    // Fast: up to maxInFlight queries at once, sends paced by sendInterval, and one resend to
    // a server still silent resendAfter after its first request. Otherwise at most concurrency
    // queries at once ("QueryServerCount", 1 to 20), each sent once.
    //
    // Fast queries share their sockets, so the pacing bounds how many are in flight (one
    // time-out's worth of sends); maxInFlight only caps what that may cost in memory.
    bool fast = true;
    int concurrency = 20;
    int maxInFlight = 100'000;
    std::chrono::microseconds sendInterval{200};
    std::chrono::milliseconds resendAfter{1000};
    // A query without a reply ends after this long, with ping 9999.
    std::chrono::milliseconds timeout{3000};
    // Measures the ping with an ICMP echo when it is loaded and enabled.
    const IcmpPinger* icmp = nullptr;
    // Ping samples per server, 1 to 10 ("PingSamples"): after the reply, pingSamples - 1 more
    // requests (or ICMP echoes), one at a time, each sampleGap after the last one ended. The
    // ping is the median of those that came back. 1 takes the reply's round trip alone.
    int pingSamples = 1;
    std::chrono::milliseconds sampleGap{150};
};

// What the interface thread shares with a running refresh.
struct RefreshProgress {
    std::atomic<int> queried{0};
    std::atomic<bool> cancel{false};
};

// Why a refresh could not run at all; it then touched no record.
struct RefreshFailure {
    std::string what;    // what could not be done
    std::error_code why; // the system's reason

    // One line for a person: "Unable to query the servers: WHAT (WHY)".
    std::string Describe() const;
};

// What a refresh did, for tests and benchmarks, and whether it could run.
struct RefreshStats {
    int requests = 0; // datagrams sent, resends included
    int resends = 0;
    int sampleRequests = 0; // of the requests, the further ping samples
    int peakInFlight = 0;   // the most queries in flight at once
    // Fast mode: replies the kernel dropped for want of room in the shared sockets' receive
    // buffers, and the largest buffer it granted (bytes, in its own accounting).
    int receiveDrops = 0;
    int receiveBuffer = 0;
    // From the start to the last request sent (first requests and resends).
    std::chrono::steady_clock::duration sending{};
    // From the start to the last first request sent (resends come up to resendAfter later).
    std::chrono::steady_clock::duration firstSending{};
    std::optional<RefreshFailure> failure;
};

// Queries every server once, on the calling thread, and returns when all queries have ended or
// soon after progress.cancel is set. A record is written only when its own query ends (reply or
// time-out), so after a cancel the servers not yet done keep their old data. Nothing else may
// touch the records meanwhile.
//
// One poll loop runs every query: each server's own request, reply test and parse, pings from
// the send to the kernel's arrival stamp. In fast mode the requests share one unconnected UDP
// socket per address family and a reply is taken only from the address and port its query
// asked; otherwise each query in flight has a connected UDP socket of its own.
// Host names are looked up on helper threads, and ICMP echoes are waited for in the same loop,
// so neither holds up the others. When the loop itself cannot be made (the process has no
// descriptor left for its poller), the stats carry the failure and no record is touched; a
// server whose own socket cannot be had ends as one that could not connect.
//
// With several ping samples, a server that answered stays in the loop while they are taken: one
// request out at a time, each waited for at most min(timeout, 1 s), and none sent later than
// (pingSamples - 1) x sampleGap + min(timeout, 1 s) after the reply. So a server's samples end
// at most that plus one sample's wait after its reply, which the silent servers' time-outs
// usually cover. Samples do not count against the queries in flight. The record is written,
// and handed on, once its samples are done.
//
// onEnded, when given, runs on the calling thread right after each server's query has ended and
// its record was written, with the server's index in servers; what it hands on to another
// thread must go through its own lock.
using QueryEnded = std::function<void(std::size_t server)>;
RefreshStats RunRefresh(std::span<GameServer* const> servers, const RefreshSettings& settings,
                        RefreshProgress& progress, const QueryEnded& onEnded = {});

} // namespace tarnwick
