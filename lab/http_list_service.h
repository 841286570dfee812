#pragma once

#include "lab/event_loop.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace tarnwick::lab {

// What the ETQW list server stand-in answers, shared by its connections on the loop thread and
// whoever changes it from other threads: "POST /ipgetter/" gets the address lines, or what the
// mode asks for; any other request gets a 404.
class HttpListService {
public:
    enum class Mode {
        List,         // 200 with the list
        Busy,         // 200 with "error: busy", the list server's own report
        NotFound,     // 404
        HugeBody,     // 200 announcing and sending kHugeBodyBytes
        HugeUnmarked, // 200 without a length, sending kHugeBodyBytes until the close
        NoStatusLine, // the list without any status line or headers
        Silent,       // reads the request and never answers (the connection stays open)
    };

    // Far beyond anything a client should take in.
    static constexpr std::size_t kHugeBodyBytes = std::size_t{48} << 20;

    explicit HttpListService(std::string list = {}) : list_(std::move(list)) {}

    // Any thread; apply from the next request.
    void SetMode(Mode mode) { mode_ = mode; }
    Mode GetMode() const { return mode_; }
    void SetList(std::string list);
    std::string List() const;

    // Requests read so far, and the head (request line and headers) of the latest one.
    int Requests() const { return requests_; }
    std::string LastRequestHead() const;
    // Called by a connection once it has read a request's head.
    void Took(std::string head);

private:
    std::atomic<Mode> mode_{Mode::List};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_; // guards list_ and lastHead_
    std::string list_;
    std::string lastHead_;
};

// An endpoint that accepts connections on a listening socket (which it owns) and serves each
// as the service says, on the loop it runs on.
std::unique_ptr<Endpoint> MakeHttpListener(int fd, std::shared_ptr<HttpListService> service);

// A listening TCP socket on host:port (port 0: any free port), non-blocking; returns it with
// the bound port. host must be a numeric IPv4 or IPv6 address. Throws std::runtime_error naming
// the address and the reason.
int ListenTcp(const std::string& host, std::uint16_t port, std::uint16_t& boundPort);

} // namespace tarnwick::lab
