/*
 * Turns host names into UDP addresses away from the caller's thread. Ask queues a question and
 * starts a detached worker while fewer than the limit run; Work takes questions one by one,
 * resolves them without holding the mutex, stores the answers and raises the eventfd; Take clears
 * the eventfd and hands the answers over. The mutex guards the queue, the answers, the worker
 * count and the abandoned flag.
 */
#include "core/transport/name_resolver.h"

#include "core/transport/resolve_host.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tarnwick {

std::vector<SocketAddress> ResolveUdpHost(const std::string& host, std::uint16_t port) {
    std::vector<SocketAddress> addresses;
    for (const ResolvedAddress& candidate :
         ResolveHost(host, port, AF_UNSPEC, SOCK_DGRAM, IPPROTO_UDP)) {
        // An entry shorter than its family's address structure is skipped, as is one of another
        // family.
        if ((candidate.family == AF_INET && candidate.length >= sizeof(sockaddr_in)) ||
            (candidate.family == AF_INET6 && candidate.length >= sizeof(sockaddr_in6))) {
            addresses.emplace_back(reinterpret_cast<const sockaddr*>(&candidate.address),
                                   candidate.length);
        }
    }
    return addresses;
}

// What the helper threads share with the owner; it lives as long as the last of them.
struct NameResolver::Shared {
    struct Question {
        std::size_t id;
        std::string host;
        std::uint16_t port;
    };

    std::mutex mutex;
    std::deque<Question> questions;
    std::vector<Answer> answers;
    int working = 0; // threads running Work
    int maxWorking = 1;
    bool abandoned = false;
    int wakeFd = -1;

    // Runs when the last holder lets go, so the descriptor number cannot be reused while a worker
    // may still write to it.
    ~Shared() {
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
    }

    void Work() {
        for (;;) {
            Question question;
            {
                const std::lock_guard lock(mutex);
                // The count drops under the same lock that found the queue empty. Ask therefore
                // either sees a worker that will still find its question, or a lowered count that
                // lets it start a new one.
                if (abandoned || questions.empty()) {
                    --working;
                    return;
                }
                question = std::move(questions.front());
                questions.pop_front();
            }
            std::vector<SocketAddress> addresses = ResolveUdpHost(question.host, question.port);
            const std::lock_guard lock(mutex);
            // The owner may have gone during the lookup, which ran unlocked.
            if (abandoned) {
                --working;
                return;
            }
            answers.push_back({question.id, std::move(addresses)});
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        }
    }
};

std::unique_ptr<NameResolver> NameResolver::Open(int threads) {
    auto shared = std::make_shared<Shared>();
    shared->maxWorking = std::max(threads, 1);
    // Non-blocking, so that Take returns at once when there is no wake-up to clear.
    shared->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (shared->wakeFd < 0) {
        return nullptr;
    }
    return std::unique_ptr<NameResolver>(new NameResolver(std::move(shared)));
}

NameResolver::NameResolver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

NameResolver::~NameResolver() {
    const std::lock_guard lock(shared_->mutex);
    shared_->abandoned = true;
    shared_->questions.clear();
}

bool NameResolver::Ask(std::size_t id, std::string host, std::uint16_t port) {
    const std::lock_guard lock(shared_->mutex);
    shared_->questions.push_back({id, std::move(host), port});
    if (shared_->working >= shared_->maxWorking) {
        return true;
    }
    try {
        // Detached on purpose: a lookup cannot be interrupted, and a cancelled refresh must
        // not wait for one. The thread holds the shared state, not this object.
        std::thread([shared = shared_] { shared->Work(); }).detach();
        // The new thread blocks on the mutex until Ask returns, so the count is raised before Work
        // can lower it.
        ++shared_->working;
    } catch (const std::system_error&) {
        // With another worker running the question may stay, since that worker will reach it. With
        // none, it is still the last in the queue and is withdrawn.
        if (shared_->working == 0) {
            shared_->questions.pop_back();
            return false;
        }
    }
    return true;
}

int NameResolver::WakeFd() const {
    return shared_->wakeFd;
}

std::vector<NameResolver::Answer> NameResolver::Take() {
    std::uint64_t count = 0;
    // Drained before the answers are taken: an answer arriving in between costs one empty wake-up.
    // In the reverse order its wake-up could be cleared while the answer stayed behind.
    [[maybe_unused]] const ssize_t drained = ::read(shared_->wakeFd, &count, sizeof count);
    const std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->answers, {});
}

} // namespace tarnwick
