#pragma once

// What the document's tests share: a UiHost and a view that record what reaches them, a
// document over a temporary data folder and settings whose masters all stay on loopback, and a
// lab of Quake 3 servers with their master.

#include "core/country/country_lookup.h"
#include "core/document/progress_job.h"
#include "core/document/server_browser_doc.h"
#include "core/document/ui_host.h"
#include "core/settings/memory_settings_store.h"
#include "core/settings/settings_layout.h"
#include "lab/master_listing.h"
#include "lab/quake3_master_service.h"
#include "lab/server_farm.h"
#include "lab/sim_server.h"
#include "tests/support/list_file_support.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::test {

struct ShownMessage {
    std::string text;
    std::string title;
    MessageKind kind;
    std::thread::id thread;
};

struct ShownProgress {
    std::string initialText;
    int total = 0;
    int queriedAtEnd = 0;
    bool cancelled = false;
};

// A UiHost that records everything, answers questions as told and lets a test act while a job
// runs (to cancel it, say).
class RecorderHost : public UiHost {
public:
    void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) override {
        messages.push_back({text, title, kind, std::this_thread::get_id()});
    }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    void RunProgress(ProgressJob& job) override {
        if (whileRunning) {
            whileRunning(job);
        }
        while (!job.WaitFor(std::chrono::milliseconds(10))) {
        }
        progress.push_back({job.InitialText(), job.Total(), job.Queried(), job.IsCancelled()});
    }
    SaveFailureChoice AskAfterFailedSave(const std::string& text) override {
        failedSaves.push_back(text);
        return answerFailedSave ? answerFailedSave() : SaveFailureChoice::Discard;
    }
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void PostConfigureGames() override { ++configureGamesPosted; }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const ShownMessage& message : messages) {
            texts.push_back(message.text);
        }
        return texts;
    }

    std::vector<ShownMessage> messages;
    std::vector<std::string> questions;
    std::vector<ShownProgress> progress;
    std::vector<std::string> failedSaves;
    std::vector<std::string> statuses;
    int configureGamesPosted = 0;
    bool answer = false;
    // The answer to a failed save (Discard when not set).
    std::function<SaveFailureChoice()> answerFailedSave;
    std::function<void(ProgressJob&)> whileRunning;
};

// A view that records every notification.
class RecorderView : public DocumentView {
public:
    void OnUpdate(DocumentView* sender, ViewHint hint) override {
        hints.push_back(hint);
        senders.push_back(sender);
    }
    std::vector<ViewHint> hints;
    std::vector<DocumentView*> senders;
};

inline void MarkInstalled(SettingsStore& store, GameId id, bool installed = true) {
    store.WriteInt(GameSettingsKey(GameInfoOf(id).displayName), kIsInstalledValue,
                   installed ? 1 : 0);
}

// Every game's master on loopback: the UDP masters at port (nothing listening there unless a
// test serves it), the ETQW list at a URL on loopback.
inline void PointMastersAt(SettingsStore& store, std::uint16_t port,
                           const std::string& etqwUrl = "http://127.0.0.1:9/ipgetter/",
                           const std::string& host = "127.0.0.1") {
    for (const GameInfo& game : kGames) {
        const std::string key = GameSettingsKey(game.displayName);
        store.WriteString(key, kMasterHostValue, host);
        store.WriteInt(key, kMasterPortValue, port);
        store.WriteString(key, kMasterURLValue, etqwUrl);
    }
}

// A document over a temporary data folder, settings in memory and a recording host; every
// master points at loopback and no game is found on the (empty) search path. A refresh takes one
// ping sample, so that a server's requests count its queries; the samples' tests ask for more.
class DocumentBench {
public:
    DocumentBench() {
        PointMastersAt(settings, 9);
        WriteSetting(settings, kPingSamples, 1);
    }

    std::unique_ptr<CServerBrowserDoc> Make(AppStartSettings start = {}) {
        DocumentServices services{settings, countries, ui != nullptr ? *ui : host};
        services.dataFolder = folder.path();
        services.passwords = passwords;
        services.searchPath = searchPath;
        services.start = start;
        return std::make_unique<CServerBrowserDoc>(services);
    }

    TempFolder folder;
    MemorySettingsStore settings;
    CountryLookup countries;
    RecorderHost host;
    // Another host in place of the recorder (a widget test's).
    UiHost* ui = nullptr;
    PasswordStore* passwords = nullptr;
    std::string searchPath;
};

// Quake 3 servers of the lab with the behaviours given, and a master listing all of them, on
// 127.0.0.1 or another numeric address (an IPv6 one is listed in the extended answer only).
class Quake3Lab {
public:
    explicit Quake3Lab(const std::vector<lab::Behaviour>& behaviours, std::uint64_t seed = 5,
                       const std::string& host = "127.0.0.1")
        : farm(host) {
        for (std::size_t i = 0; i < behaviours.size(); ++i) {
            lab::SimServer server =
                lab::GenerateServer(lab::LabGame::Quake3, seed, static_cast<int>(i));
            server.behaviour = behaviours[i];
            servers.push_back(server);
            farm.Add(server);
        }
        farm.Start();
        std::vector<lab::ListedServer> listed = lab::ListServers(farm);
        for (lab::ListedServer& entry : listed) {
            entry.protocol = 68; // what the browser's request asks for
        }
        master = farm.AddService(std::make_unique<lab::Quake3MasterService>(
            lab::LabGame::Quake3, std::move(listed), lab::MasterStyle::EotEof));
    }

    std::uint16_t MasterPort() const { return farm.PortOf(master); }
    std::uint16_t PortOf(std::size_t i) const { return farm.PortOf(i); }
    // "host:port" lines of the servers from first up to (not including) last.
    std::string AddressLines(std::size_t first, std::size_t last) const {
        std::string lines;
        for (std::size_t i = first; i < last; ++i) {
            lines += farm.AddressOf(i) + "\n";
        }
        return lines;
    }

    std::vector<lab::SimServer> servers;
    lab::ServerFarm farm;
    std::size_t master = 0;
};

// A Quake 3 document of a terminal run with records for the lab's servers.
inline std::unique_ptr<CServerBrowserDoc> OpenWithRecords(DocumentBench& bench,
                                                          const Quake3Lab& lab) {
    auto doc = bench.Make();
    MasterServer& master = *doc->FindGame(GAME_QUAKE3)->GetMasterServer();
    for (std::size_t i = 0; i < lab.servers.size(); ++i) {
        master.CreateServer("127.0.0.1", lab.PortOf(i));
    }
    EXPECT_TRUE(doc->OpenSingleGame(GAME_QUAKE3));
    return doc;
}

// The current game's records, in the list's order.
inline std::vector<GameServer*> Records(const CServerBrowserDoc& doc) {
    std::vector<GameServer*> records;
    for (const auto& server : doc.GetCurrentGame()->GetMasterServer()->Servers()) {
        records.push_back(server.get());
    }
    return records;
}

} // namespace tarnwick::test
