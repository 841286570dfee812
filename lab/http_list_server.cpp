#include "http_list_server.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace tarnwick::lab {

namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr int kIoTimeoutMs = 2000;

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Reads the head and any announced body; empty when the peer sent no complete head in time.
std::string ReadRequestHead(int fd) {
    std::string received;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0 || received.size() > kMaxHead) {
            return {};
        }
        received.append(buffer, static_cast<std::size_t>(got));
    }
    std::string head = received.substr(0, headEnd);
    // Skip the body so that the client sees its whole request taken before the answer.
    const std::string lower = Lower(head);
    std::size_t bodyLength = 0;
    if (const auto at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
        bodyLength = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    }
    std::size_t haveBody = received.size() - headEnd - 4;
    while (haveBody < bodyLength) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        haveBody += static_cast<std::size_t>(got);
    }
    return head;
}

// The path of the request line; an absolute target (as sent to a proxy) loses its scheme and host.
std::string_view RequestPath(std::string_view requestLine, std::string_view& method) {
    const std::size_t methodEnd = requestLine.find(' ');
    method = requestLine.substr(0, methodEnd);
    if (methodEnd == std::string_view::npos) {
        return {};
    }
    std::string_view target = requestLine.substr(methodEnd + 1);
    target = target.substr(0, target.find(' '));
    if (const std::size_t scheme = target.find("://"); scheme != std::string_view::npos) {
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

// Repeats address lines up to bytes, or until the client stops taking them.
void StreamHugeBody(int fd, std::size_t bytes) {
    std::string chunk;
    while (chunk.size() < 64 * 1024) {
        chunk += "127.0.0.1:27733\n";
    }
    for (std::size_t sent = 0; sent < bytes; sent += chunk.size()) {
        if (!SendAll(fd, std::string_view(chunk).substr(0, std::min(chunk.size(), bytes - sent)))) {
            return;
        }
    }
}

} // namespace

HttpListServer::HttpListServer(std::string list, std::uint16_t port) : list_(std::move(list)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0) {
            ::close(listener_);
        }
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

HttpListServer::~HttpListServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

std::string HttpListServer::ListUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/ipgetter/";
}

void HttpListServer::SetList(std::string list) {
    const std::lock_guard lock(mutex_);
    list_ = std::move(list);
}

std::string HttpListServer::LastRequestHead() const {
    const std::lock_guard lock(mutex_);
    return lastHead_;
}

void HttpListServer::Serve() {
    // Connections answered with silence stay open until their client gives up or we stop.
    std::vector<int> held;
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0) {
            continue;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        const timeval timeout{kIoTimeoutMs / 1000, (kIoTimeoutMs % 1000) * 1000};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (mode_ == Mode::Silent) {
            ReadRequestHead(connection);
            ++requests_;
            held.push_back(connection);
            continue;
        }
        Answer(connection);
        ::close(connection);
    }
    for (const int connection : held) {
        ::close(connection);
    }
}

void HttpListServer::Answer(int connection) {
    const std::string head = ReadRequestHead(connection);
    if (head.empty()) {
        return;
    }
    std::string list;
    {
        const std::lock_guard lock(mutex_);
        lastHead_ = head;
        list = list_;
    }
    ++requests_;

    std::string_view method;
    const std::string_view path =
        RequestPath(std::string_view(head).substr(0, head.find("\r\n")), method);
    if (method != "POST" || path != "/ipgetter/") {
        SendAll(connection, Response("404 Not Found", "not here\n"));
        return;
    }
    switch (mode_.load()) {
    case Mode::List:
        SendAll(connection, Response("200 OK", list));
        break;
    case Mode::Busy:
        SendAll(connection, Response("200 OK", "error: busy"));
        break;
    case Mode::NotFound:
        SendAll(connection, Response("404 Not Found", "not here\n"));
        break;
    case Mode::HugeBody:
        if (SendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                    std::to_string(kHugeBodyBytes) + "\r\n\r\n")) {
            StreamHugeBody(connection, kHugeBodyBytes);
        }
        break;
    case Mode::HugeUnmarked:
        if (SendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) {
            StreamHugeBody(connection, kHugeBodyBytes);
        }
        break;
    case Mode::NoStatusLine:
        SendAll(connection, list);
        break;
    case Mode::Silent:
        break;
    }
}

} // namespace tarnwick::lab
