#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tarnwick {

// One HTTP fetch on libcurl: a POST with an empty body, as the ETQW list server wants it. Made
// for one fetch and dropped after it; any thread may have its own.
//
// Proxies come from the usual environment variables, which libcurl reads by itself when no
// proxy is set on the handle: http_proxy (lower case only), https_proxy, all_proxy, no_proxy.
class HTTPClient {
public:
    // FetchUrl results other than an HTTP status code.
    static constexpr int kOk = 1; // status 200, the body read
    static constexpr int kNoRequest =
        -20;                              // no connection, no request could be made, or send failed
    static constexpr int kNoStatus = -21; // the reply carried no status code
    // A transport error is returned as this base plus the libcurl error code, so it never meets
    // kOk or a status code.
    static constexpr int kTransportErrorBase = 12000;

    // A body larger than this is refused as a transport error (and not read any further).
    static constexpr std::size_t kMaxBody = std::size_t{16} << 20;
    static constexpr std::size_t kMaxMessage = 1023;
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    HTTPClient();
    ~HTTPClient();
    HTTPClient(const HTTPClient&) = delete;
    HTTPClient& operator=(const HTTPClient&) = delete;

    // The longest a whole fetch may take, connection included.
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // POSTs an empty body to url (http or https; a URL without a scheme is taken as http) with
    // the user agent "Tarnwick", and returns kOk with the body in reply for status 200; the
    // status code for any other status; kNoRequest or kNoStatus; or kTransportErrorBase plus
    // the error code with the error message (at most kMaxMessage characters) in reply. Except
    // for kOk and transport errors, reply is left unchanged.
    int FetchUrl(const std::string& url, std::string& reply);

private:
    void* handle_; // CURL*, kept out of this header
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
};

} // namespace tarnwick
