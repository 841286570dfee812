#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwick::lab {

// A tiny single-threaded HTTP/1.1 server on 127.0.0.1 standing in for the ETQW list server:
// "POST /ipgetter/" answers the address lines, or what the mode asks for. One connection at a
// time, closed after each answer. Serves from construction to destruction on a thread of its
// own; the setters may be called from any thread and apply from the next request.
class HttpListServer {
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

    // Binds 127.0.0.1:port (0: any free port); throws std::runtime_error when it cannot.
    explicit HttpListServer(std::string list = {}, std::uint16_t port = 0);
    ~HttpListServer();
    HttpListServer(const HttpListServer&) = delete;
    HttpListServer& operator=(const HttpListServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port>/ipgetter/"
    std::string ListUrl() const;

    void SetMode(Mode mode) { mode_ = mode; }
    void SetList(std::string list);

    // Requests read so far, and the head (request line and headers) of the latest one.
    int Requests() const { return requests_; }
    std::string LastRequestHead() const;

private:
    void Serve();
    void Answer(int connection);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<Mode> mode_{Mode::List};
    std::atomic<int> requests_{0};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_; // guards list_ and lastHead_
    std::string list_;
    std::string lastHead_;
    std::thread thread_;
};

} // namespace tarnwick::lab
