#include "ui/dialogs/host_lookup.h"

#include "core/transport/resolve_ipv4.h"

#include <QPromise>
#include <system_error>
#include <thread>

namespace tarnwick::ui {

QFuture<std::optional<std::string>> LookUpIPv4(std::string host) {
    QPromise<std::optional<std::string>> promise;
    QFuture<std::optional<std::string>> future = promise.future();
    promise.start();
    try {
        // Detached: nobody has to wait for a slow resolver, and whoever no longer wants the
        // answer simply drops the future.
        std::thread([promise = std::move(promise), host]() mutable {
            promise.addResult(ResolveIPv4(host));
            promise.finish();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: look it up here, once.
        return QtFuture::makeReadyFuture(ResolveIPv4(host));
    }
    return future;
}

} // namespace tarnwick::ui
