/*
 * Queries many game servers from one thread with a single poll loop. Each round ends what has
 * timed out, sends the samples, echoes and requests that are due, then sleeps until the nearest
 * deadline or event. A query lives in a slot and moves through stages, from waiting for its first
 * reply over optional ping samples back to free. Deadlines stay queued when a query moves on; the
 * slot's generation and phase tell the stale ones apart. A server's end is counted in Count, and
 * Run returns when all are counted or a cancel is seen.
 */
#include "core/document/refresh_loop.h"

#include "core/servers/game_server.h"
#include "core/servers/ping_samples.h"
#include "core/settings/settings_layout.h"
#include "core/transport/icmp_pinger.h"
#include "core/transport/socket_connection.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tarnwick {

namespace {

using namespace std::chrono_literals;

// The longest the loop waits before it looks at the cancel flag again.
constexpr auto kCancelCheck = 10ms;
// How many intervals a late loop may catch up at once: each wake costs about as much as an
// interval, so a loop that may never send two at once falls behind for good.
constexpr int kCatchUpIntervals = 4;
// Every raw ICMP socket receives a copy of every echo reply on the host, so raw echoes are
// kept few; datagram sockets are sorted out by the kernel and need no such limit.
constexpr int kMaxRawEchoes = 64;
// Each ICMP echo of a datagram socket still has a descriptor of its own.
constexpr int kMaxDatagramEchoes = 1000;
// The most replies taken from a shared socket before the loop looks at its sends again.
constexpr int kRepliesPerWake = 64;
// The poller's tokens of the name resolver's answers and of the shared sockets' replies;
// queries use slot and generation.
constexpr std::uint64_t kResolverToken = std::numeric_limits<std::uint64_t>::max();
// The shared sockets take the tokens just below the resolver's, one for each family index. With
// two families they would be the maximum minus 2 and minus 1.
constexpr std::uint64_t kFirstSharedToken = kResolverToken - SharedQuerySockets::kFamilies;
// The most ping samples a refresh takes of one server, and the longest one is waited for.
constexpr int kMaxPingSamples = 10;
constexpr auto kMaxSampleWait = 1s;

bool IsNumericHost(const GameServer& server) {
    return SocketAddress::FromNumericHost(server.GetHost(), server.GetPort()).has_value();
}

} // namespace

// Settings are pulled into range once here: a concurrency of 0 gives a window of 1, 50 ping
// samples become 10, and a negative interval or gap becomes 0. Outside fast mode the send interval
// is 0, so the window alone limits the sends. With a time-out of 3000 ms a sample is waited for 1
// s, with one of 400 ms just 400 ms.
RefreshLoop::RefreshLoop(std::span<GameServer* const> servers, const RefreshSettings& settings,
                         RefreshProgress& progress, QueryEnded onEnded)
    : servers_(servers), progress_(progress), onEnded_(std::move(onEnded)), icmp_(settings.icmp),
      fast_(settings.fast),
      window_(fast_ ? static_cast<std::size_t>(std::max(settings.maxInFlight, 1))
                    : static_cast<std::size_t>(
                          std::clamp(settings.concurrency, 1, kMaxQueryServerCount))),
      sendInterval_(fast_ ? std::max(settings.sendInterval, std::chrono::microseconds{}) : 0us),
      resendAfter_(settings.resendAfter), timeout_(settings.timeout),
      pingSamples_(std::clamp(settings.pingSamples, 1, kMaxPingSamples)),
      sampleGap_(std::max(settings.sampleGap, std::chrono::milliseconds{})),
      sampleTimeout_(std::min<Clock::duration>(settings.timeout, kMaxSampleWait)),
      buffer_(SocketConnection::kMaxDatagram + 1) {
    // From here on a non-null icmp_ means that echoes can be used, and the later code tests
    // nothing else.
    if (icmp_ != nullptr && (!icmp_->IsLoaded() || !icmp_->IsEnabled())) {
        icmp_ = nullptr;
    }
    // A raw pinger gets 64 whatever the window. With datagram sockets a window of 20 gives 20, and
    // one of 100000 gives 1000.
    echoLimit_ = icmp_ != nullptr && icmp_->Kind() == IcmpSocketKind::Raw
                     ? kMaxRawEchoes
                     : static_cast<int>(std::min<std::size_t>(window_, kMaxDatagramEchoes));
    slots_.reserve(std::min({window_, servers_.size(), std::size_t{1024}}));
}

// A cancel set beforehand returns empty statistics. A later one is seen before the next round, and
// the queries still in flight then leave their records unwritten.
RefreshStats RefreshLoop::Run() {
    if (progress_.cancel.load()) {
        return stats_;
    }
    std::error_code error;
    poller_ = Poller::Open(error);
    if (!poller_) {
        stats_.failure = RefreshFailure{"cannot wait for the servers' replies", error};
        return stats_;
    }
    // Asked before the clock starts, so that setting up the look-ups does not count in the sending
    // times.
    AskForNames();
    started_ = Clock::now();
    nextSendAt_ = started_;
    while (ended_ < servers_.size() && !progress_.cancel.load()) {
        // Comes first because a query that ends here frees room in the window, which SendDue can
        // fill in the same round.
        ExpireDeadlines(Clock::now());
        // With ICMP this only queues the slots, so it must come before StartQueuedEchoes for their
        // echoes to go out in this round.
        SendDueSamples(Clock::now());
        StartQueuedEchoes();
        SendDue();
        // SendDue can end the last servers itself, for instance when a name did not resolve;
        // waiting would then only delay the return.
        if (ended_ == servers_.size()) {
            break;
        }
        Wait(NextWake(Clock::now()));
    }
    stats_.receiveDrops = static_cast<int>(shared_.Drops());
    stats_.receiveBuffer = shared_.ReceiveBufferBytes();
    return stats_;
}

// ---- Names ----------------------------------------------------------------------------------

void RefreshLoop::AskForNames() {
    isName_.assign(servers_.size(), false);
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        // Numeric hosts are started from servers_ in list order; the marked names are started from
        // resolved_ once their answer is in.
        if (IsNumericHost(*servers_[i])) {
            continue;
        }
        isName_[i] = true;
        if (!StartResolver() ||
            !resolver_->Ask(i, servers_[i]->GetHost(), servers_[i]->GetPort())) {
            // No way to look it up: the name reads as one that does not resolve.
            resolved_.emplace_back(i, std::vector<SocketAddress>{});
        }
    }
}

// Opens the resolver at the first name, so a list of numeric addresses needs none. It is kept only
// when the poller watches it, since answers that raise no event would never be taken. After a
// failure resolver_ stays null and the next name tries again.
bool RefreshLoop::StartResolver() {
    if (resolver_) {
        return true;
    }
    std::unique_ptr<NameResolver> resolver = NameResolver::Open();
    if (!resolver || !poller_->Watch(*resolver, kResolverToken)) {
        return false;
    }
    resolver_ = std::move(resolver);
    return true;
}

void RefreshLoop::TakeNames() {
    // An answer without addresses is queued too, so that StartNext ends its server with
    // CannotResolve. Dropped, it would never be counted and Run would not finish.
    for (NameResolver::Answer& answer : resolver_->Take()) {
        resolved_.emplace_back(answer.id, std::move(answer.addresses));
    }
}

// ---- Sending --------------------------------------------------------------------------------

bool RefreshLoop::HasStartable() const {
    return !resolved_.empty() || nextServer_ < servers_.size();
}

// Sends for as long as the schedule allows, due resends before new servers. A resend uses up an
// interval even when it fails, a first request only when it went out.
void RefreshLoop::SendDue() {
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now < nextSendAt_) {
            return;
        }
        // A server that has answered meanwhile needs no resend, so its entry goes before the front
        // is looked at.
        DropStale(resends_, Stage::Waiting);
        if (!resends_.empty() && resends_.front().due <= now) {
            const Deadline due = resends_.front();
            resends_.pop_front();
            Resend(slots_[due.slot]);
            Paced();
            continue;
        }
        // outOfSockets_ stays set until Release clears it, so no socket is tried for in vain
        // before a query has ended.
        if (Unanswered() >= window_ || outOfSockets_ || !HasStartable()) {
            return;
        }
        const Started started = StartNext();
        if (started == Started::NoRoom) {
            return;
        }
        if (started == Started::Sent) {
            Paced();
        }
    }
}

void RefreshLoop::Paced() {
    // Sends keep to a schedule of one per interval, so that a loop that wakes late does not
    // slow them all down: it catches up with a few sends at once, but never more than
    // kCatchUpIntervals behind, so that a long stall is not followed by a burst.
    const Clock::time_point now = Clock::now();
    // At an interval of 200 µs, a loop 500 µs late sets the next send 300 µs in the past, so it
    // follows at once. One 5 ms late sets it just 600 µs in the past and lets the rest of the
    // delay go. With an interval of 0 the next send is never later than now.
    const Clock::time_point due = std::max(nextSendAt_, now - kCatchUpIntervals * sendInterval_);
    nextSendAt_ = due + sendInterval_;
    stats_.sending = now - started_;
}

RefreshLoop::Started RefreshLoop::StartNext() {
    if (!resolved_.empty()) {
        auto& [server, addresses] = resolved_.front();
        if (addresses.empty()) {
            // Copied out, because server refers into the entry that pop_front destroys before
            // Count needs the index.
            const std::size_t unresolved = server;
            servers_[unresolved]->FinishQueryWithoutReply(QueryOutcome::CannotResolve);
            resolved_.pop_front();
            Count(unresolved);
            return Started::Ended;
        }
        const Started started = Start(server, addresses);
        // NoRoom leaves the entry at the front, so the same server is tried again later.
        if (started != Started::NoRoom) {
            resolved_.pop_front();
        }
        return started;
    }
    while (nextServer_ < servers_.size() && isName_[nextServer_]) {
        ++nextServer_; // started when its name is in
    }
    // Only names still being looked up were left. Nothing was counted; SendDue goes round once
    // more, finds nothing startable and returns.
    if (nextServer_ == servers_.size()) {
        return Started::Ended;
    }
    const std::size_t server = nextServer_;
    const std::optional<SocketAddress> address =
        SocketAddress::FromNumericHost(servers_[server]->GetHost(), servers_[server]->GetPort());
    // address holds a value here, as the hosts that did not parse were marked in AskForNames and
    // skipped above.
    const Started started = Start(server, std::span(&*address, 1));
    if (started != Started::NoRoom) {
        ++nextServer_;
    }
    return started;
}

RefreshLoop::Started RefreshLoop::Start(std::size_t server,
                                        std::span<const SocketAddress> candidates) {
    if (fast_) {
        return StartShared(server, candidates);
    }
    QuerySocket socket;
    switch (socket.Open(candidates)) {
    case QuerySocket::OpenError::None:
        break;
    case QuerySocket::OpenError::NoDescriptor:
        // With no other query in flight no socket will come back, so the server is ended below
        // instead of waiting for one.
        if (inFlight_ > 0) {
            // Wait until a query in flight gives its socket back.
            outOfSockets_ = true;
            return Started::NoRoom;
        }
        [[fallthrough]];
    case QuerySocket::OpenError::CannotConnect:
        servers_[server]->FinishQueryWithoutReply(QueryOutcome::ConnectFailed);
        Count(server);
        return Started::Ended;
    }

    const std::uint32_t slot = TakeSlot();
    Query& query = slots_[slot];
    query.server = server;
    query.socket = std::move(socket);
    // Release keeps the resend stamp of the slot's earlier query, and TakeReply would measure the
    // ping from it.
    query.resent.reset();
    if (!poller_->Watch(query.socket, TokenOf(slot))) {
        Release(slot);
        // Release has run, so inFlight_ counts just the other queries. The flag must be set after
        // it, since Release clears it.
        if (inFlight_ > 0) {
            outOfSockets_ = true;
            return Started::NoRoom;
        }
        servers_[server]->FinishQueryWithoutReply(QueryOutcome::ConnectFailed);
        Count(server);
        return Started::Ended;
    }
    return SendFirst(slot);
}

// Uses the first candidate whose family has a shared socket. Later candidates serve only when an
// earlier one has no usable socket or endpoint, not when its send fails.
RefreshLoop::Started RefreshLoop::StartShared(std::size_t server,
                                              std::span<const SocketAddress> candidates) {
    bool noDescriptor = false;
    for (const SocketAddress& candidate : candidates) {
        const std::optional<EndpointKey> endpoint = EndpointKey::Of(candidate);
        SharedQuerySocket* socket =
            endpoint ? SharedSocketFor(candidate.Family(), noDescriptor) : nullptr;
        if (socket == nullptr) {
            continue;
        }
        const std::uint32_t slot = TakeSlot();
        Query& query = slots_[slot];
        query.server = server;
        query.address = candidate;
        query.endpoint = *endpoint;
        query.family = *SharedQuerySockets::IndexOf(candidate.Family());
        query.resent.reset();
        // The socket is common to all queries of the family, so this entry is how OnSharedReplies
        // finds the slot from the sender's address.
        List(slot);
        return SendFirst(slot);
    }
    if (noDescriptor && inFlight_ > 0) {
        // Wait until a query in flight gives a descriptor back (an echo's).
        outOfSockets_ = true;
        return Started::NoRoom;
    }
    servers_[server]->FinishQueryWithoutReply(QueryOutcome::ConnectFailed);
    Count(server);
    return Started::Ended;
}

// Gives the family's socket, opened at its first use. noDescriptor is set but never cleared here,
// so the caller still knows of a shortage after trying further candidates.
SharedQuerySocket* RefreshLoop::SharedSocketFor(int family, bool& noDescriptor) {
    bool opened = false;
    SharedQuerySocket::OpenError error = SharedQuerySocket::OpenError::None;
    SharedQuerySocket* socket = shared_.Get(family, opened, error);
    if (socket == nullptr) {
        noDescriptor = noDescriptor || error == SharedQuerySocket::OpenError::NoDescriptor;
        return nullptr;
    }
    // Only a socket opened by this call has to be watched. When that fails it is closed, as
    // replies to it would wake nobody.
    if (opened &&
        !poller_->Watch(*socket, kFirstSharedToken + *SharedQuerySockets::IndexOf(family))) {
        socket->Close();
        noDescriptor = true;
        return nullptr;
    }
    return socket;
}

RefreshLoop::Started RefreshLoop::SendFirst(std::uint32_t slot) {
    Query& query = slots_[slot];
    const std::string request = servers_[query.server]->GetRequest();
    const std::optional<SendStamp> sent =
        fast_ ? shared_.At(query.family).SendTo(query.address, request)
              : query.socket.Send(request);
    if (!sent) {
        EndWithoutReply(slot, QueryOutcome::SendFailed);
        return Started::Ended;
    }
    ++stats_.requests;
    stats_.firstSending = Clock::now() - started_;
    query.stage = Stage::Waiting;
    query.firstSent = *sent;
    // The time-out is the same for every query and counts from the send, so adding at the back
    // keeps the queue sorted by due time. That is why the loop looks at the front alone; the other
    // deadline queues are built in the same way.
    timeouts_.push_back(DeadlineOf(slot, sent->steady + timeout_));
    // A resend that would fall on or after the time-out is left out: with a time-out of 800 ms,
    // one due after 1000 ms is never queued.
    if (fast_ && resendAfter_ < timeout_) {
        resends_.push_back(DeadlineOf(slot, sent->steady + resendAfter_));
    }
    stats_.peakInFlight = std::max(stats_.peakInFlight, static_cast<int>(inFlight_));
    return Started::Sent;
}

void RefreshLoop::Resend(Query& query) {
    // A failed resend changes nothing: the first request may still be answered.
    const std::string request = servers_[query.server]->GetRequest();
    if (const std::optional<SendStamp> sent =
            fast_ ? shared_.At(query.family).SendTo(query.address, request)
                  : query.socket.Send(request)) {
        // Kept beside firstSent, as the reply may have come in before either was read. The
        // time-out is not moved: a query sent at 0 and resent at 1000 ms still ends at 3000 ms.
        query.resent = *sent;
        ++stats_.requests;
        ++stats_.resends;
    }
}

// ---- Waiting --------------------------------------------------------------------------------

bool RefreshLoop::IsCurrent(const Deadline& deadline, Stage stage) const {
    // The generation tells queries that used the same slot apart, the phase the steps within one
    // query. Without the phase, the time-out of a sample answered early could end the next sample,
    // which is in the same stage.
    const Query& query = slots_[deadline.slot];
    return query.generation == deadline.generation && query.phase == deadline.phase &&
           query.stage == stage;
}

RefreshLoop::Deadline RefreshLoop::DeadlineOf(std::uint32_t slot, Clock::time_point due) const {
    return {due, slot, slots_[slot].generation, slots_[slot].phase};
}

// Clears only the front, after which the queue is empty or starts with a live deadline. Stale
// entries further back go once they reach the front.
void RefreshLoop::DropStale(std::deque<Deadline>& deadlines, Stage stage) {
    while (!deadlines.empty() && !IsCurrent(deadlines.front(), stage)) {
        deadlines.pop_front();
    }
}

void RefreshLoop::ExpireDeadlines(Clock::time_point now) {
    // Ends the query of every deadline that has passed, dropping stale ones on the way.
    const auto expire = [this, now](std::deque<Deadline>& deadlines, Stage stage, auto end) {
        // A passed deadline may belong to a query that has long been answered, so DropStale runs
        // before each look at the front; otherwise the slot's present query would be ended.
        for (DropStale(deadlines, stage); !deadlines.empty() && deadlines.front().due <= now;
             DropStale(deadlines, stage)) {
            const std::uint32_t slot = deadlines.front().slot;
            deadlines.pop_front();
            end(slot);
        }
    };
    expire(timeouts_, Stage::Waiting,
           [this](std::uint32_t slot) { EndWithoutReply(slot, QueryOutcome::NoReply); });
    // An echo or sample that times out is just a lost sample, marked by -1, because the server has
    // already answered its query.
    expire(echoDeadlines_, Stage::Echoing, [this](std::uint32_t slot) { EchoEnded(slot, -1); });
    expire(sampleTimeouts_, Stage::Sampling, [this](std::uint32_t slot) { SampleEnded(slot, -1); });
}

// Picks the earliest moment at which a round has something to do, at most kCancelCheck ahead so
// that a cancel is noticed.
RefreshLoop::Clock::time_point RefreshLoop::NextWake(Clock::time_point now) {
    Clock::time_point wake = now + kCancelCheck;
    DropStale(resends_, Stage::Waiting);
    DropStale(timeouts_, Stage::Waiting);
    DropStale(echoDeadlines_, Stage::Echoing);
    DropStale(sampleSends_, Stage::Pausing);
    DropStale(sampleTimeouts_, Stage::Sampling);
    for (const auto* deadlines : {&timeouts_, &echoDeadlines_, &sampleSends_, &sampleTimeouts_}) {
        if (!deadlines->empty()) {
            wake = std::min(wake, deadlines->front().due);
        }
    }
    const bool resendWaiting = !resends_.empty();
    // Must match the test in SendDue. With the window full or no socket to be had, nextSendAt_ can
    // lie in the past, and counting it would make the loop spin.
    const bool canStart = Unanswered() < window_ && !outOfSockets_ && HasStartable();
    if (resendWaiting) {
        // A resend needs both its due time and its turn: due in 2 ms with the next send allowed in
        // 5 ms, it wakes the loop in 5 ms.
        wake = std::min(wake, std::max(resends_.front().due, nextSendAt_));
    }
    if (canStart) {
        wake = std::min(wake, nextSendAt_);
    }
    return wake;
}

void RefreshLoop::Wait(Clock::time_point until) {
    for (const Poller::Event& event : poller_->Wait(until)) {
        OnEvent(event);
    }
}

void RefreshLoop::OnEvent(const Poller::Event& event) {
    if (event.token == kResolverToken) {
        TakeNames();
        return;
    }
    // The resolver's token lies above this bound too, which is why it is tested first.
    if (event.token >= kFirstSharedToken) {
        OnSharedReplies(static_cast<std::size_t>(event.token - kFirstSharedToken));
        return;
    }
    const auto slot = static_cast<std::uint32_t>(event.token);
    if (slot >= slots_.size() ||
        slots_[slot].generation != static_cast<std::uint32_t>(event.token >> 32)) {
        return; // an event of a query that has ended in this round
    }
    // Replies are read during a pause as well. TakeSample throws them away, so they are not left
    // in the socket when the next sample is sent.
    switch (slots_[slot].stage) {
    case Stage::Waiting:
    case Stage::Pausing:
    case Stage::Sampling:
        OnReply(slot);
        break;
    case Stage::Echoing:
        OnEcho(slot, event.events);
        break;
    case Stage::Free:
    case Stage::EchoQueued:
        break;
    }
}

// ---- Replies and echoes ---------------------------------------------------------------------

void RefreshLoop::OnReply(std::uint32_t slot) {
    TakeReply(slot, slots_[slot].socket.Receive(buffer_));
}

void RefreshLoop::OnSharedReplies(std::size_t family) {
    SharedQuerySocket& socket = shared_.At(family);
    for (int i = 0; i < kRepliesPerWake; ++i) {
        const SharedQuerySocket::Received received = socket.Receive(buffer_);
        if (received.datagram.kind == QuerySocket::Received::Kind::Nothing) {
            return;
        }
        if (received.datagram.kind == QuerySocket::Received::Kind::Error || !received.from) {
            continue; // belongs to no query
        }
        // From an address and port nobody asked: dropped, as a connected socket drops it.
        const auto waiting = waiting_.find(*received.from);
        if (waiting == waiting_.end()) {
            continue;
        }
        // The bytes lie in buffer_, which the next Receive overwrites, so each reply is dealt with
        // before the next one is read.
        TakeReply(ReceiverOf(waiting->second, received.datagram), received.datagram);
    }
}

// Finds which of the queries to one endpoint a datagram belongs to. The chain runs from oldest to
// newest, because List appends.
std::uint32_t RefreshLoop::ReceiverOf(const EndpointQueries& queries,
                                      const QuerySocket::Received& received) const {
    if (queries.first == queries.last) {
        return queries.first;
    }
    // A list that names a server twice: a reply goes to the oldest query waiting for its first
    // reply when it is one, else to the one taking ping samples (their replies may differ).
    const std::string_view datagram(buffer_.data(), received.length);
    std::optional<std::uint32_t> sampling;
    for (std::uint32_t same = queries.first; same != kNoSlot; same = slots_[same].nextSame) {
        const Query& query = slots_[same];
        // An error or an unusable datagram has no content to test, so the oldest waiting query
        // takes it.
        if (query.stage == Stage::Waiting &&
            (received.kind != QuerySocket::Received::Kind::Datagram ||
             servers_[query.server]->IsResponse(datagram))) {
            return same;
        }
        if (query.stage == Stage::Sampling && !sampling) {
            sampling = same;
        }
    }
    // With neither found, the first query gets the datagram as a lone one would; if it is between
    // samples, TakeSample drops it.
    return sampling.value_or(queries.first);
}

void RefreshLoop::TakeReply(std::uint32_t slot, const QuerySocket::Received& received) {
    Query& query = slots_[slot];
    // Past Waiting the first reply has already been taken, so a datagram can matter only to a ping
    // sample.
    if (query.stage != Stage::Waiting) {
        TakeSample(slot, received);
        return;
    }
    switch (received.kind) {
    case QuerySocket::Received::Kind::Nothing:
        return;
    case QuerySocket::Received::Kind::Error:
    case QuerySocket::Received::Kind::Unusable:
        // Ends the query at once; there is no wait for a resend or for the time-out.
        EndWithoutReply(slot, QueryOutcome::NoReply);
        return;
    case QuerySocket::Received::Kind::Datagram:
        break;
    }
    // From the last request that went out before the reply came in.
    const bool fromResend = query.resent && !ArrivedBefore(received.arrival, *query.resent);
    // With requests at 0 and 1000 ms, a reply that arrived at 1040 ms gives 40 ms. One that
    // arrived at 990 ms but was read after the resend gives 990 ms.
    query.roundTrip = NearestMilliseconds(
        RoundTrip(fromResend ? *query.resent : query.firstSent, received.arrival, received.readAt));
    if (icmp_ == nullptr && pingSamples_ > 1) {
        // The same socket (and place among its endpoint's queries) takes the samples' replies.
        query.datagram.assign(buffer_.data(), received.length);
        BeginSampling(slot);
        // The reply itself is the first sample, so with three samples wanted two more requests
        // follow.
        query.samples.push_back(static_cast<int>(query.roundTrip));
        NextSample(slot);
        return;
    }
    // The game's own port is done with, since further pings are echoes with a descriptor of their
    // own. Once unlisted, a repeated reply from a shared socket no longer reaches this query.
    query.socket.Close();
    Unlist(slot);
    if (icmp_ == nullptr) {
        EndWithReply(slot, std::string_view(buffer_.data(), received.length), -1);
        return;
    }
    // Copied, because buffer_ will hold other replies by the time the echo has ended.
    query.datagram.assign(buffer_.data(), received.length);
    query.stage = Stage::EchoQueued;
    echoQueue_.push_back(slot);
    StartQueuedEchoes();
}

void RefreshLoop::StartQueuedEchoes() {
    while (echoesOut_ < echoLimit_ && !echoQueue_.empty()) {
        // A queued slot has no live deadline and takes no events, so it cannot end while it waits
        // and needs no check for staleness.
        const std::uint32_t slot = echoQueue_.front();
        echoQueue_.pop_front();
        StartEcho(slot);
    }
}

void RefreshLoop::StartEcho(std::uint32_t slot) {
    Query& query = slots_[slot];
    query.echo = icmp_->StartEcho(servers_[query.server]->GetHost());
    if (!query.echo || !poller_->Watch(*query.echo, TokenOf(slot))) {
        // An echo that cannot be sent or watched counts as a lost sample, and the server keeps the
        // reply it gave.
        EchoEnded(slot, -1);
        return;
    }
    query.stage = Stage::Echoing;
    ++echoesOut_;
    echoDeadlines_.push_back(
        DeadlineOf(slot, Clock::now() + std::chrono::milliseconds(icmp_->TimeoutMilliseconds())));
}

void RefreshLoop::OnEcho(std::uint32_t slot, short events) {
    // An empty result leaves the echo out until a later event or its deadline.
    if (const std::optional<int> result = slots_[slot].echo->OnReady(events)) {
        EchoEnded(slot, *result);
    }
}

// ---- Ping samples ---------------------------------------------------------------------------

void RefreshLoop::BeginSampling(std::uint32_t slot) {
    Query& query = slots_[slot];
    query.sampling = true;
    ++sampling_;
    // With 3 samples, a gap of 150 ms and a sample wait of 1 s, the last sample may be sent up to
    // 2 x 150 ms + 1 s = 1300 ms from now.
    query.samplingEnds = Clock::now() + (pingSamples_ - 1) * sampleGap_ + sampleTimeout_;
}

void RefreshLoop::EchoEnded(std::uint32_t slot, int echoMilliseconds) {
    Query& query = slots_[slot];
    if (query.stage == Stage::Echoing) {
        --echoesOut_;
    }
    query.echo.reset();
    // With ICMP the sampling starts when the first echo ends, not at the reply, so time spent in
    // the echo queue does not use up samplingEnds.
    if (!query.sampling) {
        BeginSampling(slot);
    }
    SampleEnded(slot, echoMilliseconds);
}

void RefreshLoop::SampleEnded(std::uint32_t slot, int roundTrip) {
    Query& query = slots_[slot];
    // A lost sample counts towards the number to take but stays out of the median, so a server
    // that falls silent is not asked without end.
    if (roundTrip >= 0) {
        query.samples.push_back(roundTrip);
    } else {
        ++query.lost;
    }
    NextSample(slot);
}

void RefreshLoop::NextSample(std::uint32_t slot) {
    Query& query = slots_[slot];
    // Outdates the deadline of the sample just ended, and must come before DeadlineOf stamps the
    // new one.
    ++query.phase;
    const auto taken = static_cast<int>(query.samples.size()) + query.lost;
    const Clock::time_point due = Clock::now() + sampleGap_;
    // With 3 samples wanted, two round trips and one loss are enough. Sampling also stops short
    // when the next send would fall after samplingEnds, which bounds how long a lossy server holds
    // its slot.
    if (taken >= pingSamples_ || due > query.samplingEnds) {
        EndSampled(slot);
        return;
    }
    query.stage = Stage::Pausing;
    sampleSends_.push_back(DeadlineOf(slot, due));
}

void RefreshLoop::SendDueSamples(Clock::time_point now) {
    for (DropStale(sampleSends_, Stage::Pausing);
         !sampleSends_.empty() && sampleSends_.front().due <= now;
         DropStale(sampleSends_, Stage::Pausing)) {
        const std::uint32_t slot = sampleSends_.front().slot;
        sampleSends_.pop_front();
        // The echo joins the back of the queue, behind those of other servers, and goes out when
        // its turn comes.
        if (icmp_ != nullptr) {
            Query& query = slots_[slot];
            ++query.phase;
            query.stage = Stage::EchoQueued;
            echoQueue_.push_back(slot);
        } else {
            SendSample(slot);
        }
    }
}

// Samples do not go through Paced, so they neither wait for the send schedule nor move it. A
// failed send is a lost sample, since there is already a reply to record.
void RefreshLoop::SendSample(std::uint32_t slot) {
    Query& query = slots_[slot];
    const std::string request = servers_[query.server]->GetPingRequest();
    const std::optional<SendStamp> sent =
        fast_ ? shared_.At(query.family).SendTo(query.address, request)
              : query.socket.Send(request);
    if (!sent) {
        SampleEnded(slot, -1);
        return;
    }
    ++stats_.requests;
    ++stats_.sampleRequests;
    // A new phase for the new stage; the time-out queued below carries it.
    ++query.phase;
    query.stage = Stage::Sampling;
    query.sampleSent = *sent;
    sampleTimeouts_.push_back(DeadlineOf(slot, sent->steady + sampleTimeout_));
}

void RefreshLoop::TakeSample(std::uint32_t slot, const QuerySocket::Received& received) {
    const Query& query = slots_[slot];
    if (query.stage != Stage::Sampling) {
        return; // a repeated or late reply between samples
    }
    switch (received.kind) {
    case QuerySocket::Received::Kind::Nothing:
        return;
    case QuerySocket::Received::Kind::Error:
    case QuerySocket::Received::Kind::Unusable:
        // Costs this one sample, while the same datagram before the first reply would have ended
        // the query.
        SampleEnded(slot, -1);
        return;
    case QuerySocket::Received::Kind::Datagram:
        break;
    }
    // An early arrival leaves the sample open, so its own reply or its time-out still ends it.
    if (ArrivedBefore(received.arrival, query.sampleSent)) {
        return; // sent before this sample's request went out
    }
    SampleEnded(slot, static_cast<int>(NearestMilliseconds(
                          RoundTrip(query.sampleSent, received.arrival, received.readAt))));
}

void RefreshLoop::EndSampled(std::uint32_t slot) {
    Query& query = slots_[slot];
    // Lost samples are not in the list: 40, 90 and 42 ms give a median of 42 ms.
    const int median = MedianPing(query.samples);
    if (icmp_ == nullptr) {
        // Without ICMP the list holds at least the first reply's round trip, so there is a median
        // to take its place.
        query.roundTrip = median;
        EndWithReply(slot, query.datagram, -1);
    } else {
        // Without any echo back, the ping is the reply's round trip, as with one sample.
        EndWithReply(slot, query.datagram, median);
    }
}

// ---- Ending ---------------------------------------------------------------------------------

void RefreshLoop::EndWithReply(std::uint32_t slot, std::string_view datagram,
                               int echoMilliseconds) {
    Query& query = slots_[slot];
    const std::size_t server = query.server;
    // Must run before Release, which clears query.datagram, as datagram may be a view of it.
    servers_[server]->FinishQueryWithReply(datagram, query.roundTrip, echoMilliseconds);
    // The list is empty when one sample was wanted without ICMP, or when no echo came back; the
    // summary is then not written here.
    if (!query.samples.empty()) {
        servers_[server]->pingSamples = SummariseSamples(query.samples, query.lost);
    }
    Release(slot);
    Count(server);
}

void RefreshLoop::EndWithoutReply(std::uint32_t slot, QueryOutcome outcome) {
    const std::size_t server = slots_[slot].server;
    servers_[server]->FinishQueryWithoutReply(outcome);
    Release(slot);
    Count(server);
}

// Each server must pass here exactly once, or Run would end too early or not at all. The record
// has to be written before, because onEnded_ may hand it to another thread. queried is atomic for
// the threads that show the progress, while ended_ belongs to the loop.
void RefreshLoop::Count(std::size_t server) {
    ++ended_;
    progress_.queried.fetch_add(1);
    if (onEnded_) {
        onEnded_(server);
    }
}

// ---- Slots ----------------------------------------------------------------------------------

std::uint32_t RefreshLoop::TakeSlot() {
    ++inFlight_;
    if (!freeSlots_.empty()) {
        const std::uint32_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        return slot;
    }
    // Growing may move the slots in memory, so no reference to a Query may be held across
    // TakeSlot.
    slots_.emplace_back();
    return static_cast<std::uint32_t>(slots_.size() - 1);
}

std::uint64_t RefreshLoop::TokenOf(std::uint32_t slot) const {
    // The slot fills the low 32 bits and the generation the high ones: slot 7 in generation 3
    // gives 3 x 2^32 + 7. OnEvent takes it apart again.
    return static_cast<std::uint64_t>(slots_[slot].generation) << 32 | slot;
}

void RefreshLoop::Release(std::uint32_t slot) {
    Query& query = slots_[slot];
    if (query.stage == Stage::Echoing) {
        --echoesOut_;
    }
    if (query.sampling) {
        --sampling_;
        query.sampling = false;
    }
    query.samples.clear();
    query.lost = 0;
    query.echo.reset();
    query.socket.Close();
    Unlist(slot);
    query.datagram.clear();
    // clear alone may keep the memory, and slots live until the refresh ends, so large lists would
    // hold on to the replies of finished servers.
    query.datagram.shrink_to_fit();
    query.stage = Stage::Free;
    // Makes the tokens and deadlines of the ended query stale, so that none of them acts on the
    // slot's next user.
    ++query.generation;
    freeSlots_.push_back(slot);
    --inFlight_;
    // A descriptor may have come free, so SendDue may try to open sockets again.
    outOfSockets_ = false;
}

void RefreshLoop::List(std::uint32_t slot) {
    Query& query = slots_[slot];
    query.listed = true;
    query.nextSame = kNoSlot;
    // Starts a chain of one, or finds the chain of an endpoint already being asked and appends the
    // slot, which keeps the oldest query first.
    const auto [same, added] = waiting_.try_emplace(query.endpoint, EndpointQueries{slot, slot});
    if (!added) {
        slots_[same->second.last].nextSame = slot;
        same->second.last = slot;
    }
}

void RefreshLoop::Unlist(std::uint32_t slot) {
    Query& query = slots_[slot];
    // A query can come here twice, from TakeReply and again from Release; the flag makes the
    // second call do nothing.
    if (!query.listed) {
        return;
    }
    query.listed = false;
    const auto same = waiting_.find(query.endpoint);
    if (same == waiting_.end()) {
        return;
    }
    EndpointQueries& list = same->second;
    if (list.first == slot) {
        // The entry goes with its last query, so later datagrams from that endpoint match nobody.
        // Otherwise the next one moves up and last stays right.
        if (query.nextSame == kNoSlot) {
            waiting_.erase(same);
        } else {
            list.first = query.nextSame;
        }
        return;
    }
    // The chain has forward links only, so the slot before is found by walking from first. From 4,
    // 9, 2, taking out 9 leaves 4, 2; taking out 2 instead leaves 4, 9 and sets last to 9.
    std::uint32_t before = list.first;
    while (slots_[before].nextSame != slot) {
        before = slots_[before].nextSame;
    }
    slots_[before].nextSame = query.nextSame;
    if (list.last == slot) {
        list.last = before;
    }
}

// ---- The engine -----------------------------------------------------------------------------

std::string RefreshFailure::Describe() const {
    return "Unable to query the servers: " + what + " (" + why.message() + ")";
}

RefreshStats RunRefresh(std::span<GameServer* const> servers, const RefreshSettings& settings,
                        RefreshProgress& progress, const QueryEnded& onEnded) {
    // The loop lives for this call only, so its slots and queues go with it, also after a cancel.
    RefreshLoop loop(servers, settings, progress, onEnded);
    return loop.Run();
}

} // namespace tarnwick
