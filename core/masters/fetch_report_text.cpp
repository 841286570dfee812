/*
 * Puts the report of a master's last fetch into words for the user. FetchFailureText covers
 * fetches that brought no list, FetchBoundText those that a bound cut short with records kept.
 * Both take the place they name from MasterPlace, and nothing here changes the master.
 */
#include "core/masters/fetch_report_text.h"

#include "core/masters/etqw_master.h"
#include "core/masters/http_client.h"
#include "core/masters/master_server.h"
#include "core/transport/address_text.h"

namespace tarnwick {

namespace {

// "60 s", or "300 ms" for a time that is not whole seconds.
std::string DurationText(std::chrono::milliseconds time) {
    // 60000 gives "60 s", but 1500 gives "1500 ms", because the division would drop the half
    // second.
    return time.count() % 1000 == 0 ? std::to_string(time.count() / 1000) + " s"
                                    : std::to_string(time.count()) + " ms";
}

} // namespace

std::string MasterPlace(const MasterServer& master) {
    // The host and port of an ETQWMaster are not what a fetch contacts, so a message built from
    // them would name the wrong place.
    if (const auto* list = dynamic_cast<const ETQWMaster*>(&master)) {
        return list->GetListUrl();
    }
    return JoinHostPort(master.GetHost(), master.GetPort());
}

std::optional<std::string> FetchFailureText(const MasterServer& master) {
    const MasterFetchReport& fetch = master.LastFetch();
    const std::string place = MasterPlace(master);
    switch (fetch.outcome) {
    case MasterFetchOutcome::NotFetched:
    case MasterFetchOutcome::Answered:
        return std::nullopt;
    case MasterFetchOutcome::ErrorReport:
        return "the list server at " + place + " reported an error";
    case MasterFetchOutcome::CannotResolve:
        return "cannot resolve the master server's name " + master.GetHost();
    case MasterFetchOutcome::CannotReach:
        return "cannot send to the master server at " + place;
    case MasterFetchOutcome::NoAnswer:
        return "the master server at " + place + " did not answer";
    case MasterFetchOutcome::ForeignReply:
        return "the master server at " + place + " sent a reply that is not a server list";
    case MasterFetchOutcome::HttpFailure:
        // This one outcome stands for several HTTP results, which httpResult tells apart below.
        break;
    }
    // Only results from the base upwards carry a message: libcurl's time-out, code 28, arrives as
    // 12028. HTTP statuses and the two negative results lie below it.
    if (fetch.httpResult >= HTTPClient::kTransportErrorBase) {
        return "cannot fetch the server list from " + place + ": " + fetch.httpMessage;
    }
    if (fetch.httpResult == HTTPClient::kNoStatus) {
        return "the list server at " + place + " sent no HTTP status";
    }
    if (fetch.httpResult == HTTPClient::kNoRequest) {
        return "cannot connect to the list server at " + place;
    }
    return "the list server at " + place + " answered with HTTP status " +
           std::to_string(fetch.httpResult);
}

std::optional<std::string> FetchBoundText(const MasterServer& master) {
    const MasterFetchReport& fetch = master.LastFetch();
    const MasterFetchLimits& limits = master.GetFetchLimits();
    const std::string count = std::to_string(fetch.newRecords);
    // Tested first, so when both bounds were met the user reads of this one. The text says "at
    // least" because the count is where the fetch stopped, not what the master had.
    if (fetch.recordLimitReached) {
        return "the master server at " + MasterPlace(master) + " sent at least " + count +
               " new servers; the fetch stopped there and keeps them";
    }
    // A time limit met without an answer is left to FetchFailureText, which has its own line for
    // that outcome.
    if (fetch.timeLimitReached && fetch.outcome == MasterFetchOutcome::Answered) {
        return "the master server at " + MasterPlace(master) + " was still sending after " +
               DurationText(limits.total) + "; the fetch stopped there and keeps the " + count +
               " new servers that came";
    }
    return std::nullopt;
}

} // namespace tarnwick
