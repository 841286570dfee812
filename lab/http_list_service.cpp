/*
 * Serves the address list over non-blocking sockets on an event loop. The listener takes each
 * waiting connection and hands it to the loop as an endpoint of its own, which reads the head,
 * skips the body, and then writes an answer or holds the line. The connections share one
 * HttpListService with the threads that change it: the list and the last head sit behind its
 * mutex, while the mode and the request count are atomic. A handler's result says whether its
 * endpoint goes on, and the endpoint's destructor closes the socket.
 */
#include "lab/http_list_service.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::lab {
namespace {

// Bounds a head whose blank line has not come yet. The test follows each append, so received_ can
// exceed this by at most one 4096-byte read before the connection is dropped.
constexpr std::size_t kMaxHead = 64 * 1024;

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 0x7F would be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The path of the request line; an absolute target (as sent to a proxy) loses its scheme and host.
std::string_view RequestPath(std::string_view requestLine, std::string_view& method) {
    const std::size_t methodEnd = requestLine.find(' ');
    method = requestLine.substr(0, methodEnd);
    // Without a blank the whole line counts as the method and the path stays empty, which Answer
    // turns into a 404.
    if (methodEnd == std::string_view::npos) {
        return {};
    }
    std::string_view target = requestLine.substr(methodEnd + 1);
    target = target.substr(0, target.find(' '));
    if (const std::size_t scheme = target.find("://"); scheme != std::string_view::npos) {
        // Searching from 3 characters past the colon skips the two slashes of "://", so the first
        // slash found begins the path. A target with a host but no path becomes "/".
        const std::size_t path = target.find('/', scheme + 3);
        target = path == std::string_view::npos ? "/" : target.substr(path);
    }
    return target;
}

std::string Response(std::string_view status, std::string_view body) {
    return "HTTP/1.1 " + std::string(status) +
           "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// Address lines repeated, for the huge bodies.
const std::string& HugeChunk() {
    static const std::string chunk = [] {
        std::string text;
        // A line is 16 bytes, so 4096 of them make exactly 64 KiB, and a 48 MiB body is 768 whole
        // chunks with no line cut short.
        while (text.size() < 64 * 1024) {
            text += "127.0.0.1:27733\n";
        }
        return text;
    }();
    return chunk;
}

// One accepted connection: reads a request (and skips its announced body), then writes the
// answer, or holds the connection open without a word. Closed after its answer.
class HttpConnection final : public Endpoint {
public:
    HttpConnection(int fd, std::shared_ptr<HttpListService> service)
        : fd_(fd), service_(std::move(service)) {}
    ~HttpConnection() override { ::close(fd_); }
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    int Fd() const override { return fd_; }
    // Asks for POLLOUT only while there is something to write. A holding connection still asks for
    // POLLIN, which is how it notices that the peer has closed.
    short Events() const override { return state_ == State::Writing ? POLLOUT : POLLIN; }

    bool OnReady(short revents, LoopContext& /*loop*/) override {
        if (state_ == State::Writing) {
            return (revents & (POLLERR | POLLHUP)) == 0 && Write();
        }
        return Read();
    }

private:
    enum class State { Head, Body, Writing, Holding };

    // False when the connection is over (closed by the peer, broken, or a head too long).
    bool Read() {
        char buffer[4096];
        while (true) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0) {
                return false;
            }
            if (got < 0) {
                // EAGAIN means that the socket is drained for now, so the connection stays and its
                // state waits for the next call. Other errors end it.
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            }
            // Input after a silent answer is thrown away, but it must still be read, or poll would
            // report the socket as ready again and again.
            if (state_ == State::Holding) {
                continue;
            }
            if (state_ == State::Body) {
                // The clamp keeps the unsigned count from wrapping when more arrives than was
                // announced: with 5 bytes left and 9 read, 5 are taken off.
                bodyLeft_ -= std::min(bodyLeft_, static_cast<std::size_t>(got));
            } else {
                received_.append(buffer, static_cast<std::size_t>(got));
                // Searches everything received so far, not just the new bytes, because the blank
                // line may be split between two reads.
                const std::size_t headEnd = received_.find("\r\n\r\n");
                if (headEnd == std::string::npos) {
                    if (received_.size() > kMaxHead) {
                        return false;
                    }
                    continue;
                }
                head_ = received_.substr(0, headEnd);
                const std::string lower = Lower(head_);
                std::size_t length = 0;
                if (const auto at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
                    // 17 is the length of the searched text, "\r\n" included. strtoul skips the
                    // blank after the colon and stops at the line end; a value without digits
                    // gives 0.
                    length = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
                }
                // The 4 is the blank line itself. With a length of 10 and 4 body bytes already
                // here, 6 remain to be skipped; without a length header nothing remains and the
                // answer follows at once.
                const std::size_t have = received_.size() - headEnd - 4;
                bodyLeft_ = length > have ? length - have : 0;
                received_.clear();
                state_ = State::Body;
            }
            if (state_ == State::Body && bodyLeft_ == 0) {
                Answer();
                if (state_ == State::Writing) {
                    // Writes at once instead of waiting for a poll. If the socket fills up, Write
                    // returns true and Events asks for POLLOUT from then on.
                    return Write();
                }
            }
        }
    }

    // Chooses the answer once the whole request is in.
    void Answer() {
        // Recorded before the path and mode are looked at, so requests that get a 404 or silence
        // count too. The service receives a copy, as the views below point into head_.
        service_->Took(head_);
        std::string_view method;
        const std::string_view path =
            RequestPath(std::string_view(head_).substr(0, head_.find("\r\n")), method);
        state_ = State::Writing;
        if (method != "POST" || path != "/ipgetter/") {
            out_ = Response("404 Not Found", "not here\n");
            return;
        }
        switch (service_->GetMode()) {
        case HttpListService::Mode::List:
            out_ = Response("200 OK", service_->List());
            break;
        case HttpListService::Mode::Busy:
            out_ = Response("200 OK", "error: busy");
            break;
        case HttpListService::Mode::NotFound:
            out_ = Response("404 Not Found", "not here\n");
            break;
        case HttpListService::Mode::HugeBody:
            out_ = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                   std::to_string(HttpListService::kHugeBodyBytes) + "\r\n\r\n";
            // Only the headers go into out_; Write produces the body chunk by chunk from this
            // count, so the 48 MiB are never in memory at once.
            hugeLeft_ = HttpListService::kHugeBodyBytes;
            break;
        case HttpListService::Mode::HugeUnmarked:
            out_ = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
            hugeLeft_ = HttpListService::kHugeBodyBytes;
            break;
        case HttpListService::Mode::NoStatusLine:
            out_ = service_->List();
            break;
        case HttpListService::Mode::Silent:
            state_ = State::Holding;
            break;
        }
    }

    // Sends what the socket takes; false once everything is out or the peer is gone.
    bool Write() {
        while (true) {
            // out_ holds one piece at a time: the headers or a whole answer first, then chunks
            // until hugeLeft_ reaches 0.
            if (sent_ == out_.size()) {
                if (hugeLeft_ == 0) {
                    return false; // all written: close
                }
                const std::string& chunk = HugeChunk();
                out_.assign(chunk, 0, std::min(chunk.size(), hugeLeft_));
                hugeLeft_ -= out_.size();
                sent_ = 0;
            }
            // MSG_NOSIGNAL turns a send to a closed peer into an error; the default SIGPIPE would
            // end the whole process.
            const ssize_t wrote =
                ::send(fd_, out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (wrote < 0) {
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            }
            sent_ += static_cast<std::size_t>(wrote);
        }
    }

    int fd_;
    std::shared_ptr<HttpListService> service_;
    State state_ = State::Head;
    std::string received_;
    std::string head_;
    std::size_t bodyLeft_ = 0;
    std::string out_;
    std::size_t sent_ = 0;
    std::size_t hugeLeft_ = 0;
};

class HttpListener final : public Endpoint {
public:
    HttpListener(int fd, std::shared_ptr<HttpListService> service)
        : fd_(fd), service_(std::move(service)) {}
    ~HttpListener() override { ::close(fd_); }
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    int Fd() const override { return fd_; }
    bool OnReady(short /*revents*/, LoopContext& loop) override {
        // Empties the queue of waiting connections in one call. The listening socket must be
        // non-blocking, or the last accept would stall everything else on the loop.
        while (true) {
            const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (connection < 0) {
                return true; // EAGAIN, or a connection that died before it was taken
            }
            loop.Adopt(std::make_unique<HttpConnection>(connection, service_));
        }
    }

private:
    int fd_;
    std::shared_ptr<HttpListService> service_;
};

std::string Describe(const std::string& host, std::uint16_t port) {
    // Brackets keep the colons of an IPv6 host apart from the one before the port.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

} // namespace

void HttpListService::SetList(std::string list) {
    const std::lock_guard lock(mutex_);
    list_ = std::move(list);
}

std::string HttpListService::List() const {
    const std::lock_guard lock(mutex_);
    return list_;
}

std::string HttpListService::LastRequestHead() const {
    const std::lock_guard lock(mutex_);
    return lastHead_;
}

void HttpListService::Took(std::string head) {
    {
        const std::lock_guard lock(mutex_);
        lastHead_ = std::move(head);
    }
    // Raised after the head is stored, so a thread that sees the new count finds this head or a
    // later one.
    ++requests_;
}

std::unique_ptr<Endpoint> MakeHttpListener(int fd, std::shared_ptr<HttpListService> service) {
    return std::make_unique<HttpListener>(fd, std::move(service));
}

int ListenTcp(const std::string& host, std::uint16_t port, std::uint16_t& boundPort) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric only: a host name fails at once instead of waiting for a name lookup.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        throw std::runtime_error("cannot listen on " + Describe(host, port) +
                                 ": not a numeric IPv4 or IPv6 address");
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
        // Saved first, because the clean-up calls below may overwrite errno before the message is
        // built.
        const int error = errno;
        ::freeaddrinfo(found);
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot listen on " + Describe(host, port) + ": " +
                                 std::strerror(error));
    }
    ::freeaddrinfo(found);
    // Asks the socket for its port, since with port 0 the system chose it. The storage type has
    // room for either address family.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    boundPort = bound.ss_family == AF_INET6
                    ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
                    : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    return fd;
}

} // namespace tarnwick::lab
