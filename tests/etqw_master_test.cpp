/*
 * Tests the HTTP fetch and the list master that relies on it against an HTTP server on loopback
 * whose mode selects the kind of answer. FetchUrl returns kOk, an HTTP status or a code of its
 * own, and the master turns a body into records or shows an error text through the message sink.
 * The fixture takes proxy variables out of the environment before a network test and puts them
 * back afterwards. TakeListBody is also called directly, without a connection.
 */
#include "core/masters/etqw_master.h"
#include "core/masters/http_client.h"
#include "core/messages/message_sink.h"
#include "lab/http_list_server.h"
#include "tests/support/closed_port.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>

namespace tarnwick {
namespace {

using lab::HttpListServer;
using Mode = HttpListServer::Mode;
using Keys_ = std::vector<std::string>;

// Keeps the shown texts in order, so a test can check the wording and also that nothing was shown.
class RecordingSink : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

Keys_ Keys(const std::vector<GameServer*>& servers) {
    Keys_ keys;
    for (const GameServer* server : servers) {
        keys.push_back(server->GetAddressKey());
    }
    return keys;
}

// The tests talk to loopback directly, whatever proxy the environment names; one test sets
// its own.
class ProxyFreeEnvironment : public testing::Test {
protected:
    static constexpr const char* kNames[] = {"http_proxy", "HTTPS_PROXY", "https_proxy",
                                             "ALL_PROXY",  "all_proxy",   "NO_PROXY",
                                             "no_proxy"};
    void SetUp() override {
        for (const char* name : kNames) {
            // The pointer from getenv must not be relied on once the variable is removed, so the
            // value is copied first. nullopt marks a variable that was not set, which differs from
            // one set to empty text.
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value)
                                                       : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            // A variable that was not set at the start is removed again, which also clears the
            // http_proxy that the proxy test sets.
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

using HTTPClientFetch = ProxyFreeEnvironment;

TEST_F(HTTPClientFetch, ResultsByAnswer) {
    const std::string list = "10.0.0.1:27733\n10.0.0.2:27733\n";
    HttpListServer server(list);
    // Put into reply before each fetch, so that a reply left alone can be told from one that was
    // emptied.
    const std::string untouched = "untouched";
    // The client does not judge the body: the busy answer is kOk here and becomes a failure in the
    // master. A 404 comes back as its number and leaves reply alone.
    const struct {
        Mode mode;
        int result;
        std::string reply;
    } cases[] = {
        {Mode::List, HTTPClient::kOk, list},
        {Mode::Busy, HTTPClient::kOk, "error: busy"},
        {Mode::NotFound, 404, untouched},
        {Mode::NoStatusLine, HTTPClient::kNoStatus, untouched},
    };
    for (const auto& c : cases) {
        server.SetMode(c.mode);
        HTTPClient client;
        std::string reply = untouched;
        EXPECT_EQ(client.FetchUrl(server.ListUrl(), reply), c.result) << static_cast<int>(c.mode);
        EXPECT_EQ(reply, c.reply);
    }
    // A POST with an empty body and our user agent.
    const std::string head = server.LastRequestHead();
    EXPECT_TRUE(head.starts_with("POST /ipgetter/ HTTP/1.1\r\n")) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: Tarnwick\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nContent-Length: 0"), std::string::npos) << head;
}

TEST_F(HTTPClientFetch, EmptyBodyIsAnAnswer) {
    HttpListServer server("");
    HTTPClient client;
    std::string reply = "before";
    // An empty body still overwrites reply, unlike the failures that leave it unchanged.
    EXPECT_EQ(client.FetchUrl(server.ListUrl(), reply), HTTPClient::kOk);
    EXPECT_EQ(reply, "");
}

TEST_F(HTTPClientFetch, NoConnectionIsNoRequest) {
    HTTPClient client;
    std::string reply = "untouched";
    EXPECT_EQ(client.FetchUrl("http://127.0.0.1:" + std::to_string(test::ClosedPort(SOCK_STREAM)) +
                                  "/ipgetter/",
                              reply),
              HTTPClient::kNoRequest);
    // An ftp URL gives the same code as a port where nothing listens; reply is checked once for
    // both calls.
    EXPECT_EQ(client.FetchUrl("ftp://127.0.0.1/ipgetter/", reply), HTTPClient::kNoRequest);
    EXPECT_EQ(reply, "untouched");
}

TEST_F(HTTPClientFetch, OversizedBodyIsRefusedAsTransportError) {
    HttpListServer server;
    for (const Mode mode : {Mode::HugeBody, Mode::HugeUnmarked}) {
        server.SetMode(mode);
        HTTPClient client;
        std::string reply;
        const int result = client.FetchUrl(server.ListUrl(), reply);
        // Transport errors lie above kTransportErrorBase and, unlike a 404, do write to reply:
        // some text of at most kMaxMessage bytes.
        EXPECT_GT(result, HTTPClient::kTransportErrorBase) << static_cast<int>(mode);
        EXPECT_FALSE(reply.empty());
        EXPECT_LE(reply.size(), HTTPClient::kMaxMessage);
    }
}

TEST_F(HTTPClientFetch, SilentServerTimesOut) {
    HttpListServer server;
    server.SetMode(Mode::Silent);
    HTTPClient client;
    // Keeps the test short; the missing answer has to end as a transport error, not as kNoStatus.
    client.SetTimeout(std::chrono::milliseconds(300));
    std::string reply;
    EXPECT_GT(client.FetchUrl(server.ListUrl(), reply), HTTPClient::kTransportErrorBase);
    EXPECT_FALSE(reply.empty());
    EXPECT_LE(reply.size(), HTTPClient::kMaxMessage);
}

TEST_F(HTTPClientFetch, ProxyFromEnvironment) {
    HttpListServer proxy("10.0.0.9:1\n");
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    HTTPClient client;
    std::string reply;
    // The host never resolves; only the proxy can answer.
    EXPECT_EQ(client.FetchUrl("http://etqw-list.invalid/ipgetter/", reply), HTTPClient::kOk);
    EXPECT_EQ(reply, "10.0.0.9:1\n");
    // A proxy gets the complete URL in the request line, where the direct request above has just
    // the path /ipgetter/.
    EXPECT_TRUE(proxy.LastRequestHead().starts_with("POST http://etqw-list.invalid/ipgetter/ "))
        << proxy.LastRequestHead();
}

using ETQWMasterQuery = ProxyFreeEnvironment;

TEST_F(ETQWMasterQuery, ListAddsRecordsOnce) {
    HttpListServer server("10.0.0.1:27733\r\n10.0.0.2:27733\r\n10.0.0.3:27734\r\n");
    RecordingSink sink;
    ETQWMaster master(nullptr, &sink, server.ListUrl());
    EXPECT_EQ(master.GetHost(), "127.0.0.1");
    EXPECT_EQ(master.GetPort(), 27655);
    EXPECT_EQ(master.GetDefaultPort(), 26733);
    EXPECT_EQ(master.GetListFileName(), "ETQWServers.xml");

    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_EQ(Keys(master.NewServers()),
              (Keys_{"10.0.0.1:27733", "10.0.0.2:27733", "10.0.0.3:27734"}));
    for (const GameServer* record : master.NewServers()) {
        EXPECT_EQ(record->GetGameId(), GAME_ETQW);
    }
    // Empties the new list so that the second query would be seen adding to it. The three
    // addresses are known by then, so QueryMaster returns false although the fetch worked, and
    // Servers stays at 3.
    master.ClearNewServers();
    EXPECT_FALSE(master.QueryMaster(0));
    EXPECT_TRUE(master.NewServers().empty());
    EXPECT_EQ(master.Servers().size(), 3u);
    EXPECT_TRUE(sink.shown.empty());
}

TEST_F(ETQWMasterQuery, FailuresAddNothing) {
    HttpListServer server("10.0.0.1:27733\n");
    // The busy report alone reaches the user; the other three failures return false without a
    // message.
    const struct {
        Mode mode;
        std::vector<std::string> shown;
    } cases[] = {
        {Mode::Busy, {"Error returned from " + server.ListUrl() + "\n\terror: busy"}},
        {Mode::NotFound, {}},
        {Mode::NoStatusLine, {}},
        {Mode::HugeBody, {}},
    };
    for (const auto& c : cases) {
        server.SetMode(c.mode);
        RecordingSink sink;
        ETQWMaster master(nullptr, &sink, server.ListUrl());
        EXPECT_FALSE(master.QueryMaster(0)) << static_cast<int>(c.mode);
        EXPECT_TRUE(master.Servers().empty());
        EXPECT_EQ(sink.shown, c.shown);
    }
    // Nothing listening.
    ETQWMaster master(nullptr, nullptr,
                      "http://127.0.0.1:" + std::to_string(test::ClosedPort(SOCK_STREAM)) +
                          "/ipgetter/");
    // With no connection and a null sink the query still has to end with false.
    EXPECT_FALSE(master.QueryMaster(0));
}

// A plain TEST is enough, since no request is made and proxy settings have no effect.
TEST(ETQWMasterBody, TakeListBody) {
    const std::string url = "http://list.example/ipgetter/";
    const struct {
        std::string body;
        // The expected return value: true when the body gave a record, false for an empty body as
        // well as for a report. Blank lines and spaces around an address do not reach the keys.
        bool added;
        Keys_ keys;
        std::vector<std::string> shown;
    } cases[] = {
        {"", false, {}, {}},
        {"10.0.0.1:27733", true, {"10.0.0.1:27733"}, {}},
        {"10.0.0.1:27733\r\n 10.0.0.2:27733 \r\n\r\n",
         true,
         {"10.0.0.1:27733", "10.0.0.2:27733"},
         {}},
        {"error: busy", false, {}, {"Error returned from " + url + "\n\terror: busy"}},
        {"error", false, {}, {"Error returned from " + url + "\n\terror"}},
        // Only the lower-case word is a report.
        {"Error 17", true, {"Error 17:0"}, {}},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        ETQWMaster master(nullptr, &sink, url);
        // "Error 17" passes as an address without a port, so its key ends in :0. A body beginning
        // with the lower-case word becomes one message made of the URL and the body.
        EXPECT_EQ(master.TakeListBody(c.body), c.added) << c.body;
        EXPECT_EQ(Keys(master.NewServers()), c.keys) << c.body;
        EXPECT_EQ(sink.shown, c.shown) << c.body;
    }
    // Without anyone to tell, a report is dropped quietly.
    ETQWMaster quiet(nullptr, nullptr, url);
    EXPECT_FALSE(quiet.TakeListBody("error: busy"));
}

} // namespace
} // namespace tarnwick
