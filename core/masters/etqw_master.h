#pragma once

#include "core/masters/http_client.h"
#include "core/masters/master_endpoints.h"
#include "core/masters/master_server.h"

#include <chrono>
#include <string>
#include <string_view>

namespace tarnwick {

class MessageSink;

// The ETQW list: no UDP master, but an HTTP list server that answers a POST with one
// "host:port" line per server.
class ETQWMaster : public MasterServer {
public:
    // The host and port every master carries; for ETQW they only appear in the list file.
    static constexpr std::string_view kHost = "127.0.0.1";
    static constexpr std::uint16_t kPort = 27655;

    // messages receives the list server's error report; it may be null (nothing shown) and
    // must outlive the master.
    ETQWMaster(const CountryLookup* countries, MessageSink* messages,
               std::string listUrl = std::string(kETQWListUrl));

    // Fetches the list and takes it (TakeListBody). False when the fetch failed, the list server
    // reported an error, or no new address came. The fetch's total time bounds the transfer.
    bool QueryMaster(int option = 0) override;
    std::uint16_t GetDefaultPort() const override { return 26733; }
    std::string GetListFileName() const override { return "ETQWServers.xml"; }

    // What a fetched body does to the list: a body beginning with "error" is the list server's
    // error report, shown and otherwise ignored; anything else is merged as "host:port" lines.
    // True when at least one record was added.
    bool TakeListBody(std::string_view body);
    // A body beginning with "error" (exactly so) is the list server's error report.
    static bool IsErrorReport(std::string_view body);

    const std::string& GetListUrl() const { return listUrl_; }
    MasterEndpoint GetEndpoint() const override { return {{}, 0, listUrl_}; }
    void SetEndpoint(const MasterEndpoint& endpoint) override { listUrl_ = endpoint.url; }
    // The longest the fetch may take (HTTPClient::kDefaultTimeout unless set).
    void SetFetchTimeout(std::chrono::milliseconds timeout) { fetchTimeout_ = timeout; }

protected:
    std::unique_ptr<GameServer> MakeServer(std::string host, std::uint16_t port,
                                           std::string nationality) const override;
    std::unique_ptr<MasterServer> MakeEmptyCopy() const override;

private:
    MessageSink* messages_;
    std::string listUrl_;
    std::chrono::milliseconds fetchTimeout_ = HTTPClient::kDefaultTimeout;
};

} // namespace tarnwick
