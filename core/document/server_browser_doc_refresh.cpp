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
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

// A line of FetchReportText as a sentence of its own.
std::string Capitalised(std::string line) {
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') {
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
    }
    return line;
}

} // namespace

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
    if (!result.masterFailure && master.LastFetch().listed == 0) {
        host_.ShowStatus(std::string(kNoServersListed));
    }
}

void CServerBrowserDoc::RunJob(ProgressJob& job) {
    {
        const BusyScope busy(busy_);
        job.Start();
        host_.RunProgress(job);
        job.Wait();
    }
    messages_.DeliverHeld();
}

void CServerBrowserDoc::QueueServer(GameServer* server) {
    if (server != nullptr && !busy_) {
        queue_.push_back(server);
    }
}

RefreshResult CServerBrowserDoc::RefreshQueue() {
    RefreshResult result;
    if (busy_) {
        return result;
    }
    // Two queries of one record at once would write it from two places: each goes once.
    std::vector<GameServer*> servers;
    servers.reserve(queue_.size());
    std::unordered_set<const GameServer*> queued;
    for (GameServer* server : queue_) {
        if (queued.insert(server).second) {
            servers.push_back(server);
        }
    }
    queue_.clear();
    result.total = static_cast<int>(servers.size());
    if (!servers.empty()) {
        if (pinger_ != nullptr) {
            pinger_->SetEnabled(query_.useICMPPing);
        }
        std::vector<std::uint32_t> queriesBefore;
        for (const GameServer* server : servers) {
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
    ApplyFilter();
    return result;
}

MasterContactResult CServerBrowserDoc::ContactMaster(bool all) {
    MasterContactResult result;
    if (current_ == nullptr || busy_) {
        return result;
    }
    MasterServer& master = *current_->GetMasterServer();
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
        if (!queue_.empty()) {
            result.refresh = RefreshQueue();
            result.cancelled = result.refresh.cancelled;
            UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
        }
    }
    master.ClearNewServers();
    return result;
}

} // namespace tarnwick
