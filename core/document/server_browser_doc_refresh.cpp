/*
 * Runs the network work of the document in two ways: behind a modal progress job, or live,
 * advanced step by step by the caller. A full update first fetches the master's list, then queues
 * either the new servers or all of them, then queries the queue. In the live way contact_ holds
 * the fetch and live_ the queries that follow, and AdvanceLiveRefresh must be called repeatedly to
 * collect results and move from one to the other. Both ways end by recording ping points,
 * reporting a failure and filtering again.
 */
#include "core/document/live_master_contact.h"
#include "core/document/live_refresh.h"
#include "core/document/progress_job.h"
#include "core/document/server_browser_doc.h"
#include "core/document/server_list_fetch.h"
#include "core/document/ui_host.h"
#include "core/masters/fetch_report_text.h"
#include "core/transport/icmp_pinger.h"

#include <unordered_set>

namespace tarnwick {

namespace {

// Keeps the document refusing commands while network work runs, also when the host throws.
class BusyScope {
public:
    // Scopes must not be nested: the destructor sets the flag to false instead of restoring it, so
    // an inner scope would end the outer one's protection.
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

// A line of FetchReportText as a sentence of its own.
std::string Capitalised(std::string line) {
    // Changes only an ASCII lower-case first letter: 'n' - 'a' + 'A' gives 'N'. Empty text and
    // other first characters pass unchanged.
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') {
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
    }
    return line;
}

} // namespace

// Stores the failure and note texts in the result as well as showing them, so the caller gets both
// even when no box appears.
void CServerBrowserDoc::ReportFetch(const MasterServer& master, MasterContactResult& result) {
    result.masterFailure = FetchFailureText(master);
    result.masterNote = FetchBoundText(master);
    // The list server's own error report was shown as it came.
    if (result.masterFailure && master.LastFetch().outcome != MasterFetchOutcome::ErrorReport) {
        host_.ShowMessage(Capitalised(*result.masterFailure), "", MessageKind::Error);
    }
    if (result.masterNote) {
        host_.ShowMessage(Capitalised(*result.masterNote), "", MessageKind::Warning);
    }
    // An empty list is a status note only if the fetch itself succeeded; otherwise the failure has
    // already been told.
    if (!result.masterFailure && master.LastFetch().listed == 0) {
        host_.ShowStatus(std::string(kNoServersListed));
    }
}

void CServerBrowserDoc::RunJob(ProgressJob& job) {
    {
        // The inner block ends before DeliverHeld, so busy_ is already false when the held
        // messages are handed over.
        const BusyScope busy(busy_);
        job.Start();
        host_.RunProgress(job);
        // The job's work refers to variables of the calling method, so it must have ended before
        // this returns.
        job.Wait();
    }
    messages_.DeliverHeld();
}

void CServerBrowserDoc::QueueServer(GameServer* server) {
    if (server != nullptr && !IsListLocked()) {
        queue_.push_back(server);
    }
}

// Empties queue_ and blocks until its servers are queried. If the list is locked, it returns at
// once and the queue stays as it was.
RefreshResult CServerBrowserDoc::RefreshQueue() {
    RefreshResult result;
    if (IsListLocked()) {
        return result;
    }
    // Two queries of one record at once would write it from two places: each goes once.
    std::vector<GameServer*> servers;
    servers.reserve(queue_.size());
    std::unordered_set<const GameServer*> queued;
    for (GameServer* server : queue_) {
        // insert reports whether the pointer is new, which keeps the first place of each: A, B, A
        // becomes A, B with a total of 2.
        if (queued.insert(server).second) {
            servers.push_back(server);
        }
    }
    queue_.clear();
    result.total = static_cast<int>(servers.size());
    if (!servers.empty()) {
        if (pinger_ != nullptr) {
            // Set before each run, as the option may have changed since the last one.
            pinger_->SetEnabled(query_.useICMPPing);
        }
        std::vector<std::uint32_t> queriesBefore;
        for (const GameServer* server : servers) {
            // Taken before the job starts; AddPingPoints tells by the change in count which
            // servers were queried.
            queriesBefore.push_back(server->QueryCount());
        }
        const RefreshSettings settings = MakeRefreshSettings(query_, pinger_);
        ProgressJob job("", result.total, [&](RefreshProgress& progress) {
            result.engine = RunRefresh(servers, settings, progress);
        });
        RunJob(job);
        result.queried = job.Queried();
        result.cancelled = job.IsCancelled();
        for (const GameServer* server : servers) {
            result.answered += server->LastOutcome() == QueryOutcome::Answered ? 1 : 0;
        }
        AddPingPoints(servers, queriesBefore);
        if (result.engine.failure) {
            host_.ShowMessage(result.engine.failure->Describe(), "", MessageKind::Error);
        }
    }
    // Runs for an empty queue too, so callers can rely on the filter being current after this.
    ApplyFilter();
    return result;
}

// With all set, every listed server is queried after the fetch, otherwise only the new ones. With
// live set, the queries go on after this returns and result.refresh holds just their total.
MasterContactResult CServerBrowserDoc::ContactMaster(bool all, bool live) {
    MasterContactResult result;
    if (current_ == nullptr || IsListLocked()) {
        return result;
    }
    MasterServer& master = *current_->GetMasterServer();
    // The option and the limits are copied so that the job does not read the document's members
    // while it runs.
    const bool fast = query_.fastRefresh;
    const MasterFetchLimits limits = fetchLimits_;
    ProgressJob job(std::string(kContactingMaster), 0, [&master, limits, fast](RefreshProgress&) {
        FetchServerList(master, limits, fast);
    });
    RunJob(job);
    result.added = static_cast<int>(master.NewServers().size());
    ReportFetch(master, result);
    if (job.IsCancelled()) {
        // The fetch cannot be stopped, but the refresh after it is not wanted any more; what the
        // master listed stays, unqueried.
        result.cancelled = true;
        if (result.added > 0) {
            ApplyFilter();
            UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
        }
    } else {
        if (all) {
            for (const auto& server : master.Servers()) {
                QueueServer(server.get());
            }
        } else {
            for (GameServer* server : master.NewServers()) {
                QueueServer(server);
            }
        }
        if (!queue_.empty() && live) {
            std::vector<GameServer*> servers;
            // The swap hands the servers to the live refresh and leaves queue_ empty for the next
            // command.
            servers.swap(queue_);
            StartLiveRefresh(servers);
            result.refresh.total = LiveTotal();
            ApplyFilter();
            UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
        } else if (!queue_.empty()) {
            result.refresh = RefreshQueue();
            result.cancelled = result.refresh.cancelled;
            UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
        }
    }
    // Must stay behind the queueing above, which reads the new servers.
    master.ClearNewServers();
    return result;
}

bool CServerBrowserDoc::StartLiveMasterContact(bool all) {
    if (current_ == nullptr || IsListLocked()) {
        return false;
    }
    MasterServer& master = *current_->GetMasterServer();
    // The fetch works on a copy, so the list on show is left alone until EndLiveMasterContact
    // adopts the outcome.
    std::unique_ptr<MasterServer> copy = master.MakeFetchCopy();
    if (!copy) {
        return false;
    }
    contact_ = std::make_unique<LiveMasterContact>(master, std::move(copy), fetchLimits_,
                                                   query_.fastRefresh, all);
    contact_->Start();
    return true;
}

void CServerBrowserDoc::EndLiveMasterContact(LiveStep& step) {
    // Moving it out leaves contact_ null, so the next AdvanceLiveRefresh goes on to live_; the
    // local pointer keeps the contact alive for the questions below.
    const std::unique_ptr<LiveMasterContact> contact = std::move(contact_);
    MasterServer& master = contact->Adopt();
    // An error report of the list server came while the fetch ran.
    messages_.DeliverHeld();
    MasterContactResult result;
    result.added = static_cast<int>(master.NewServers().size());
    ReportFetch(master, result);
    result.cancelled = contact->IsCancelled();
    if (!result.cancelled) {
        if (contact->RefreshesAll()) {
            for (const auto& server : master.Servers()) {
                QueueServer(server.get());
            }
        } else {
            for (GameServer* server : master.NewServers()) {
                QueueServer(server);
            }
        }
    }
    master.ClearNewServers();
    std::vector<GameServer*> servers;
    servers.swap(queue_);
    // The servers the master listed show at once, unqueried, as they do after a contact behind
    // the progress window.
    if (result.added > 0) {
        ApplyFilter();
        UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
    }
    // Once queries start, step.ended stays unset here and a later AdvanceLiveRefresh fills it.
    // Otherwise it is set now, so that the caller learns that nothing more follows.
    if (!servers.empty() && StartLiveRefresh(servers)) {
        result.refresh.total = LiveTotal();
    } else {
        // A Cancel, or nothing to query: the contact was the whole refresh.
        ApplyFilter();
        RefreshResult ended;
        ended.cancelled = result.cancelled;
        step.ended = ended;
    }
    step.contacted = result;
}

// Returns false, with no live_ left behind, if there is nothing to query. True means that
// AdvanceLiveRefresh or StopLiveRefresh has to finish the work.
bool CServerBrowserDoc::StartLiveRefresh(std::span<GameServer* const> servers) {
    if (current_ == nullptr || IsListLocked() || servers.empty()) {
        return false;
    }
    if (pinger_ != nullptr) {
        pinger_->SetEnabled(query_.useICMPPing);
    }
    live_ = std::make_unique<LiveRefresh>(servers, MakeRefreshSettings(query_, pinger_));
    if (live_->Total() == 0) {
        live_.reset();
        return false;
    }
    liveQueriesBefore_.clear();
    // Uses the refresh's own records, not the servers passed in, so that the counts line up by
    // index with Records() later. They must be read before Start.
    for (const GameServer* server : live_->Records()) {
        liveQueriesBefore_.push_back(server->QueryCount());
    }
    live_->Start();
    return true;
}

int CServerBrowserDoc::LiveQueried() const {
    return live_ ? live_->Queried() : 0;
}

int CServerBrowserDoc::LiveTotal() const {
    return live_ ? live_->Total() : 0;
}

void CServerBrowserDoc::CancelLiveRefresh() {
    if (contact_) {
        contact_->Cancel();
    }
    if (live_) {
        live_->Cancel();
    }
}

// Does one step without waiting. While a contact exists only that is looked at; after it, each
// call hands over the servers finished since the last one, and the final call also sets
// step.ended.
CServerBrowserDoc::LiveStep CServerBrowserDoc::AdvanceLiveRefresh() {
    LiveStep step;
    if (contact_) {
        if (contact_->HasEnded()) {
            EndLiveMasterContact(step);
        }
        return step;
    }
    if (!live_) {
        return step;
    }
    // Asked before taking the results: a server that finishes between the two calls is then picked
    // up now or next time. Asked afterwards, the last results could be left behind.
    const bool done = live_->IsDone();
    step.written = live_->TakeFinished();
    if (!done) {
        return step;
    }
    RefreshResult result;
    result.total = live_->Total();
    result.queried = live_->Queried();
    result.cancelled = live_->IsCancelled();
    result.engine = live_->Stats();
    for (const GameServer* server : live_->Records()) {
        result.answered += server->LastOutcome() == QueryOutcome::Answered ? 1 : 0;
    }
    // Needs live_ for its records, so it comes before the reset.
    AddPingPoints(live_->Records(), liveQueriesBefore_);
    live_.reset();
    if (result.engine.failure) {
        host_.ShowMessage(result.engine.failure->Describe(), "", MessageKind::Error);
    }
    ApplyFilter();
    messages_.DeliverHeld();
    step.ended = result;
    return step;
}

// Ends live work at once and blocks until it has stopped. No result or failure is reported, but
// servers already queried keep their ping points.
void CServerBrowserDoc::StopLiveRefresh() {
    if (contact_) {
        // The fetch cannot be stopped; its own bounds end it soon.
        contact_->Cancel();
        contact_->Wait();
        // The new servers are not queued, so no queries follow the fetch.
        contact_->Adopt().ClearNewServers();
        contact_.reset();
        ApplyFilter();
    }
    if (!live_) {
        return;
    }
    live_->Cancel();
    // Waiting comes before taking, so that nothing can finish after the last TakeFinished.
    live_->WaitForEngine();
    live_->TakeFinished();
    AddPingPoints(live_->Records(), liveQueriesBefore_);
    live_.reset();
    ApplyFilter();
}

} // namespace tarnwick
