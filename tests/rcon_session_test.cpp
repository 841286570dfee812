// The remote console session: its rules on the clock (one command in flight, one a second,
// 300 ms of quiet end a reply), whose datagrams it reads, and whole conversations with the
// lab's servers.
#include "core/rcon/rcon_session.h"
#include "core/rcon/rcon_target.h"
#include "lab/rcon_console.h"
#include "lab/server_farm.h"
#include "tests/support/ipv6_loopback.h"
#include "tests/support/lab_clients.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::UdpClient;
using Clock = RconSession::Clock;
using Kind = RconReply::Kind;
using Status = RconSession::SendResult::Status;

SocketAddress Loopback(std::uint16_t port) {
    return *SocketAddress::FromNumericHost("127.0.0.1", port);
}

std::string Print(std::string_view text) {
    return "\xFF\xFF\xFF\xFFprint\n"s + std::string(text);
}

// Waits until the session has something to read (or a second has passed).
void AwaitDatagram(const RconSession& session) {
    pollfd watched{session.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&watched, 1, 1000), 1);
}

// A server played by the test: it takes the session's request and answers when told, while
// the test says what time it is.
struct Scripted {
    UdpClient server;
    RconSession session{RconFamily::Quake3, Loopback(server.Port())};
    Clock::time_point t0 = Clock::now();

    void SendCommand(std::string_view command = "status", Clock::duration at = 0ms) {
        ASSERT_EQ(session.Send("pw", command, t0 + at).status, Status::Sent);
        const auto request = server.Receive(1000ms);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->bytes, "\xFF\xFF\xFF\xFFrcon pw "s + std::string(command));
    }
    void Answer(std::string_view text, Clock::duration at) {
        server.Send(session.LocalPort(), Print(text));
        AwaitDatagram(session);
        session.ReadAvailable(t0 + at);
    }
};

TEST(RconSession, APrintWithinTheQuietTimeBelongsToTheReplyOneAfterItDoesNot) {
    Scripted s;
    ASSERT_TRUE(s.session.IsOpen());
    s.SendCommand();
    EXPECT_TRUE(s.session.InFlight());
    s.Answer("one,", 100ms);
    EXPECT_EQ(s.session.Deadline(), s.t0 + 400ms);
    EXPECT_FALSE(s.session.Finish(s.t0 + 399ms));
    s.Answer("two,", 350ms);
    EXPECT_FALSE(s.session.Finish(s.t0 + 649ms));
    s.Answer("three", 640ms);
    const std::optional<RconReply> reply = s.session.Finish(s.t0 + 940ms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, Kind::Output);
    EXPECT_EQ(reply->text, "one,two,three");
    EXPECT_FALSE(s.session.InFlight());

    // A straggler is no part of the next reply.
    s.server.Send(s.session.LocalPort(), Print("late"));
    AwaitDatagram(s.session);
    s.SendCommand("serverinfo", 1000ms);
    s.Answer("fresh", 1010ms);
    const std::optional<RconReply> next = s.session.Finish(s.t0 + 1310ms);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text, "fresh");
}

TEST(RconSession, OneCommandInFlightAndNoMoreThanOneASecond) {
    Scripted s;
    s.SendCommand("status", 0ms);
    EXPECT_EQ(s.session.Send("pw", "status", s.t0 + 10ms).status, Status::Busy);
    s.Answer("done", 50ms);
    EXPECT_EQ(s.session.Send("pw", "status", s.t0 + 200ms).status, Status::Busy);
    ASSERT_TRUE(s.session.Finish(s.t0 + 350ms));
    EXPECT_EQ(s.session.NextSendAt(), s.t0 + 1s);
    EXPECT_EQ(s.session.Send("pw", "status", s.t0 + 999ms).status, Status::TooSoon);
    // A refused command costs nothing: it neither goes out nor restarts the second.
    const RconSession::SendResult bad = s.session.Send("", "status", s.t0 + 1s);
    EXPECT_EQ(bad.status, Status::BadRequest);
    EXPECT_EQ(bad.requestError, RconRequestError::EmptyPassword);
    s.SendCommand("status", 1s);
    // Exactly the two commands reached the server.
    EXPECT_FALSE(s.server.Receive(100ms));
}

TEST(RconSession, ADatagramFromAnotherAddressOrPortIsIgnored) {
    // The server's port on another address, which another process may hold for a while: the
    // server takes other ports until that one is free.
    std::optional<Scripted> scripted;
    std::optional<UdpClient> otherAddress;
    for (int tries = 0; tries < 50 && !otherAddress; ++tries) {
        scripted.emplace();
        try {
            otherAddress.emplace("127.0.0.2", scripted->server.Port());
        } catch (const std::runtime_error&) {
        }
    }
    ASSERT_TRUE(otherAddress) << "no port free on both 127.0.0.1 and 127.0.0.2";
    Scripted& s = *scripted;
    UdpClient otherPort; // the server's address, another port
    s.SendCommand();
    for (const UdpClient* forger : {&otherPort, &*otherAddress}) {
        forger->Send(s.session.LocalPort(), Print("forged"));
        AwaitDatagram(s.session);
        s.session.ReadAvailable(s.t0 + 10ms);
    }
    EXPECT_EQ(s.session.IgnoredDatagrams(), 2);
    // Only prints count: another reply of the server's is no answer either.
    s.server.Send(s.session.LocalPort(), "\xFF\xFF\xFF\xFFstatusResponse\n\\a\\b\n");
    AwaitDatagram(s.session);
    s.session.ReadAvailable(s.t0 + 20ms);
    EXPECT_EQ(s.session.IgnoredDatagrams(), 3);
    EXPECT_EQ(s.session.Deadline(), s.t0 + RconSession::Timing{}.answerWait);
    s.Answer("genuine", 30ms);
    const std::optional<RconReply> reply = s.session.Finish(s.t0 + 330ms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text, "genuine");
}

TEST(RconSession, SilenceIsNoAnswerAndAnEndlessReplyEndsAtLast) {
    Scripted s;
    s.SendCommand();
    const Clock::duration wait = RconSession::Timing{}.answerWait;
    EXPECT_FALSE(s.session.Finish(s.t0 + wait - 1ms));
    const std::optional<RconReply> silent = s.session.Finish(s.t0 + wait);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->kind, Kind::NoAnswer);

    // Prints that never pause: the reply ends at the longest time after its command.
    const Clock::duration longest = RconSession::Timing{}.longest;
    s.SendCommand("status", 6s);
    for (Clock::duration at = 6s + 200ms; at < 6s + longest; at += 200ms) {
        ASSERT_FALSE(s.session.Finish(s.t0 + at));
        s.Answer("x", at);
    }
    const std::optional<RconReply> capped = s.session.Finish(s.t0 + 6s + longest);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->kind, Kind::Output);
}

TEST(RconSession, AReplyIsKeptUpToItsLimit) {
    Scripted s;
    s.SendCommand();
    const std::string chunk(60000, 'y');
    const int chunks = static_cast<int>(RconSession::kMaxReplyBytes / chunk.size()) + 2;
    for (int i = 0; i < chunks; ++i) {
        s.Answer(chunk, 10ms);
    }
    const std::optional<RconReply> reply = s.session.Finish(s.t0 + 310ms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text.size(), RconSession::kMaxReplyBytes);
    EXPECT_TRUE(reply->cut);
}

// Whole conversations with the lab's servers of every game, on the real clock.
TEST(RconSession, TalksToTheLabsServersOfEveryGame) {
    const std::pair<lab::LabGame, RconFamily> games[] = {
        {lab::LabGame::Quake3, RconFamily::Quake3}, {lab::LabGame::ET, RconFamily::Quake3},
        {lab::LabGame::Warsow, RconFamily::Quake3}, {lab::LabGame::Doom3, RconFamily::Doom3},
        {lab::LabGame::Prey, RconFamily::Doom3},    {lab::LabGame::Quake4, RconFamily::Doom3},
        {lab::LabGame::ETQW, RconFamily::Doom3},
    };
    lab::ServerFarm farm;
    std::vector<lab::SimServer> servers;
    for (const auto& [game, family] : games) {
        servers.push_back(lab::GenerateServer(game, 21, static_cast<int>(servers.size())));
        farm.Add(servers.back());
    }
    farm.Start();
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const lab::SimServer& server = servers[i];
        SCOPED_TRACE(std::string(lab::LabGameName(server.game)));
        RconSession::Timing timing;
        timing.spacing = 0ms; // the rule is tested above; here it would only slow the test
        timing.answerWait = 500ms;
        RconSession session(games[i].second, Loopback(farm.PortOf(i)), timing);

        ASSERT_EQ(session.Send(server.rconPassword, "cvarlist", Clock::now()).status, Status::Sent);
        const RconReply output = session.WaitForReply();
        EXPECT_EQ(output.kind, Kind::Output);
        EXPECT_EQ(output.text, lab::RconOutput(server, "cvarlist"));

        ASSERT_EQ(session.Send("not" + server.rconPassword, "status", Clock::now()).status,
                  Status::Sent);
        EXPECT_EQ(session.WaitForReply().kind, Kind::WrongPassword);

        farm.SetBehaviour(i, lab::Behaviour::Silent);
        ASSERT_EQ(session.Send(server.rconPassword, "status", Clock::now()).status, Status::Sent);
        EXPECT_EQ(session.WaitForReply().kind, Kind::NoAnswer);
        EXPECT_EQ(session.IgnoredDatagrams(), 0);
    }
}

TEST(RconTarget, OneAddressOrNone) {
    const RconTarget numeric = ResolveRconTarget("127.0.0.1", 27960);
    ASSERT_EQ(numeric.problem, RconTarget::Problem::None);
    EXPECT_EQ(numeric.address.Text(), "127.0.0.1:27960");
    EXPECT_EQ(ResolveRconTarget("", 27960).problem, RconTarget::Problem::Unresolved);
    EXPECT_EQ(ResolveRconTarget("127.0.0.1\0x"s, 27960).problem, RconTarget::Problem::Unresolved);
    // A name given in /etc/hosts needs no query that could leave the machine. Where it names
    // both 127.0.0.1 and ::1, IPv4 is taken, as a query takes it: not a guess between them.
    const RconTarget localhost = ResolveRconTarget("localhost", 1);
    EXPECT_EQ(localhost.problem, RconTarget::Problem::None);
    EXPECT_EQ(localhost.address.Family(), AF_INET);

    const RconTarget ipv6 = ResolveRconTarget("::1", 27960);
    ASSERT_EQ(ipv6.problem, RconTarget::Problem::None);
    EXPECT_EQ(ipv6.address.Text(), "[::1]:27960");
}

// The console of a server reached over IPv6, as the lab serves it on ::1.
TEST(RconSession, TalksToALabServerOverIPv6) {
    SKIP_WITHOUT_IPV6();
    lab::ServerFarm farm("::1");
    const lab::SimServer server = lab::GenerateServer(lab::LabGame::Quake3, 22, 0);
    farm.Add(server);
    farm.Start();
    const RconTarget target = ResolveRconTarget("::1", farm.PortOf(0));
    ASSERT_EQ(target.problem, RconTarget::Problem::None);
    RconSession::Timing timing;
    timing.answerWait = 500ms;
    RconSession session(RconFamily::Quake3, target.address, timing);
    ASSERT_TRUE(session.IsOpen());
    EXPECT_NE(session.LocalPort(), 0);

    ASSERT_EQ(session.Send(server.rconPassword, "status", Clock::now()).status, Status::Sent);
    const RconReply reply = session.WaitForReply();
    EXPECT_EQ(reply.kind, Kind::Output);
    EXPECT_EQ(reply.text, lab::RconOutput(server, "status"));
    EXPECT_EQ(session.IgnoredDatagrams(), 0);
}

} // namespace
} // namespace tarnwick
