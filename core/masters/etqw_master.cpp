#include "masters/etqw_master.h"

#include "messages/message_sink.h"
#include "servers/etqw_server.h"

namespace tarnwick {

ETQWMaster::ETQWMaster(const CountryLookup* countries, MessageSink* messages, std::string listUrl)
    : MasterServer(std::string(kHost), kPort, countries), messages_(messages),
      listUrl_(std::move(listUrl)) {}

bool ETQWMaster::QueryMaster(int /*option*/) {
    std::string body;
    {
        HTTPClient client;
        client.SetTimeout(fetchTimeout_);
        if (client.FetchUrl(listUrl_, body) != HTTPClient::kOk) {
            return false;
        }
    }
    return TakeListBody(body);
}

bool ETQWMaster::TakeListBody(std::string_view body) {
    // Case matters: "Error 17" is not a report but a (strange) list.
    if (body.starts_with("error")) {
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
