/*
 * Gets a server list over HTTP and merges it into the records already held. QueryMaster opens the
 * fetch report, downloads the body, hands it to TakeListBody and closes the report with an
 * outcome. New and listed addresses are counted only between BeginFetch and EndFetch, so the merge
 * has to run between the two.
 */
#include "core/masters/etqw_master.h"

#include "core/messages/message_sink.h"
#include "core/servers/etqw_server.h"

#include <algorithm>

namespace tarnwick {

ETQWMaster::ETQWMaster(const CountryLookup* countries, MessageSink* messages, std::string listUrl)
    : MasterServer(std::string(kHost), kPort, countries), messages_(messages),
      listUrl_(std::move(listUrl)) {}

std::unique_ptr<MasterServer> ETQWMaster::MakeEmptyCopy() const {
    auto copy = std::make_unique<ETQWMaster>(Countries(), messages_, listUrl_);
    // The time-out is no constructor argument; without this line the copy would fetch with the
    // default one.
    copy->SetFetchTimeout(fetchTimeout_);
    return copy;
}

bool ETQWMaster::QueryMaster(int /*option*/) {
    BeginFetch();
    std::string body;
    int result = 0;
    {
        HTTPClient client;
        // At least a millisecond: libcurl takes 0 as no limit at all.
        client.SetTimeout(
            std::max(std::min(FetchTimeLeft(), fetchTimeout_), std::chrono::milliseconds(1)));
        result = client.FetchUrl(listUrl_, body);
    }
    if (result != HTTPClient::kOk) {
        MasterFetchReport& report = Report();
        report.httpResult = result;
        // Only a transport error puts a text into body; a plain status such as 404 leaves it
        // empty.
        if (result >= HTTPClient::kTransportErrorBase) {
            report.httpMessage = body;
        }
        // Stays false when the HTTP time-out was the shorter bound: stopped after 30 s of a 60 s
        // fetch, 30 s are still left.
        report.timeLimitReached = FetchTimeLeft().count() == 0;
        EndFetch(MasterFetchOutcome::HttpFailure);
        return false;
    }
    const bool added = TakeListBody(body);
    // A list with nothing new still counts as Answered, although added is false.
    EndFetch(IsErrorReport(body) ? MasterFetchOutcome::ErrorReport : MasterFetchOutcome::Answered);
    return added;
}

bool ETQWMaster::IsErrorReport(std::string_view body) {
    // Case matters: "Error 17" is not a report but a (strange) list.
    return body.starts_with("error");
}

bool ETQWMaster::TakeListBody(std::string_view body) {
    if (IsErrorReport(body)) {
        if (messages_ != nullptr) {
            messages_->ShowMessage("Error returned from " + listUrl_ + "\n\t" + std::string(body));
        }
        return false;
    }
    return AddServersFromText(body) > 0;
}

std::unique_ptr<GameServer> ETQWMaster::MakeServer(std::string host, std::uint16_t port,
                                                   std::string nationality) const {
    return std::make_unique<ETQWServer>(std::move(host), port, std::move(nationality));
}

} // namespace tarnwick
