// The refresh engine against real loopback servers: the lab's simulated game servers (with
// the network's latency and loss), a plain silent socket, and a private network for ICMP.

#include "core/document/query_settings.h"
#include "core/document/refresh_engine.h"
#include "core/servers/create_server.h"
#include "core/servers/game_server.h"
#include "core/settings/memory_settings_store.h"
#include "core/settings/settings_layout.h"
#include "core/transport/icmp_pinger.h"
#include "lab/network_faults.h"
#include "lab/server_farm.h"
#include "lab/sim_server.h"
#include "tests/support/child_process.h"
#include "tests/support/descriptor_room.h"
#include "tests/support/private_network.h"
#include "tests/support/udp_peer.h"
#include "tests/support/unresolvable_host.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using lab::Behaviour;
using lab::LabGame;
using lab::ServerFarm;
using test::LeaveRoomFor;
using Clock = std::chrono::steady_clock;

// Marks of data no query of these tests has written: OldRecord puts them in a record and IsOld
// looks for them afterwards. A field that still holds one was left alone by the refresh.
constexpr int kOldPing = 77;
constexpr const char* kOldName = "old name";

int MillisecondsSince(Clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The index is the one argument of GenerateServer that varies here, so a server's generated
// contents follow from its place in the farm. Behaviour and delay are laid over them afterwards
// and do not depend on the index.
lab::SimServer LabServer(Behaviour behaviour, int index, int delayMs = 0) {
    lab::SimServer server = lab::GenerateServer(LabGame::Quake3, 7, index);
    server.behaviour = behaviour;
    server.delayMs = delayMs;
    return server;
}

// A record as a refresh finds it: data from an earlier query, so that what a query keeps and
// what it replaces can both be seen.
std::unique_ptr<GameServer> OldRecord(const std::string& host, std::uint16_t port) {
    auto record = CreateServer(GAME_QUAKE3, host, port);
    // The ping lives in two places, this field and the "ping" pair in the info below, and both get
    // the old value. They have to be seeded separately because a query can set them apart: after a
    // wrong header the field holds a measured time while the pair says 9999.
    record->ping = kOldPing;
    record->info.SetAt("sv_hostname", kOldName);
    record->info.SetAt("sv_maxclients", "9");
    record->info.SetInt("ping", kOldPing);
    InfoMap player;
    player.SetAt("name", "old player");
    record->players.push_back(player);
    return record;
}

// True for a record that no query has ended. The outcome must still be NotQueried, and the ping,
// name and player count must still be those from OldRecord, so a refresh that wrote part of its
// result and then gave up would be noticed too.
bool IsOld(const GameServer& record) {
    return record.ping == kOldPing && record.GetName() == kOldName &&
           record.GetPlayerCount() == 1 && record.LastOutcome() == QueryOutcome::NotQueried;
}

// Records and the plain list of them that RunRefresh takes.
struct Records {
    // owned keeps the records alive and list points at the same objects in the same order, so
    // index i means the same record in both. Growing owned moves the unique_ptrs but not the
    // records behind them, which is why the pointers in list stay valid.
    std::vector<std::unique_ptr<GameServer>> owned;
    std::vector<GameServer*> list;

    GameServer& Add(std::unique_ptr<GameServer> record) {
        owned.push_back(std::move(record));
        // The pointer is taken from owned after the move, since the parameter no longer holds the
        // record by then.
        list.push_back(owned.back().get());
        return *owned.back();
    }
    GameServer& operator[](std::size_t i) const { return *owned[i]; }
    std::size_t size() const { return owned.size(); }
};

// Records are made in the farm's own order, so records[i] belongs to farm server i. The tests rely
// on this when they compare a record with farm.ServerAt(i) or work out what behaviour server i was
// given. Each call makes fresh old records for the same servers.
Records RecordsFor(const ServerFarm& farm) {
    Records records;
    for (std::size_t i = 0; i < farm.Size(); ++i) {
        records.Add(OldRecord(farm.Host(), farm.PortOf(i)));
    }
    return records;
}

// Fast mode with its two waits. The resend can happen only when resendAfter is shorter than
// timeout: with 150 ms and 1000 ms a silent server is asked once, with 150 ms and 100 ms twice.
// Fields not named here keep the defaults of RefreshSettings.
RefreshSettings Fast(std::chrono::milliseconds timeout, std::chrono::milliseconds resendAfter) {
    RefreshSettings settings;
    settings.fast = true;
    settings.timeout = timeout;
    settings.resendAfter = resendAfter;
    return settings;
}

// The mode with a fixed number of queries at once. No resend delay is set, as this mode is
// expected to send each query once, whatever is lost.
RefreshSettings Off(int concurrency, std::chrono::milliseconds timeout) {
    RefreshSettings settings;
    settings.fast = false;
    settings.concurrency = concurrency;
    settings.timeout = timeout;
    return settings;
}

// A UDP port on loopback where nothing listens: the kernel refuses datagrams to it.
std::uint16_t ClosedPort() {
    // The address starts zeroed, so the bind asks for port 0 and the kernel picks a free one,
    // which getsockname then reads back. The descriptor closes on return, and that is what leaves
    // the port without a listener.
    const test::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// The info pairs without "ping", whose value is a measured time.
std::vector<InfoMap::Pair> InfoWithoutPing(const GameServer& record) {
    // The pairs keep their order, so comparing two of these lists also compares the order in which
    // the info was stored. Two queries of one server measure different times, and with "ping" left
    // in, equal records would look different.
    std::vector<InfoMap::Pair> pairs;
    for (const auto& pair : record.info.Pairs()) {
        if (pair.first != "ping") {
            pairs.push_back(pair);
        }
    }
    return pairs;
}

int OpenDescriptors() {
    // Reading the directory takes a descriptor of its own, which is listed and counted too.
    // Baseline and later counts both include it, so it cancels out when DescriptorWatch subtracts
    // one from the other.
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Counts this process's open descriptors on a thread of its own while it lives.
class DescriptorWatch {
public:
    // Members are initialised in the order they are declared, so baseline_ is ready when peak_ is
    // set from it. The thread starts in the body, once stop_ and peak_ exist. Whatever is open
    // before this point, such as the farm's or a peer's sockets, belongs to the baseline and is
    // not charged to the refresh.
    DescriptorWatch() : baseline_(OpenDescriptors()), peak_(baseline_) {
        thread_ = std::thread([this] {
            while (!stop_) {
                // The load and the store are separate steps, which is enough because this thread
                // is the sole writer of peak_ after construction. The count is sampled every 2 ms,
                // so the peak is the highest count seen at those moments.
                peak_ = std::max(peak_.load(), OpenDescriptors());
                std::this_thread::sleep_for(2ms);
            }
        });
    }
    // A std::thread that is still joinable when destroyed ends the program, so the watch has to be
    // stopped even when a failed ASSERT leaves the test before PeakAdded is called.
    ~DescriptorWatch() { Stop(); }
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

    // The most descriptors open at once beyond those open at the start.
    int PeakAdded() {
        // Joining first makes the peak final before it is read. It also ends the watch:
        // descriptors opened later do not count, and a second call gives the same number.
        Stop();
        return peak_ - baseline_;
    }

private:
    // May run twice, once from PeakAdded and again from the destructor. The second time the thread
    // is no longer joinable and nothing happens.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    const int baseline_;
    std::atomic<int> peak_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// ---- Each query ends as Query() would end it --------------------------------------------------

TEST(RefreshEngine, EndsEveryQueryAsQueryDoes) {
    ServerFarm farm;
    // The order matters further down: row i becomes farm server i, target i and record i. The
    // checks after the loop pick record 0 as the answering server and record 3 as the one with the
    // wrong header, so a new row belongs after those.
    const struct {
        const char* what;
        Behaviour behaviour;
        QueryOutcome outcome;
    } cases[] = {
        {"answering", Behaviour::Normal, QueryOutcome::Answered},
        {"silent", Behaviour::Silent, QueryOutcome::NoReply},
        {"slow", Behaviour::Slow, QueryOutcome::Answered},
        {"wrong header", Behaviour::WrongHeader, QueryOutcome::WrongHeader},
        {"truncated", Behaviour::Truncated, QueryOutcome::Answered},
        {"empty datagram", Behaviour::Empty, QueryOutcome::NoReply},
        {"oversized datagram", Behaviour::Oversized, QueryOutcome::NoReply},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        farm.Add(LabServer(cases[i].behaviour, i, 100));
    }
    farm.Start();
    const std::uint16_t closed = ClosedPort();
    struct Target {
        std::string what;
        std::string host;
        std::uint16_t port;
        QueryOutcome outcome;
    };
    std::vector<Target> targets;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        targets.push_back({cases[i].what, farm.Host(), farm.PortOf(i), cases[i].outcome});
    }
    targets.push_back({"port unreachable", "127.0.0.1", closed, QueryOutcome::NoReply});
    // The same server as the first target, reached by name instead of address, so a host that has
    // to be resolved must give the same result as a numeric one.
    targets.push_back({"a host name", "localhost", farm.PortOf(0), QueryOutcome::Answered});
    // Has to stay last, because the checks below find the unresolved record at targets.size() - 1.
    targets.push_back({"a name that does not resolve", test::kUnresolvableHost, 27960,
                       QueryOutcome::CannotResolve});

    // What the blocking query makes of each server, all at once.
    Records queried;
    for (const Target& target : targets) {
        queried.Add(OldRecord(target.host, target.port)).SetTimeout(1);
    }
    std::vector<std::jthread> queries;
    for (GameServer* record : queried.list) {
        // Query() blocks until its own query has ended, so each record gets a thread and the waits
        // overlap instead of adding up. The pointer is captured by value, since the loop variable
        // changes with each turn.
        queries.emplace_back([record] { record->Query(); });
    }
    // Destroying a jthread joins it, so after this line the blocking queries have all ended and
    // their records can be read without a race.
    queries.clear();

    for (const RefreshSettings& settings : {Fast(1000ms, 300ms), Off(20, 1000ms)}) {
        SCOPED_TRACE(settings.fast ? "fast" : "off");
        Records refreshed;
        for (const Target& target : targets) {
            refreshed.Add(OldRecord(target.host, target.port));
        }
        RefreshProgress progress;
        RunRefresh(refreshed.list, settings, progress);
        // Each of the ten targets counts as queried, including the closed port and the name that
        // does not resolve. Progress therefore reaches the full number of records even when some
        // could not be asked.
        EXPECT_EQ(progress.queried, static_cast<int>(targets.size()));

        for (std::size_t i = 0; i < targets.size(); ++i) {
            SCOPED_TRACE(targets[i].what);
            const GameServer& engine = refreshed[i];
            const GameServer& query = queried[i];
            EXPECT_EQ(engine.LastOutcome(), targets[i].outcome);
            EXPECT_EQ(query.LastOutcome(), targets[i].outcome);
            // Two measured round trips are never sure to be equal, so the pings are compared by
            // kind: both say no reply or neither does, and both kept the old 77 or neither did.
            EXPECT_EQ(engine.ping == GameServer::kNoReply, query.ping == GameServer::kNoReply);
            EXPECT_EQ(engine.ping == kOldPing, query.ping == kOldPing);
            EXPECT_EQ(InfoWithoutPing(engine), InfoWithoutPing(query));
            EXPECT_EQ(engine.players, query.players);
            EXPECT_EQ(engine.bots, query.bots);
        }
        // A wrong header: the ping is measured, the "ping" pair says no reply, the old info
        // stays; a name that does not resolve changes nothing.
        const GameServer& wrong = refreshed[3];
        EXPECT_LT(wrong.ping, GameServer::kNoReply);
        EXPECT_EQ(wrong.info.Get("ping", ""), "9999");
        EXPECT_EQ(wrong.GetName(), kOldName);
        const GameServer& unresolved = refreshed[targets.size() - 1];
        EXPECT_EQ(unresolved.ping, kOldPing);
        EXPECT_EQ(unresolved.GetPlayerCount(), 1);
        EXPECT_EQ(refreshed[0].GetName(), farm.ServerAt(0)->plainHostname);
    }
}

// ---- Pacing, the in-flight window and the resend ----------------------------------------------

TEST(RefreshEngine, PacesSendsAndKeepsToTheWindow) {
    constexpr auto kTimeout = 150ms;
    constexpr auto kInterval = 20ms;
    constexpr int kServers = 12;
    // A time-out of 150 ms decides how often a silent server is asked. In the first row the resend
    // would come at 1000 ms, long after the query has ended, so 12 requests are expected; in the
    // second it comes at 100 ms, while the query still waits, so there are 24.
    const struct {
        const char* what;
        RefreshSettings settings;
        int window;
        bool paced;
        int requests; // each silent server asked once, or twice with the resend
    } cases[] = {
        {"fast", Fast(kTimeout, 1000ms), 4, true, kServers},
        {"fast with a resend", Fast(kTimeout, 100ms), 4, true, 2 * kServers},
        {"off, 3 at once", Off(3, kTimeout), 3, false, kServers},
        {"off, 0 counts as 1", Off(0, kTimeout), 1, false, kServers},
        {"off, at most 20", Off(50, kTimeout), 20, false, kServers},
    };
    // The row is copied because the table is const and the copy's settings are completed below.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each row, but meant to limit fast mode alone. The rows with fast off expect
        // windows of 3, 1 and 20 from their concurrency, and the last of them would stop at 4 if
        // maxInFlight applied there as well.
        c.settings.maxInFlight = 4;
        c.settings.sendInterval = kInterval;
        // The peer records when each request arrives and answers none, so a query leaves the
        // window only through its time-out. That makes the window visible in the arrival times.
        // The records all share this one port.
        const test::UdpPeer peer(
            [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
        Records records;
        for (int i = 0; i < kServers; ++i) {
            records.Add(OldRecord("127.0.0.1", peer.Port()));
        }
        DescriptorWatch descriptors;
        RefreshProgress progress;
        const RefreshStats stats = RunRefresh(records.list, c.settings, progress);
        const int added = descriptors.PeakAdded();
        std::this_thread::sleep_for(50ms); // the last requests reach the peer's list

        // There are only 12 queries to have in flight. A concurrency of 50 counts as 20, yet the
        // peak that can be reached is min(20, 12) = 12.
        const int window = std::min(c.window, kServers);
        EXPECT_EQ(stats.peakInFlight, window);
        EXPECT_EQ(stats.requests, c.requests);
        EXPECT_LE(added, window + 1) << "a socket per query in flight, and the epoll instance";
        const std::vector<std::int64_t> arrivals = peer.Arrivals();
        // Stops the row here on a mismatch, since the loops below index the arrivals on the
        // assumption that the list is complete.
        ASSERT_EQ(static_cast<int>(arrivals.size()), c.requests);
        // Paced: never ahead of one request per interval, and a late loop catches up with at
        // most five requests at once, so that a request and the fifth after it are at least an
        // interval apart.
        constexpr auto kSlack = std::chrono::nanoseconds(1ms).count();
        const auto interval = std::chrono::nanoseconds(kInterval).count();
        for (std::size_t i = 1; i < arrivals.size() && c.paced; ++i) {
            // With a 20 ms interval, request 3 may arrive no sooner than 3 * 20 - 1 = 59 ms after
            // the first. This bounds the total sent so far; the check five requests back bounds a
            // burst after a delay, for example requests 4 and 9, which must be at least 19 ms
            // apart.
            EXPECT_GE(arrivals[i] - arrivals[0], static_cast<std::int64_t>(i) * interval - kSlack)
                << "request " << i;
            if (i >= 5) {
                EXPECT_GE(arrivals[i] - arrivals[i - 5], interval - kSlack) << "request " << i;
            }
        }
        // Holds only where each query sends once. With resends mixed in, the arrival one window
        // earlier need not belong to the query whose place was freed.
        if (c.requests == kServers) {
            // A new query starts only when one of the window has timed out. The time-out runs
            // from the stamp taken just before the send, and a loaded machine may hold the
            // sender a few milliseconds between the two; a query that did not wait at all would
            // follow the other within microseconds.
            constexpr auto kPreempted = std::chrono::nanoseconds(10ms).count();
            // With a window of 4, request 4 needs the place of request 0 and so arrives at least
            // 150 - 10 = 140 ms after it. With a window of 12 the loop does not run, as there is
            // no later request to hold back.
            for (std::size_t i = static_cast<std::size_t>(window); i < arrivals.size(); ++i) {
                EXPECT_GE(arrivals[i] - arrivals[i - static_cast<std::size_t>(window)],
                          std::chrono::nanoseconds(kTimeout).count() - kPreempted)
                    << "request " << i;
            }
        }
        for (const GameServer* record : records.list) {
            EXPECT_EQ(record->LastOutcome(), QueryOutcome::NoReply);
            EXPECT_EQ(record->ping, GameServer::kNoReply);
        }
    }
}

// Half of all requests are lost by a seeded draw that the test can repeat, so the outcome of each
// server is known beforehand. In fast mode a server is missed when both its requests are lost;
// with fast off, losing the first is enough.
TEST(RefreshEngine, ResendsOnceAndTimesTheReplyFromTheResend) {
    constexpr auto kResendAfter = 400ms;
    constexpr int kServers = 40;
    const lab::NetworkFaults faults{.lossPercent = 50, .seed = 3};
    // The time-out leaves 800 ms after the resend at 400 ms, ample for a loopback reply, so a
    // missing answer comes from the drawn loss and not from a short wait.
    for (const RefreshSettings& settings : {Fast(1200ms, kResendAfter), Off(20, 1200ms)}) {
        SCOPED_TRACE(settings.fast ? "fast" : "off");
        ServerFarm farm("127.0.0.1", faults);
        for (int i = 0; i < kServers; ++i) {
            farm.Add(LabServer(Behaviour::Normal, i));
        }
        farm.Start();
        Records records = RecordsFor(farm);
        RefreshProgress progress;
        const RefreshStats stats = RunRefresh(records.list, settings, progress);

        int firstLost = 0;
        int answeredToTheResend = 0;
        int bothLost = 0;
        for (std::size_t i = 0; i < kServers; ++i) {
            SCOPED_TRACE("server " + std::to_string(i));
            // The lab draws the same losses for the same seed: request 0, then the resend.
            const bool lostFirst = lab::LosesRequest(faults, i, 0);
            const bool lostResend = lab::LosesRequest(faults, i, 1);
            const GameServer& record = records[i];
            if (!lostFirst || (settings.fast && !lostResend)) {
                EXPECT_EQ(record.LastOutcome(), QueryOutcome::Answered);
                // Timed from the request it answered: under the resend delay either way.
                EXPECT_LT(record.ping, std::chrono::milliseconds(kResendAfter).count());
            } else {
                EXPECT_EQ(record.LastOutcome(), QueryOutcome::NoReply);
                EXPECT_EQ(record.ping, GameServer::kNoReply);
            }
            firstLost += lostFirst ? 1 : 0;
            answeredToTheResend += lostFirst && !lostResend ? 1 : 0;
            bothLost += lostFirst && lostResend ? 1 : 0;
        }
        // An exact count: one resend for each lost first request, and none for servers that had
        // already answered when the delay ran out.
        EXPECT_EQ(stats.resends, settings.fast ? firstLost : 0);
        // Without such servers the check on the ping above would pass without having tested a
        // resend at all. A changed seed or loss rate has to keep both kinds of case.
        EXPECT_GT(answeredToTheResend, 0) << "the seed gives no case to look at";
        EXPECT_GT(bothLost, 0) << "the seed gives no case to look at";
    }
}

// ---- Cancel -----------------------------------------------------------------------------------

TEST(RefreshEngine, CancelEndsPromptlyAndLeavesUnfinishedRecordsAsTheyWere) {
    constexpr int kEach = 30;
    ServerFarm farm;
    for (int i = 0; i < 2 * kEach; ++i) {
        // Even servers answer at once, odd ones after 5 seconds. That leaves a long stretch in
        // which exactly half of the queries are finished, and the cancel falls into it.
        farm.Add(LabServer(i % 2 == 0 ? Behaviour::Normal : Behaviour::Slow, i, 5000));
    }
    farm.Start();
    Records records = RecordsFor(farm);
    RefreshProgress progress;
    // Runs on its own thread so that the test can cancel from outside. Records and progress are
    // declared before the jthread and so outlive it: if an ASSERT below leaves the test early, the
    // jthread's destructor still waits for the refresh while both exist.
    std::jthread refresh([&] { RunRefresh(records.list, Fast(10'000ms, 1000ms), progress); });
    const auto deadline = Clock::now() + 10s;
    // The deadline keeps a refresh that never reaches 30 answers from hanging the test; the ASSERT
    // after the loop then reports it.
    while (progress.queried < kEach && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(progress.queried, kEach) << "the answering servers did not all answer";
    const Clock::time_point cancelled = Clock::now();
    progress.cancel = true;
    refresh.join();
    const int took = MillisecondsSince(cancelled);
    std::printf("the refresh ended %d ms after the cancel\n", took);
    EXPECT_LT(took, 1000) << "it waited for the slow servers";

    // Still 30 after the refresh has ended: queries dropped by a cancel do not count as queried,
    // and their records keep the outcome NotQueried, as IsOld requires below.
    EXPECT_EQ(progress.queried, kEach);
    for (int i = 0; i < 2 * kEach; ++i) {
        SCOPED_TRACE("server " + std::to_string(i));
        const GameServer& record = records[static_cast<std::size_t>(i)];
        if (i % 2 == 0) {
            EXPECT_EQ(record.LastOutcome(), QueryOutcome::Answered);
            EXPECT_EQ(record.GetName(), farm.ServerAt(static_cast<std::size_t>(i))->plainHostname);
        } else {
            EXPECT_TRUE(IsOld(record));
        }
    }

    // Cancelled before it starts: nothing is asked.
    Records untouched = RecordsFor(farm);
    RefreshProgress cancelledEarly;
    // Set before RunRefresh is called, so the flag has to be looked at before the first send and
    // must not be reset when the refresh begins.
    cancelledEarly.cancel = true;
    EXPECT_EQ(RunRefresh(untouched.list, Fast(1000ms, 300ms), cancelledEarly).requests, 0);
    EXPECT_EQ(cancelledEarly.queried, 0);
    EXPECT_TRUE(std::all_of(untouched.list.begin(), untouched.list.end(),
                            [](const GameServer* record) { return IsOld(*record); }));
}

// ---- Pings ------------------------------------------------------------------------------------

// The signal handler that holds up the thread it interrupts, as a busy loop would.
constexpr auto kStall = 300ms;
void Stall(int) {
    // The whole pause goes into the nanosecond part, which has to stay below one second, so kStall
    // cannot be raised to 1000 ms without filling in the seconds as well. nanosleep is among the
    // functions a signal handler may call.
    const timespec pause{0, std::chrono::nanoseconds(kStall).count()};
    ::nanosleep(&pause, nullptr);
}

// The signal comes about 30 ms after the start and holds the thread until about 330 ms, while the
// reply reaches the socket at about 100 ms. A ping taken from the loop's own clock would be over
// 300; taken from the arrival stamp it stays near 100. The two bounds below tell these apart.
TEST(RefreshEngine, PingsComeFromTheKernelsArrivalStampNotFromWhenTheLoopGotRoundToIt) {
    constexpr int kLatency = 100;
    ServerFarm farm("127.0.0.1", lab::NetworkFaults{.latencyMs = kLatency});
    farm.Add(LabServer(Behaviour::Normal, 0));
    farm.Start();
    Records records = RecordsFor(farm);

    struct sigaction stall {};
    // The flags stay zero, so SA_RESTART is not set and a wait interrupted by the signal can
    // return with EINTR. The refresh has to carry on after that, as the record is still expected
    // to be answered.
    stall.sa_handler = Stall;
    struct sigaction old {};
    ASSERT_EQ(::sigaction(SIGUSR2, &stall, &old), 0);
    RefreshProgress progress;
    std::jthread refresh([&] { RunRefresh(records.list, Fast(3000ms, 1000ms), progress); });
    // Held up while the reply arrives: the loop reads it some 200 ms late.
    std::this_thread::sleep_for(30ms);
    ::pthread_kill(refresh.native_handle(), SIGUSR2);
    // The join comes before the old handler is put back. The default action of SIGUSR2 ends the
    // process, so the handler must stay in place until the signal can no longer be pending for
    // that thread.
    refresh.join();
    ::sigaction(SIGUSR2, &old, nullptr);

    ASSERT_EQ(records[0].LastOutcome(), QueryOutcome::Answered);
    EXPECT_GE(records[0].ping, kLatency);
    EXPECT_LT(records[0].ping, std::chrono::milliseconds(kStall).count())
        << "the ping includes the time the loop was held up";
}

// The query's own reply gives the first sample and further requests give the rest, each sent after
// the one before it has ended. The late requests show that the median is used: samples of 50, 50,
// 50, 50 and 350 ms have a median of 50, but a mean of 110.
TEST(RefreshEngine, PingIsTheMedianOfSamplesTakenOneAtATime) {
    constexpr int kServers = 12;
    const struct {
        const char* what;
        lab::NetworkFaults faults;
        bool fast;
        int samples;
    } cases[] = {
        // Every fifth request is 300 ms late: one sample in five of each server.
        {"fast, spikes", {.latencyMs = 50, .spikeEvery = 5}, true, 5},
        {"one at a time, spikes", {.latencyMs = 50, .spikeEvery = 5}, false, 5},
        {"each server its own latency", {.latencyMs = 20, .spreadMs = 60}, true, 3},
        {"one sample, as before", {.latencyMs = 50, .spikeEvery = 5}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerFarm farm("127.0.0.1", c.faults);
        for (int i = 0; i < kServers; ++i) {
            farm.Add(LabServer(Behaviour::Normal, i));
        }
        farm.Start();
        Records records = RecordsFor(farm);
        RefreshSettings settings = c.fast ? Fast(3000ms, 1000ms) : Off(4, 3000ms);
        settings.pingSamples = c.samples;
        RefreshProgress progress;
        const RefreshStats stats = RunRefresh(records.list, settings, progress);
        // The status request is itself a sample, so five samples for 12 servers take 12 * 4 = 48
        // further requests and 60 in all.
        EXPECT_EQ(stats.sampleRequests, kServers * (c.samples - 1));
        EXPECT_EQ(stats.requests, kServers * c.samples);
        for (int i = 0; i < kServers; ++i) {
            SCOPED_TRACE(i);
            const GameServer& record = records[static_cast<std::size_t>(i)];
            ASSERT_EQ(record.LastOutcome(), QueryOutcome::Answered);
            // The lab's undisturbed delay for this one server. It differs between servers when
            // spreadMs is set, so the bounds are worked out for each record instead of once for
            // the row.
            const int least =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     lab::BaseDelay(c.faults, static_cast<std::size_t>(i)))
                                     .count());
            EXPECT_GE(record.ping, least);
            // The allowance of 40 ms covers scheduling on a loaded machine and is far below a
            // spike. With a base of 50 ms the limit is 90, which the mean of 110 would break.
            EXPECT_LT(record.ping, least + 40) << "a spike moved the shown ping";
            EXPECT_EQ(record.info.GetInt("ping", "0"), record.ping);
            EXPECT_EQ(record.pingSamples.sent, c.samples);
            EXPECT_EQ(record.pingSamples.lost, 0);
            EXPECT_LE(record.pingSamples.min, record.ping);
            // The late sample must be kept in the maximum though it does not move the shown ping.
            // With a single sample the maximum and the ping are the same measurement. The row with
            // three samples has no spikes, so nothing is expected of its maximum.
            if (c.samples == 5) {
                EXPECT_GE(record.pingSamples.max, least + c.faults.spikeMs);
            } else if (c.samples == 1) {
                EXPECT_EQ(record.pingSamples.max, record.ping);
            }
            // Overlapping samples would queue behind one another and measure each other's delay,
            // so the farm is asked whether it saw two requests to this server at once.
            EXPECT_EQ(farm.OverlapCount(static_cast<std::size_t>(i)), 0)
                << "two requests in flight to one server";
            EXPECT_EQ(farm.RequestCount(static_cast<std::size_t>(i)), c.samples);
        }
    }
}

// The Quake 3 family's samples are answered with "infoResponse", not the status reply: while
// one record of a server listed twice takes samples, the other still gets its status reply.
TEST(RefreshEngine, AServerListedTwiceIsQueriedAndSampledTwice) {
    constexpr int kLatency = 30;
    ServerFarm farm("127.0.0.1", lab::NetworkFaults{.latencyMs = kLatency});
    farm.Add(LabServer(Behaviour::Normal, 0));
    farm.Start();
    Records records;
    records.Add(OldRecord(farm.Host(), farm.PortOf(0)));
    records.Add(OldRecord(farm.Host(), farm.PortOf(0)));
    RefreshSettings settings = Fast(3000ms, 1000ms);
    // The second query goes out while the first takes its samples.
    settings.sendInterval = 100ms;
    settings.pingSamples = 3;
    RefreshProgress progress;
    RunRefresh(records.list, settings, progress);
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].LastOutcome(), QueryOutcome::Answered);
        // The name comes from the status reply. If a sample's reply had been taken for the second
        // record's answer, that record could be left with its old name.
        EXPECT_NE(records[i].GetName(), kOldName);
        EXPECT_GE(records[i].ping, kLatency);
        EXPECT_LT(records[i].ping, kLatency + 40);
        EXPECT_EQ(records[i].pingSamples.sent, 3);
        EXPECT_EQ(records[i].pingSamples.lost, 0);
    }
}

// Loss is drawn for each request at 20 percent, so some queries lose request and resend alike,
// about 0.2 * 0.2 = 4 percent of them. The loss share is measured over the further samples of the
// servers that did answer.
TEST(RefreshEngine, SamplesLostOnTheWayShowAsLoss) {
    constexpr int kServers = 40;
    constexpr int kLossPercent = 20;
    ServerFarm farm("127.0.0.1",
                    lab::NetworkFaults{.latencyMs = 10, .lossPercent = kLossPercent, .seed = 5});
    for (int i = 0; i < kServers; ++i) {
        farm.Add(LabServer(Behaviour::Normal, i));
    }
    // Its samples answered, but not its query: a silent server lost its one sample.
    farm.Add(LabServer(Behaviour::Silent, kServers));
    farm.Start();
    Records records = RecordsFor(farm);
    RefreshSettings settings = Fast(400ms, 150ms);
    settings.pingSamples = 10;
    RefreshProgress progress;
    const Clock::time_point start = Clock::now();
    RunRefresh(records.list, settings, progress);
    const int took = MillisecondsSince(start);

    int sent = 0;
    int lost = 0;
    for (int i = 0; i < kServers; ++i) {
        const GameServer& record = records[static_cast<std::size_t>(i)];
        if (record.LastOutcome() != QueryOutcome::Answered) {
            continue; // both the request and the resend lost
        }
        // The query's own reply came back; the further samples were lost at random.
        sent += record.pingSamples.sent - 1;
        lost += record.pingSamples.lost;
        EXPECT_GE(record.ping, 10);
        EXPECT_LT(record.ping, 50);
        EXPECT_EQ(farm.OverlapCount(static_cast<std::size_t>(i)), 0);
    }
    // Makes sure the share rests on enough samples. At nine each, 23 answered servers give 207;
    // all 40 would give 360.
    ASSERT_GT(sent, 200);
    const double share = static_cast<double>(lost) / sent;
    EXPECT_NEAR(share, kLossPercent / 100.0, 0.07) << lost << " of " << sent;
    const GameServer& silent = records[kServers];
    EXPECT_EQ(silent.LastOutcome(), QueryOutcome::NoReply);
    // Ten samples were asked for, yet one is sent and lost: a server that does not answer its
    // query is not sampled further, and the request and its resend count together as a single
    // sample.
    EXPECT_EQ(silent.pingSamples, (PingSamples{.sent = 1, .lost = 1}));
    EXPECT_DOUBLE_EQ(silent.pingSamples.Loss(), 1.0);
    // Nine samples, each waited for at most 400 ms: bounded however many are lost.
    EXPECT_LT(took, 20'000);
}

// The farm delays its UDP replies by 200 ms, while the kernel answers an echo to loopback with no
// such delay. A ping below 200 must therefore come from the echo and one of 200 or more from the
// UDP reply.
TEST(RefreshEngine, TakesThePingFromTheIcmpEchoWhenSwitchedOn) {
    constexpr int kLatency = 200;
    IcmpPinger pinger;
    if (!pinger.IsLoaded()) {
        GTEST_SKIP() << "this process may open no ICMP socket";
    }
    ServerFarm farm("127.0.0.1", lab::NetworkFaults{.latencyMs = kLatency});
    farm.Add(LabServer(Behaviour::Normal, 0));
    farm.Start();
    const struct {
        const char* what;
        bool enabled;
        const char* host;
        bool echo; // the loopback echo answers at once, the UDP reply comes late
        int samples = 1;
    } cases[] = {
        {"on", true, "127.0.0.1", true},
        {"off", false, "127.0.0.1", false},
        {"on, host stored as a name", true, "localhost", false},
        {"on, three echoes", true, "127.0.0.1", true, 3},
        // No echo comes back: the reply's round trip, as with one sample.
        {"on, host stored as a name, three samples", true, "localhost", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One pinger serves all rows and is switched between refreshes. The settings hold a plain
        // pointer to it, so it has to outlive each refresh.
        pinger.SetEnabled(c.enabled);
        Records records;
        records.Add(OldRecord(c.host, farm.PortOf(0)));
        RefreshSettings settings = Fast(3000ms, 1000ms);
        settings.icmp = &pinger;
        settings.pingSamples = c.samples;
        RefreshProgress progress;
        const RefreshStats stats = RunRefresh(records.list, settings, progress);
        ASSERT_EQ(records[0].LastOutcome(), QueryOutcome::Answered);
        // Holds for the rows with three samples as well: no further UDP requests are sent, not
        // even for the host name, where no echo comes back and the ping falls back to the single
        // round trip.
        EXPECT_EQ(stats.requests, 1) << "echoes are the samples";
        if (c.echo) {
            EXPECT_LT(records[0].ping, kLatency);
            EXPECT_EQ(records[0].pingSamples.sent, c.samples);
            EXPECT_EQ(records[0].pingSamples.lost, 0);
        } else {
            EXPECT_GE(records[0].ping, kLatency);
            // An echo that could not be used is not counted as a lost sample, so the fallback does
            // not make a server that answered look lossy.
            EXPECT_EQ(records[0].pingSamples.lost, 0);
        }
    }
}

TEST(RefreshEngine, EchoesThatGetNoReplyHoldUpNeitherTheOtherQueriesNorACancel) {
    constexpr int kServers = 20;
    constexpr int kEchoTimeout = 1000;
    // The work runs inside this lambda, which hands back plain integers, and the checks are made
    // on those afterwards. The order of the returned vector is therefore a contract with the
    // indexes used below.
    CHILD_VALUES_OR_SKIP(values, [] {
        test::EnterPrivateNetwork();
        // Has to follow the move into the private network, or the setting would be written for the
        // network the test was started in. It makes the kernel ignore echo requests, so each echo
        // waits out its full time-out.
        test::WriteNetworkSetting("ipv4/icmp_echo_ignore_all", "1");
        // Created after the private network is entered, because a socket belongs to the network
        // namespace in which it was opened.
        const IcmpPinger pinger({IcmpSocketKind::Datagram, IcmpSocketKind::Raw}, kEchoTimeout);
        if (!pinger.IsLoaded()) {
            throw test::Unsupported{"this process may open no ICMP socket"};
        }
        ServerFarm farm;
        for (int i = 0; i < kServers; ++i) {
            farm.Add(LabServer(Behaviour::Normal, i));
        }
        farm.Start();
        RefreshSettings settings = Fast(3000ms, 1000ms);
        settings.icmp = &pinger;

        Records records = RecordsFor(farm);
        RefreshProgress progress;
        Clock::time_point start = Clock::now();
        RunRefresh(records.list, settings, progress);
        const int whole = MillisecondsSince(start);
        int answered = 0;
        int slowest = 0;
        for (const GameServer* record : records.list) {
            answered += record->LastOutcome() == QueryOutcome::Answered ? 1 : 0;
            slowest = std::max(slowest, record->ping);
        }

        Records again = RecordsFor(farm);
        RefreshProgress cancelled;
        start = Clock::now();
        std::jthread canceller([&] {
            // By 200 ms the loopback replies should have come, but the echoes still have some 800
            // ms to wait. The cancel thus falls in the stretch where queries are held up by their
            // echoes alone.
            std::this_thread::sleep_for(200ms);
            cancelled.cancel = true;
        });
        RunRefresh(again.list, settings, cancelled);
        const int untilCancelled = MillisecondsSince(start);
        return std::vector<int>{whole, answered, slowest, untilCancelled, cancelled.queried};
    });
    ASSERT_EQ(values.size(), 5U);
    const int whole = values[0];
    std::printf("%d echoes without reply, %d ms each: the refresh took %d ms\n", kServers,
                kEchoTimeout, whole);
    EXPECT_GE(whole, kEchoTimeout) << "no echo was waited for";
    // Waited for in turn, 20 echoes of 1000 ms would take 20 seconds; together they take little
    // more than one. The limit of 10 seconds lies well between the two.
    EXPECT_LT(whole, kServers * kEchoTimeout / 2) << "the echoes were waited for one by one";
    EXPECT_EQ(values[1], kServers);
    EXPECT_LT(values[2], kEchoTimeout) << "without an echo the ping is the UDP round trip";
    EXPECT_LT(values[3], kEchoTimeout) << "the cancel waited for the echoes";
    // A query whose reply has come but whose echo is still awaited is not finished, so none had
    // been counted when the cancel came.
    EXPECT_EQ(values[4], 0);
}

// ---- Many servers -----------------------------------------------------------------------------

TEST(RefreshEngine, ThousandsOfServersWithDescriptorsBoundedByTheWindow) {
    constexpr int kServers = 2000;
    constexpr int kWindow = 200;
    ServerFarm farm;
    for (int i = 0; i < kServers; ++i) {
        // One server in ten is silent and holds its place in the window for the whole time-out.
        // With 2000 servers and 200 places, the places have to be used again and again for the
        // refresh to finish.
        farm.Add(LabServer(i % 10 == 0 ? Behaviour::Silent : Behaviour::Normal, i));
    }
    farm.Start();
    Records records = RecordsFor(farm);
    RefreshSettings settings = Fast(500ms, 200ms);
    settings.maxInFlight = kWindow;
    settings.sendInterval = 50us;

    DescriptorWatch descriptors;
    RefreshProgress progress;
    const RefreshStats stats = RunRefresh(records.list, settings, progress);
    // At most one socket for each of the 200 places and one descriptor for the epoll instance,
    // however many servers are listed.
    EXPECT_LE(descriptors.PeakAdded(), kWindow + 1);
    EXPECT_LE(stats.peakInFlight, kWindow);
    EXPECT_EQ(progress.queried, kServers);
    for (int i = 0; i < kServers; ++i) {
        const GameServer& record = records[static_cast<std::size_t>(i)];
        // Stops at the first wrong record, so that a general failure does not print thousands of
        // lines.
        ASSERT_EQ(record.LastOutcome(),
                  i % 10 == 0 ? QueryOutcome::NoReply : QueryOutcome::Answered)
            << "server " << i;
    }
}

// In fast mode the queries share a socket: a silent server waits out its time-out in a map
// entry, not in one of a bounded number of sockets, so thousands of silent servers among live
// ones all end about one time-out after the last request, with true pings.
TEST(RefreshEngine, SilentServersHoldNoSocketInFastMode) {
    constexpr int kServers = 3000;
    constexpr int kSilent = kServers / 2;
    constexpr int kLatency = 50;
    constexpr auto kTimeout = 3000ms;
    ServerFarm farm("127.0.0.1", lab::NetworkFaults{.latencyMs = kLatency});
    for (int i = 0; i < kServers; ++i) {
        farm.Add(LabServer(i % 2 == 0 ? Behaviour::Silent : Behaviour::Normal, i));
    }
    farm.Start();
    Records records = RecordsFor(farm);
    // The resend at 300 ms falls well within the time-out of 3000 ms, so each silent server is
    // asked a second time and then still waits in its map entry.
    RefreshSettings settings = Fast(kTimeout, 300ms);
    settings.sendInterval = 50us;

    DescriptorWatch descriptors;
    RefreshProgress progress;
    const Clock::time_point start = Clock::now();
    const RefreshStats stats = RunRefresh(records.list, settings, progress);
    const int took = MillisecondsSince(start);
    const auto sending = std::chrono::duration_cast<std::chrono::milliseconds>(stats.sending);
    std::printf("%d servers, half silent: %d ms, the last request at %d ms, at most %d in flight\n",
                kServers, took, static_cast<int>(sending.count()), stats.peakInFlight);
    EXPECT_LE(descriptors.PeakAdded(), 2) << "the epoll instance and one shared socket";
    // The silent queries are sure to overlap only when the last request left long before the first
    // one timed out. On a machine too slow for that, the peak says nothing and is not checked.
    if (sending < kTimeout / 2) {
        // Every silent server in flight at once: more than a socket each would have allowed.
        EXPECT_GE(stats.peakInFlight, kSilent);
    }
    // Each query ends within its own time-out: none waited for room.
    EXPECT_LT(took, (sending + kTimeout + 1500ms).count());
    // All replies arrive at one socket, so its receive buffer has to hold what comes in while the
    // loop is busy. A dropped reply would show as a server that did not answer.
    EXPECT_EQ(stats.receiveDrops, 0);
    EXPECT_GT(stats.receiveBuffer, 0);
    std::vector<int> pings;
    for (int i = 0; i < kServers; ++i) {
        const GameServer& record = records[static_cast<std::size_t>(i)];
        ASSERT_EQ(record.LastOutcome(), i % 2 == 0 ? QueryOutcome::NoReply : QueryOutcome::Answered)
            << "server " << i;
        if (i % 2 != 0) {
            // With a shared socket the reply has to be matched to its query by the sender. Each
            // record must carry the name of its own server, not merely some server's.
            ASSERT_EQ(record.GetName(), farm.ServerAt(static_cast<std::size_t>(i))->plainHostname)
                << "server " << i << " took another server's reply";
            pings.push_back(record.ping);
        }
    }
    std::sort(pings.begin(), pings.end());
    EXPECT_GE(pings.front(), kLatency);
    // The median is held to a tight bound and single pings are not, so a few replies delayed by
    // the machine do not fail the test, while a general delay from reading thousands of replies
    // would.
    EXPECT_LT(pings[pings.size() / 2], kLatency + 25) << "the median ping";
}

// A reply is taken only from the address and port the request went to: the same reply from
// another port of the server's address, or from its port on another address, is dropped.
class ImpostorPeer {
public:
    // answer: whether the true server answers too (after the impostors).
    explicit ImpostorPeer(bool answer) : answer_(answer) {
        // The first impostor has the right address and a port of its own, picked by the kernel. It
        // can always be tried, even where a second loopback address cannot be bound.
        impostors_.push_back(Bind("127.0.0.1", 0));
        // Another loopback address at the same port, where the machine routes 127.0.0.0/8 and
        // the port is free there too.
        for (int attempt = 0; attempt < 20 && impostors_.size() < 2; ++attempt) {
            // The loop runs at least once, so the true socket and its port are always set. Each
            // further attempt replaces the socket, which closes the old one, and tries the new
            // port on the other address. After 20 failures the last true socket is kept and one
            // impostor remains.
            genuine_ = Bind("127.0.0.1", 0);
            port_ = PortOf(genuine_.get());
            if (test::UniqueFd other = Bind("127.0.0.2", port_); other.get() >= 0) {
                impostors_.push_back(std::move(other));
            }
        }
        // Started last, when the sockets and the port have reached their final values. From then
        // on the thread uses them without a lock, because nothing changes them any more.
        thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
    }

    std::uint16_t Port() const { return port_; }
    std::size_t Impostors() const { return impostors_.size(); }

    // A well-formed status reply, the same for impostors and the true server apart from the name.
    // Nothing in its contents could give a reason to reject it, so a refresh that drops it must
    // have gone by the sender's address.
    static std::string Reply(const std::string& name) {
        return std::string("\xFF\xFF\xFF\xFF") + "statusResponse\n\\sv_hostname\\" + name +
               "\\sv_maxclients\\8\n";
    }

private:
    static test::UniqueFd Bind(const char* host, std::uint16_t port) {
        test::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host, &address.sin_addr);
        // On failure the opened socket closes with fd and the caller gets a descriptor of -1,
        // which the constructor tests for. A port of 0 lets the kernel choose.
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return test::UniqueFd(-1);
        }
        return fd;
    }
    static std::uint16_t PortOf(int fd) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    void Serve(const std::stop_token& stop) {
        char buffer[2048];
        while (!stop.stop_requested()) {
            pollfd waiting{genuine_.get(), POLLIN, 0};
            // The wait is cut into pieces of 20 ms so that a stop request is noticed soon, even
            // when no datagram arrives. A time-out and an error both lead back to the check of the
            // stop token.
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            sockaddr_in from{};
            socklen_t length = sizeof from;
            if (::recvfrom(genuine_.get(), buffer, sizeof buffer, 0,
                           reinterpret_cast<sockaddr*>(&from), &length) < 0) {
                continue;
            }
            const auto send = [&](int fd, const std::string& name) {
                const std::string reply = Reply(name);
                ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                         length);
            };
            // The impostors answer first and the true server 30 ms later. A refresh that took the
            // first reply to arrive would store the name "impostor", and one that ended the query
            // on a wrong sender would miss the true reply.
            for (const test::UniqueFd& impostor : impostors_) {
                send(impostor.get(), "impostor");
            }
            if (answer_) {
                std::this_thread::sleep_for(30ms);
                send(genuine_.get(), "genuine");
            }
        }
    }

    bool answer_;
    test::UniqueFd genuine_;
    std::uint16_t port_ = 0;
    std::vector<test::UniqueFd> impostors_;
    // Declared last and so destroyed first: the jthread asks Serve to stop and joins it before the
    // sockets it uses are closed.
    std::jthread thread_;
};

TEST(RefreshEngine, TakesRepliesOnlyFromTheAddressAndPortItAsked) {
    for (const RefreshSettings& settings : {Fast(600ms, 300ms), Off(20, 600ms)}) {
        SCOPED_TRACE(settings.fast ? "fast" : "off");
        for (const bool answer : {true, false}) {
            SCOPED_TRACE(answer ? "the server answers after the impostors" : "only impostors");
            const ImpostorPeer peer(answer);
            if (peer.Impostors() < 2) {
                std::printf("127.0.0.2 cannot be bound here: only a wrong port is tried\n");
            }
            Records records;
            records.Add(OldRecord("127.0.0.1", peer.Port()));
            RefreshProgress progress;
            RunRefresh(records.list, settings, progress);
            if (answer) {
                ASSERT_EQ(records[0].LastOutcome(), QueryOutcome::Answered);
                EXPECT_EQ(records[0].GetName(), "genuine");
                // The impostors' replies come at once and the true one after 30 ms, so a smaller
                // ping would have been timed from a reply that should have been dropped.
                EXPECT_GE(records[0].ping, 30);
            } else {
                EXPECT_EQ(records[0].LastOutcome(), QueryOutcome::NoReply);
                EXPECT_EQ(records[0].GetName(), kOldName);
            }
        }
    }
}

// Two shortages are tried in both modes. With room for a few sockets the refresh has to finish all
// servers by using those again; with room for the epoll instance alone, no query can get a socket
// and each must end without touching its record.
TEST(RefreshEngine, WaitsForASocketWhenTheProcessHasNoneLeft) {
    constexpr int kServers = 200;
    constexpr int kRoom = 8; // the epoll instance and 7 sockets
    CHILD_VALUES_OR_SKIP(values, [] {
        ServerFarm farm;
        for (int i = 0; i < kServers; ++i) {
            farm.Add(LabServer(Behaviour::Normal, i));
        }
        farm.Start();
        // One refresh with descriptors to spare first: UndefinedBehaviorSanitizer's first check
        // of each type (in the lab's thread too) opens descriptors of its own.
        {
            Records warmUp = RecordsFor(farm);
            RefreshProgress progress;
            RunRefresh(warmUp.list, Fast(3000ms, 1000ms), progress);
        }
        std::vector<int> results;
        // Connected sockets wait for one another; a shared one, once had, serves every query.
        for (const int room : {kRoom, 1, kRoom, 1}) {
            // Each run adds four results, so the first two runs find fewer than eight and have
            // fast off, and the last two are fast. Each mode thus meets room for 8 first and then
            // room for 1.
            const RefreshSettings settings =
                results.size() < 8 ? Off(20, 3000ms) : Fast(3000ms, 1000ms);
            Records records = RecordsFor(farm);
            // Lowered after the farm and the records exist and put back straight after the
            // refresh, so that the shortage meets RunRefresh and not the code around it.
            const rlimit limit = LeaveRoomFor(room);
            RefreshProgress progress;
            const RefreshStats stats = RunRefresh(records.list, settings, progress);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            int answered = 0;
            int untouched = 0;
            for (const GameServer* record : records.list) {
                answered += record->LastOutcome() == QueryOutcome::Answered ? 1 : 0;
                // Counts the records whose query ended for want of a socket and whose ping is
                // still 77. The outcome is new but the data is not, which is why IsOld would not
                // fit here.
                untouched +=
                    record->LastOutcome() == QueryOutcome::ConnectFailed && record->ping == kOldPing
                        ? 1
                        : 0;
            }
            results.insert(results.end(),
                           {answered, untouched, stats.peakInFlight, progress.queried});
        }
        return results;
    });
    ASSERT_EQ(values.size(), 16U);
    // The results lie in blocks of eight for each mode: offsets 0 to 3 belong to the run with room
    // for 8 and offsets 4 to 7 to the run with room for 1, each as answered, untouched, peak in
    // flight and queried.
    for (const std::size_t mode : {0U, 8U}) {
        SCOPED_TRACE(mode == 0 ? "off" : "fast");
        // Room for a few sockets: every server; with a socket each, in turn, never more at once
        // than there is room for.
        EXPECT_EQ(values[mode + 0], kServers);
        EXPECT_GE(values[mode + 2], 1);
        // Limited with fast off alone, where each query in flight holds one of the 7 sockets. In
        // fast mode one shared socket carries them all, so the peak may be higher.
        if (mode == 0) {
            EXPECT_LE(values[mode + 2], kRoom - 1);
        }
        EXPECT_EQ(values[mode + 3], kServers);
        // Room for none: each query ends at once as one that could not connect, record
        // unchanged.
        EXPECT_EQ(values[mode + 4], 0);
        EXPECT_EQ(values[mode + 5], kServers);
        EXPECT_EQ(values[mode + 6], 0);
        EXPECT_EQ(values[mode + 7], kServers);
    }
}

// Without the epoll instance nothing can be waited for, so the refresh as a whole fails and says
// so in its stats. This differs from having no socket for the queries, where each record still
// ends as ConnectFailed and counts as queried.
TEST(RefreshEngine, WithoutADescriptorForItsPollerSaysWhyAndTouchesNoRecord) {
    CHILD_VALUES_OR_SKIP(values, [] {
        ServerFarm farm;
        for (int i = 0; i < 3; ++i) {
            farm.Add(LabServer(Behaviour::Normal, i));
        }
        farm.Start();
        // A first refresh with descriptors to spare, for the sanitizers' own (see above).
        {
            Records warmUp = RecordsFor(farm);
            RefreshProgress progress;
            RunRefresh(warmUp.list, Fast(3000ms, 1000ms), progress);
        }
        Records records = RecordsFor(farm);
        const rlimit limit = LeaveRoomFor(0);
        RefreshProgress progress;
        const RefreshStats stats = RunRefresh(records.list, Fast(3000ms, 1000ms), progress);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        int old = 0;
        for (const GameServer* record : records.list) {
            old += IsOld(*record) ? 1 : 0;
        }
        // The text is compared here because only integers are returned. The reason is taken from
        // the same category message instead of being spelled out, as its wording belongs to the
        // system's library.
        const bool describes =
            stats.failure.has_value() &&
            stats.failure->Describe() ==
                "Unable to query the servers: cannot wait for the servers' replies (" +
                    std::generic_category().message(EMFILE) + ")";
        return std::vector<int>{stats.failure.has_value() ? stats.failure->why.value() : 0,
                                describes ? 1 : 0, old, stats.requests, progress.queried};
    });
    ASSERT_EQ(values.size(), 5U);
    EXPECT_EQ(values[0], EMFILE);
    EXPECT_EQ(values[1], 1) << "what failed and why, in one line";
    EXPECT_EQ(values[2], 3) << "every record as it was";
    EXPECT_EQ(values[3], 0);
    EXPECT_EQ(values[4], 0);
}

// ---- Settings ---------------------------------------------------------------------------------

TEST(RefreshEngine, ReadsItsModeFromTheSettings) {
    MemorySettingsStore store;
    // Read from an empty store, so these are the defaults: fast mode, 20 at once and 3 samples.
    // The settings are a reading of that moment, which is why they are made anew after the store
    // has been written to.
    RefreshSettings settings = MakeRefreshSettings(ReadQuerySettings(store), nullptr);
    EXPECT_TRUE(settings.fast);
    EXPECT_EQ(settings.concurrency, 20);
    EXPECT_EQ(settings.pingSamples, 3);
    WriteFlag(store, kFastRefresh, false);
    WriteSetting(store, kQueryServerCount, 5);
    WriteSetting(store, kPingSamples, 1);
    settings = MakeRefreshSettings(ReadQuerySettings(store), nullptr);
    EXPECT_FALSE(settings.fast);
    EXPECT_EQ(settings.concurrency, 5);
    EXPECT_EQ(settings.icmp, nullptr);
    EXPECT_EQ(settings.pingSamples, 1);
}

} // namespace
} // namespace tarnwick
