#pragma once

#include "core/document/refresh_engine.h"
#include "core/servers/game_server.h"
#include "core/transport/endpoint_key.h"
#include "core/transport/name_resolver.h"
#include "core/transport/pending_echo.h"
#include "core/transport/poller.h"
#include "core/transport/query_socket.h"
#include "core/transport/shared_query_socket.h"
#include "core/transport/socket_address.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// One refresh: the policy of a single poll loop over the in-flight queries' sockets, their ICMP
// echoes and the name resolver's answers (pacing, the window of queries in flight, resends,
// deadlines, the queue of echoes); the sockets and the waiting are the transport's. RunRefresh
// makes one and runs it.
//
// In fast mode every request goes out of one shared socket per address family, and a reply is
// matched to its query by its source address and port, so a query in flight costs memory, not a
// descriptor. Otherwise each query has a connected socket of its own.
class RefreshLoop {
public:
    RefreshLoop(std::span<GameServer* const> servers, const RefreshSettings& settings,
                RefreshProgress& progress, QueryEnded onEnded = {});
    RefreshLoop(const RefreshLoop&) = delete;
    RefreshLoop& operator=(const RefreshLoop&) = delete;

    // Returns when every query has ended, or soon after progress.cancel is set; at once, with
    // the failure, when the loop cannot wait for replies.
    RefreshStats Run();

private:
    using Clock = SteadyClock;

    enum class Stage {
        Free,
        Waiting,    // the request is out; waiting for the first datagram
        EchoQueued, // the reply is in; its ICMP echo waits for room
        Echoing,    // the reply is in; waiting for the ICMP echo
        Pausing,    // the reply is in; the next ping sample waits for its time
        Sampling,   // a further ping sample's request is out
    };

    // One query in flight. Slots are reused; the generation tells a stale event or deadline
    // of an earlier query in the same slot from the current one.
    static constexpr std::uint32_t kNoSlot = UINT32_MAX;

    struct Query {
        Stage stage = Stage::Free;
        std::uint32_t generation = 0;
        std::size_t server = 0;
        QuerySocket socket; // a query's own socket, when the sockets are not shared
        // Shared sockets: where the requests go, by which family's socket, and the next query
        // waiting for a reply from the same address and port (a list may name one twice).
        SocketAddress address;
        EndpointKey endpoint;
        std::size_t family = 0;
        bool listed = false;
        std::uint32_t nextSame = kNoSlot;
        SendStamp firstSent;
        std::optional<SendStamp> resent;
        std::string datagram; // kept while the echo is out
        std::int64_t roundTrip = 0;
        std::unique_ptr<PendingEcho> echo;
        // Ping samples: those back (ms) and lost, the time the last may be sent by, and the
        // send of the one out. The phase changes with each sample, so that a deadline of an
        // earlier one is told from the current one's.
        bool sampling = false;
        std::uint32_t phase = 0;
        std::vector<int> samples;
        int lost = 0;
        Clock::time_point samplingEnds{};
        SendStamp sampleSent;
    };

    // The queries waiting for replies from one address and port, oldest first.
    struct EndpointQueries {
        std::uint32_t first;
        std::uint32_t last;
    };

    struct Deadline {
        Clock::time_point due;
        std::uint32_t slot;
        std::uint32_t generation;
        std::uint32_t phase = 0;
    };

    enum class Started { Sent, Ended, NoRoom };

    bool IsCurrent(const Deadline& deadline, Stage stage) const;
    // Drops deadlines at the front that no longer belong to a query in that stage.
    void DropStale(std::deque<Deadline>& deadlines, Stage stage);

    void AskForNames();
    // The resolver, made on first need; false when it cannot be.
    bool StartResolver();
    void TakeNames();
    bool HasStartable() const;
    void SendDue();
    // After each send: when the next may go out.
    void Paced();
    Started StartNext();
    Started Start(std::size_t server, std::span<const SocketAddress> candidates);
    Started StartShared(std::size_t server, std::span<const SocketAddress> candidates);
    // Sends the first request of the query in the slot and sets its deadlines.
    Started SendFirst(std::uint32_t slot);
    // The family's shared socket, opened and watched on first need; null when it cannot be.
    SharedQuerySocket* SharedSocketFor(int family, bool& noDescriptor);
    void Resend(Query& query);
    void ExpireDeadlines(Clock::time_point now);
    Clock::time_point NextWake(Clock::time_point now);
    void Wait(Clock::time_point until);
    void OnEvent(const Poller::Event& event);
    void OnReply(std::uint32_t slot);
    void OnSharedReplies(std::size_t family);
    // The first datagram of the query's reply, or what stood in for one.
    void TakeReply(std::uint32_t slot, const QuerySocket::Received& received);
    // Shared sockets: which of the queries to one address and port takes a datagram from it.
    std::uint32_t ReceiverOf(const EndpointQueries& queries,
                             const QuerySocket::Received& received) const;
    // Shared sockets: the query's place among those waiting for its endpoint's replies.
    void List(std::uint32_t slot);
    void Unlist(std::uint32_t slot);
    void OnEcho(std::uint32_t slot, short events);
    void StartEcho(std::uint32_t slot);
    void StartQueuedEchoes();
    // After the first reply (UDP round trip) or an ICMP echo (-1: none came back).
    void BeginSampling(std::uint32_t slot);
    void EchoEnded(std::uint32_t slot, int echoMilliseconds);
    // Pauses before the next sample, or ends the query when its samples are done.
    void NextSample(std::uint32_t slot);
    void SendDueSamples(Clock::time_point now);
    void SendSample(std::uint32_t slot);
    // A reply or error on a socket of a query past its first reply.
    void TakeSample(std::uint32_t slot, const QuerySocket::Received& received);
    void SampleEnded(std::uint32_t slot, int roundTrip);
    void EndSampled(std::uint32_t slot);
    // Queries without their first reply yet, which the window bounds.
    std::size_t Unanswered() const { return inFlight_ - sampling_; }
    Deadline DeadlineOf(std::uint32_t slot, Clock::time_point due) const;
    void EndWithReply(std::uint32_t slot, std::string_view datagram, int echoMilliseconds);
    void EndWithoutReply(std::uint32_t slot, QueryOutcome outcome);
    void Release(std::uint32_t slot);
    void Count(std::size_t server);
    std::uint32_t TakeSlot();
    // The token of the slot's current query among the poller's events.
    std::uint64_t TokenOf(std::uint32_t slot) const;

    std::span<GameServer* const> servers_;
    RefreshProgress& progress_;
    QueryEnded onEnded_;
    const IcmpPinger* icmp_;
    bool fast_;
    std::size_t window_;
    Clock::duration sendInterval_;
    Clock::duration resendAfter_;
    Clock::duration timeout_;
    int echoLimit_;
    int pingSamples_;
    Clock::duration sampleGap_;
    Clock::duration sampleTimeout_;

    std::unique_ptr<Poller> poller_;
    std::unique_ptr<NameResolver> resolver_;
    std::vector<bool> isName_; // by server: its host is not written as numbers
    std::deque<std::pair<std::size_t, std::vector<SocketAddress>>> resolved_;
    std::size_t nextServer_ = 0;
    std::size_t ended_ = 0;

    SharedQuerySockets shared_;
    std::unordered_map<EndpointKey, EndpointQueries, EndpointKeyHash> waiting_;

    std::vector<Query> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t inFlight_ = 0;
    std::size_t sampling_ = 0; // of those in flight, the ones past their first reply
    bool outOfSockets_ = false;
    Clock::time_point started_{};
    Clock::time_point nextSendAt_{};
    std::deque<Deadline> resends_;
    std::deque<Deadline> timeouts_;
    std::deque<Deadline> echoDeadlines_;
    std::deque<Deadline> sampleSends_;
    std::deque<Deadline> sampleTimeouts_;
    std::deque<std::uint32_t> echoQueue_;
    int echoesOut_ = 0;
    std::vector<char> buffer_;
    RefreshStats stats_;
};

} // namespace tarnwick
