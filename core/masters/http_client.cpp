/*
 * Posts an empty request through libcurl and sorts what comes of it into a few kinds of int
 * result. FetchUrl sets up the handle, TakeBody collects the body chunk by chunk during
 * curl_easy_perform, and the flags in Transfer are then read before libcurl's own code. That order
 * matters because a transfer stopped by TakeBody looks to libcurl like a mere write error.
 */
#include "core/masters/http_client.h"

#include <curl/curl.h>
#include <mutex>

namespace tarnwick {

namespace {

// curl_global_init is not thread-safe in every libcurl, and fetches run on worker threads.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lives on FetchUrl's stack and reaches TakeBody as the user pointer. The two flags record why
// TakeBody stopped a transfer.
struct Transfer {
    CURL* handle = nullptr;
    std::string body;
    bool tooLarge = false;
    bool notOk = false; // a status other than 200: its body is not wanted
};

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Must be a long, since libcurl writes one. Status 0, a reply without a status line, also
    // stops the transfer, and FetchUrl turns it into kNoStatus.
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        transfer.notOk = true;
        return 0; // any value other than length stops the transfer
    }
    // Asked only before the first bytes are stored, so that a body announced as too large is
    // refused at once. A length of -1 means unknown; then the running check below sets the limit.
    if (transfer.body.empty()) {
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > static_cast<curl_off_t>(HTTPClient::kMaxBody)) {
            transfer.tooLarge = true;
            return 0;
        }
        if (announced > 0) {
            transfer.body.reserve(static_cast<std::size_t>(announced));
        }
    }
    // The body never outgrows kMaxBody, so the subtraction cannot wrap. With room for 10 bytes, a
    // chunk of 10 fits and one of 11 is refused.
    if (length > HTTPClient::kMaxBody - transfer.body.size()) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, length);
    return length;
}

// These codes become kNoRequest and bring no message; a time-out is not among them and keeps its
// text.
bool IsRequestFailure(CURLcode code) {
    switch (code) {
    case CURLE_FAILED_INIT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
        return true;
    default:
        return false;
    }
}

bool IsMissingStatus(CURLcode code) {
    return code == CURLE_GOT_NOTHING || code == CURLE_WEIRD_SERVER_REPLY;
}

} // namespace

HTTPClient::HTTPClient() {
    InitialiseCurlOnce();
    // Null on failure, for which FetchUrl returns kNoRequest; curl_easy_cleanup accepts null.
    handle_ = curl_easy_init();
}

HTTPClient::~HTTPClient() {
    curl_easy_cleanup(static_cast<CURL*>(handle_));
}

int HTTPClient::FetchUrl(const std::string& url, std::string& reply) {
    CURL* const handle = static_cast<CURL*>(handle_);
    if (handle == nullptr) {
        return kNoRequest;
    }
    Transfer transfer;
    transfer.handle = handle;
    char message[CURL_ERROR_SIZE] = {};

    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // Without this field libcurl would ask its read callback for the body, which by default reads
    // standard input.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Tarnwick");
    // A reply without a status line is taken in, so that it counts as "no status code"
    // instead of a transport error.
    curl_easy_setopt(handle, CURLOPT_HTTP09_ALLOWED, 1L);
    // No signals: fetches run on worker threads, and a time-out by signal is not thread-safe.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &TakeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);

    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // The handle outlives the local message buffer, so it must not keep the buffer's address.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

    if (transfer.tooLarge) {
        reply = "The reply is larger than " + std::to_string(kMaxBody) + " bytes";
        return kTransportErrorBase + CURLE_FILESIZE_EXCEEDED;
    }
    // With notOk set, code is only the write error that TakeBody provoked; the status is the real
    // result, so a 404 with a body returns 404.
    if (code == CURLE_OK || transfer.notOk) {
        if (status == 0) {
            return kNoStatus;
        }
        if (status != 200) {
            return static_cast<int>(status);
        }
        reply = std::move(transfer.body);
        return kOk;
    }
    if (IsRequestFailure(code)) {
        return kNoRequest;
    }
    if (IsMissingStatus(code)) {
        return kNoStatus;
    }
    reply = message[0] != '\0' ? message : curl_easy_strerror(code);
    if (reply.size() > kMaxMessage) {
        reply.resize(kMaxMessage);
    }
    return kTransportErrorBase + static_cast<int>(code);
}

} // namespace tarnwick
