#pragma once

#include "lab/http_list_service.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace tarnwick::lab {

class EventLoop;

// A tiny HTTP/1.1 server on 127.0.0.1 standing in for the ETQW list server, on an event loop of
// its own: "POST /ipgetter/" answers the address lines, or what the mode asks for (see
// HttpListService, which a ServerFarm also serves on its loop beside its game servers). Each
// connection is closed after its answer. Serves from construction to destruction; the setters
// may be called from any thread and apply from the next request.
class HttpListServer {
public:
    using Mode = HttpListService::Mode;

    static constexpr std::size_t kHugeBodyBytes = HttpListService::kHugeBodyBytes;

    // Binds 127.0.0.1:port (0: any free port); throws std::runtime_error when it cannot.
    explicit HttpListServer(std::string list = {}, std::uint16_t port = 0);
    ~HttpListServer();
    HttpListServer(const HttpListServer&) = delete;
    HttpListServer& operator=(const HttpListServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port>/ipgetter/"
    std::string ListUrl() const;

    void SetMode(Mode mode) { service_->SetMode(mode); }
    void SetList(std::string list) { service_->SetList(std::move(list)); }

    // Requests read so far, and the head (request line and headers) of the latest one.
    int Requests() const { return service_->Requests(); }
    std::string LastRequestHead() const { return service_->LastRequestHead(); }

private:
    std::shared_ptr<HttpListService> service_;
    std::uint16_t port_ = 0;
    std::unique_ptr<EventLoop> loop_;
    std::thread thread_;
};

} // namespace tarnwick::lab
