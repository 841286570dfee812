#pragma once

#include <QFuture>
#include <QPromise>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace tarnwick::ui {

// Runs a blocking look-up on a thread of its own, so that the window keeps painting while the
// resolver waits for the network. Detached: nobody has to wait for a slow resolver, and
// whoever no longer wants the answer simply drops the future.
template <typename Result, typename Work>
QFuture<Result> RunDetached(Work work) {
    QPromise<Result> promise;
    QFuture<Result> future = promise.future();
    promise.start();
    try {
        std::thread([promise = std::move(promise), work]() mutable {
            promise.addResult(work());
            promise.finish();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: look it up here, once.
        return QtFuture::makeReadyFuture(work());
    }
    return future;
}

// The host's address in text form (IPv4 when it has one, else IPv6), or nothing when it has
// none; an address text resolves to itself.
QFuture<std::optional<std::string>> LookUpAddress(std::string host);

} // namespace tarnwick::ui
