#pragma once

#include "core/document/app_start_settings.h"
#include "core/document/document_messages.h"
#include "core/document/document_view.h"
#include "core/document/filter_tree.h"
#include "core/document/query_settings.h"
#include "core/document/show_flags.h"
#include "core/games/game_definition.h"
#include "core/history/ping_recorder.h"
#include "core/history/play_history.h"
#include "core/lan/lan_discovery.h"
#include "core/masters/master_endpoints.h"
#include "core/masters/master_fetch.h"
#include "core/servers/info_map.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

class CountryLookup;
class IcmpPinger;
class LiveMasterContact;
class LiveRefresh;
class PasswordStore;
class ProgressJob;
class SettingsStore;
class UiHost;

// What the document is given; everything must outlive it.
struct DocumentServices {
    DocumentServices(SettingsStore& store, CountryLookup& lookup, UiHost& ui)
        : settings(store), countries(lookup), host(ui) {}

    SettingsStore& settings;
    CountryLookup& countries;
    UiHost& host;
    // Where the list files ("Q3Servers.xml", ...) live.
    std::filesystem::path dataFolder;
    // Join passwords; null keeps none beyond the records.
    PasswordStore* passwords = nullptr;
    // The process's ICMP echo; null measures every ping over UDP.
    IcmpPinger* pinger = nullptr;
    // Where installed games are looked for (a PATH-like text).
    std::string searchPath;
    AppStartSettings start;
    // The country table, loaded by the new-document step; empty when the caller loaded it.
    std::filesystem::path countryTable;
    // The IPv6 country table, the same way.
    std::filesystem::path countryTable6;
    // Master endpoints that replace the stored ones for this run (a command-line choice).
    std::vector<std::pair<GameId, MasterEndpoint>> masterEndpoints;
    // The bounds of every master fetch (a fast refresh may end a fetch sooner still).
    MasterFetchLimits fetchLimits;
};

// What a refresh did.
struct RefreshResult {
    int total = 0;    // servers handed to the engine, each once
    int queried = 0;  // of them, queries that ended
    int answered = 0; // of them, servers whose reply was read
    bool cancelled = false;
    // What the engine sent, and why it could not run when it could not (no record was
    // touched then, and the person was told).
    RefreshStats engine;
};

// What a master contact did.
struct MasterContactResult {
    int added = 0;         // servers the master listed that were new
    RefreshResult refresh; // the refresh that followed; all 0 when none ran
    bool cancelled = false;
    // Why the master gave no list (one line, as FetchFailureText words it); the stored servers
    // were refreshed all the same.
    std::optional<std::string> masterFailure;
    // What a fetch cut short at its bounds kept (FetchBoundText).
    std::optional<std::string> masterNote;
};

// What adding the servers of a search of the local network did.
struct LanAddResult {
    std::vector<GameServer*> servers; // the records of the servers found, in their order
    int added = 0;                    // of them, servers that were not listed before
    RefreshResult refresh;            // the query of them all
};

// A list that could not be saved.
struct ListSaveFailure {
    std::string game; // its game's name
    std::filesystem::path file;
    std::string reason; // the system's words
};

// "Tarnwick could not save the server list of GAME to FILE: REASON."
std::string SaveFailureMessage(const ListSaveFailure& failure);

// How the close-frame step ended.
enum class CloseOutcome {
    Saved,     // every list that changed, and the settings, were written
    ListsLost, // a list could not be saved and the person went on without it
    Cancelled, // the person chose Cancel: nothing closes
};

enum class AddServerOutcome {
    Added,         // a new record, queried (and kept even without an answer when so told)
    AlreadyListed, // the record that was there, unchanged and not queried
    Declined,      // it did not answer and the person chose not to keep it
    Failed,        // the query could not run (the person was told why); nothing was added
    NoGame,        // no game is current
};

struct AddServerResult {
    AddServerOutcome outcome = AddServerOutcome::NoGame;
    GameServer* server = nullptr; // the record, for Added and AlreadyListed
};

// The browser's one document: owns the games with their masters and every server record, knows
// the current game, holds the show options, the filter conditions and the visible servers, runs
// every refresh and list command, and loads and saves the settings. Used from the interface
// thread only; the network work of a command runs on a thread of its own while the UiHost shows
// its progress, and nothing else touches the records meanwhile.
class CServerBrowserDoc {
public:
    static constexpr std::string_view kContactingMaster = "Contacting master server...";
    static constexpr std::string_view kNoNewServers = "No new servers were found";
    static constexpr std::string_view kNoResponse =
        "No response from server - would you like to add the server anyway?";
    static constexpr std::string_view kParseErrorTitle = "Parse Error";
    static constexpr std::string_view kNotAFavourite = "<Not a favourite>";
    static constexpr std::string_view kNoServersListed = "The master server listed no servers";
    // The favourite group of the servers found on the local network.
    static constexpr std::string_view kLanGroup = "lan";

    // Creates the games ("Quake3Supported" and "ETQWSupported" in services.start decide which),
    // each with its master at the stored endpoint; reads no other setting yet.
    explicit CServerBrowserDoc(const DocumentServices& services);
    // Stores the filter tree's position, then writes the settings of every installed game whose
    // settings were read (a terminal run writes none).
    ~CServerBrowserDoc();
    CServerBrowserDoc(const CServerBrowserDoc&) = delete;
    CServerBrowserDoc& operator=(const CServerBrowserDoc&) = delete;

    // The loading step of the window: the document's settings and show options, the country
    // table, every game's settings and list file, then the stored current game (or the first
    // installed one); posts Configure Games on a first run or when no game is installed.
    void OnNewDocument();
    // The loading step of a terminal run on one game: the document's settings, that game's
    // settings and list file, and the game made current whether it is marked installed or not.
    // Contacts no master, posts nothing, and the run writes no setting. False when the game
    // does not exist in this run ("Quake3Supported" or "ETQWSupported" off).
    bool OpenSingleGame(GameId id);
    // Run when the main window closes: saves the current game's list (and every list whose
    // save failed earlier in the run) and "CurrentGame", and writes the document's settings
    // ("FirstTimeSetup" becomes 0). A list that cannot be saved is put to the person
    // (AskAfterFailedSave): Retry tries again, Discard changes goes on without it, Cancel stops
    // here with nothing more written.
    CloseOutcome OnCloseFrame();

    // Games, in creation order.
    const std::vector<std::unique_ptr<GameDefinition>>& Games() const { return games_; }
    GameDefinition* FindGame(int id) const;
    GameDefinition* GetCurrentGame() const { return current_; }
    // The current game's name, "" when none.
    std::string GetTitle() const;
    // Makes the installed game with that id current, saving the list of the game being left
    // (when that fails, the person is told and its servers stay in memory, to be saved at the
    // close), and tells the views; with a missing or uninstalled game none is current. A game
    // without servers and without a list file then fetches its list from its master at once.
    void SetCurrentGame(int id);

    // Views.
    void AddView(DocumentView* view);
    void RemoveView(DocumentView* view);
    // Tells every registered view but the sender.
    void UpdateAllViews(DocumentView* sender, ViewHint hint);

    // The server selected in the list, or null.
    GameServer* GetSelectedServer() const { return selected_; }
    void SetSelectedServer(GameServer* server) { selected_ = server; }

    // Filtering.
    const ShowFlags& GetShowFlags() const { return show_; }
    // Sets the flags without applying them (a terminal run's options).
    void SetShowFlags(const ShowFlags& flags) { show_ = flags; }
    // The show-option command: inverts the flag (the two PunkBuster flags coupled), applies the
    // filter and tells the views.
    void ToggleShowFlag(ShowFlag flag);
    const InfoMap& GetFilterConditions() const { return conditions_; }
    void SetFilterConditions(InfoMap conditions) { conditions_ = std::move(conditions); }
    // Rebuilds the visible list from the current game's servers; tells no view.
    void ApplyFilter();
    const std::vector<GameServer*>& GetVisibleServers() const { return visible_; }
    // Whether ApplyFilter would make the server visible now (never while the recently played
    // servers are shown: that list does not grow; while the servers with buddies are shown, when
    // a buddy is on it).
    bool IsAdmittedByFilter(const GameServer& server) const;
    // The current game's filters; "" when no game is current (setting then does nothing).
    std::string GetProtocolFilter() const;
    void SetProtocolFilter(std::string filter);
    std::string GetFavouritesFilter() const;
    void SetFavouritesFilter(std::string filter);

    // The filter tree of the current game, with its two selectors. The document keeps it up to
    // date before any view hears of a change, and carries out what the person does with it.
    const FilterTree& GetFilterTree() const { return tree_; }
    // The person selected a node: its conditions replace the filter conditions, the filter is
    // applied and the views are told, with FilterTreeView() as the sender. The root clears
    // every condition.
    void SelectFilterNode(const FilterNode* node);
    // The person expanded or collapsed a node.
    void SetFilterNodeExpanded(const FilterNode* node, bool expanded);
    // The person chose an entry of the version or favourite-group selector: its text ("" for
    // the first entry) becomes the game's protocol or favourites filter, the filter is applied
    // and the views are told. Nothing for an entry that does not exist.
    void ChooseVersion(int index);
    void ChooseFavouriteGroup(int index);
    // The sender of the changes the filter tree makes; it is told of every change first.
    const DocumentView* FilterTreeView() const { return &treeFollower_; }

    // Settings the Settings dialog edits.
    const QuerySettings& GetQuerySettings() const { return query_; }
    void SetQuerySettings(const QuerySettings& settings) { query_ = settings; }
    bool IsFirstTimeSetup() const { return firstTimeSetup_; }

    // The refresh. QueueServer adds a server of the current game to the queue; RefreshQueue
    // queries every queued server once (a server queued twice is queried once), shows the
    // progress, empties the queue and applies the filter. It tells no view. When the engine
    // cannot run, the person reads why and the records stay as they were.
    void QueueServer(GameServer* server);
    RefreshResult RefreshQueue();
    // Asks the current game's master for its list, then refreshes every server (all) or only
    // the new ones, and tells the views when a refresh ran or servers were added. A Cancel
    // during the master contact skips the refresh. A master that gave no list is named in an
    // error message (the stored servers are refreshed all the same), a fetch cut at its bounds
    // in a warning, and an answer that listed no server at all in the status.
    //
    // With live, the refresh after the contact is a live one (StartLiveRefresh) that the caller
    // follows; the views are told of the master's servers at once.
    MasterContactResult ContactMaster(bool all, bool live = false);
    // The same contact without the progress window: the master's list is fetched into a list of
    // its own on another thread while the views go on reading the game's records, and the
    // caller follows it as a live refresh (IsLiveRefreshing, AdvanceLiveRefresh). Once the
    // fetch has ended, a step hands the new servers to the game's list (the views are told of
    // them), says how the fetch went as ContactMaster does, and starts the live refresh of
    // every server (all) or of the new ones; after a Cancel, or with nothing to query, that
    // step ends it instead. False when no game is current, the list is refused or the master
    // cannot fetch apart (ContactMaster with live then does the same behind the window).
    bool StartLiveMasterContact(bool all);
    // True while such a contact's fetch runs (the live refresh has not started yet).
    bool IsContactingMaster() const { return contact_ != nullptr; }
    // True while a refresh or master contact runs; the document then refuses every command.
    bool IsBusy() const { return busy_; }

    // The live refresh: the engine queries copies of the servers while the list stays usable,
    // and each finished server is written into its record on this thread when the interface
    // takes it (AdvanceLiveRefresh, on a timer). Meanwhile the commands that change the list
    // itself (a second refresh, a master contact, Delete old servers, Add, Import, a game switch)
    // are refused; sorting, selecting, the panes, favourites and Connect go on.
    //
    // Starts one over the servers of the current game; false when there is none to query, no
    // game is current or the list is refused. When the engine cannot run, the end says why.
    bool StartLiveRefresh(std::span<GameServer* const> servers);
    bool IsLiveRefreshing() const { return live_ != nullptr || contact_ != nullptr; }
    // Queries that have ended so far and servers in the refresh; 0 when none runs.
    int LiveQueried() const;
    int LiveTotal() const;
    // Asks the running live refresh to stop soon; the servers not yet done keep their data.
    void CancelLiveRefresh();
    struct LiveStep {
        // Records written in this step; a view updates their rows.
        std::vector<GameServer*> written;
        // Set when the refresh ended in this step: the filter was applied (the views not told),
        // held messages were delivered and the person read why the engine could not run.
        std::optional<RefreshResult> ended;
        // Set when a master contact's fetch ended in this step (StartLiveMasterContact): what
        // it added and how it went; its refresh, when one follows, ends in a later step.
        std::optional<MasterContactResult> contacted;
    };
    LiveStep AdvanceLiveRefresh();
    // Cancels the live refresh, waits for its engine and writes what had finished; the close. A
    // master contact's fetch is waited for and what it listed joins the list, unqueried.
    void StopLiveRefresh();
    // Whether a command that changes the list itself must wait: network work or a live refresh
    // runs.
    bool IsListLocked() const { return busy_ || IsLiveRefreshing(); }

    // List maintenance on the current game; each does nothing without a current game.
    MasterContactResult CheckForNewServers() { return ContactMaster(false); }
    MasterContactResult RefreshAllServers() { return ContactMaster(true); }
    // Queries the servers in the order given (the list's rows, or the selected ones). The caller
    // tells the views (HINT_SERVERS_REFRESHED) as it needs.
    RefreshResult RefreshServers(std::span<GameServer* const> servers);
    // Removes every server that did not answer and belongs to no favourite group, applies the
    // filter and tells the views; returns how many were removed.
    int DeleteOldServers();
    // How many servers DeleteOldServers would remove now (0 without a current game).
    int CountOldServers() const;
    // Adds a server by dotted address and port (0: the game's default port) and, unless group
    // is empty or "<Not a favourite>", joins it to that favourite group, which the
    // favourite-group selector then lists. A new server is queried first; when it does not
    // answer the person is asked whether to keep it. Tells no view: the window does once its
    // dialogs are closed.
    AddServerResult AddServer(const std::string& host, int port, std::string_view group);
    // Adds the unseen "host:port" lines of text, queries them and tells the views; the person
    // reads "No new servers were found" or "Successfully imported %d servers". Returns how
    // many were added; none when the queries could not run (the list stays as it was).
    int ImportServers(std::string_view text);
    // The servers a search of the local network found join the current game's list (those not
    // listed yet) and its favourite group "lan", which the selector then lists, and are queried
    // as a refresh queries them; the views are told. Nothing without a current game.
    LanAddResult AddLanServers(std::span<const LanServer> found);
    // Joins each server to the group (held in lower case) and lists the group in the selector;
    // the filter is not applied again. A recently played server that the list had lost joins
    // the list. False for an empty name.
    bool AddToFavourites(std::span<GameServer* const> servers, std::string_view group);
    // Takes each server out of the group chosen as the favourites filter. When they were all
    // the servers listed, the filter is cleared and the selector shows "<Favourite groups>".
    // Applies the filter and tells the views. A view whose rows may differ from the visible list
    // (rows kept after a refresh) says how many it lists.
    void RemoveFromFavourites(std::span<GameServer* const> servers,
                              std::optional<std::size_t> listed = std::nullopt);
    // The password used when joining the server; an empty text clears it. Kept in the password
    // store when the list is saved (a recently played server that the list had lost joins it).
    void SetServerPassword(GameServer& server, std::string password);
    // Whether join passwords outlive this run: a password store answers.
    bool ArePasswordsKept() const;
    // Starts the current game joined to the server and records it as recently played (in the
    // data folder's history file); false (with a message) when it could not start.
    bool Connect(const GameServer& server);

    // Recently played. The servers played on, read when the window's document loads and kept
    // up to date by Connect.
    const PlayHistory& GetHistory() const { return history_; }
    // Whether the favourite-group selector shows "<Recently played>": the visible list then
    // holds the current game's recently played servers, newest first, whatever the show options
    // and the filter tree say. A server no longer listed shows with what it last said of itself.
    bool IsRecentlyPlayedShown() const;
    // Whether the favourite-group selector shows "<Watched servers>": the visible list then holds
    // the current game's listed servers that are watched ("Settings\Games\<name>\Watched"),
    // whatever the show options and the filter tree say.
    bool IsWatchedShown() const;
    // Whether the favourite-group selector shows "<Servers with buddies>": the visible list then
    // holds the current game's listed servers where a player of the stored record is on the
    // buddy list ("Settings\Buddies"), whatever the show options and the filter tree say.
    bool IsBuddiesShown() const;
    // When the server was last played in the current game, or null.
    const PlayRecord* LastPlayed(const GameServer& server) const;
    // Writes the current game's list file now; false when it could not be written
    // (LastSaveFailure says why).
    bool SaveCurrentList();
    const std::optional<ListSaveFailure>& LastSaveFailure() const { return lastSaveFailure_; }

    // The current game's ping and player history, read from its file when first wanted; every
    // refresh adds a point for each server it queried. Empty without a current game.
    const PingHistory& GetPingHistory();

private:
    // The filter tree's place among the views: told first of every change.
    class TreeFollower : public DocumentView {
    public:
        explicit TreeFollower(CServerBrowserDoc& document) : document_(document) {}
        void OnUpdate(DocumentView* sender, ViewHint hint) override;

    private:
        CServerBrowserDoc& document_;
    };

    // Game changed or tree edited: the shown game's position is stored and the tree rebuilt;
    // servers changed or refreshed: their values are added (no node is removed). The first
    // change of any kind rebuilds.
    void FollowFilterTree(ViewHint hint);
    // The selected node's path becomes the shown game's filter position; nothing without one.
    void StoreFilterPosition();
    // The tree anew for the current game; a stored filter that no entry names any more is
    // dropped, and the restored position's conditions are applied.
    void RebuildFilterTree();
    // The selected node's conditions become the filter conditions, the filter is applied and
    // the views are told.
    void ApplyTreeSelection();
    void ChooseFilterEntry(Selector selector, int index);

    void ReadDocumentSettings();
    std::size_t IndexOf(const GameDefinition& game) const;
    void LoadGame(GameDefinition& game);
    bool ReadListFile(GameDefinition& game);
    bool WriteListFile(const GameDefinition& game);
    // Saves the list of the game being left; when that fails, says so.
    void SaveLeftGame(const GameDefinition& game);
    // Starts the job, lets the host show it until it ends, then hands over the messages that
    // arose meanwhile.
    void RunJob(ProgressJob& job);
    // A point in the current game's ping history for each server whose query count moved past
    // the count before the refresh (a cancel leaves the others as they were).
    void AddPingPoints(const std::vector<GameServer*>& servers,
                       const std::vector<std::uint32_t>& queriesBefore);
    // Notes in the result how the master's fetch went and tells the person (ContactMaster).
    void ReportFetch(const MasterServer& master, MasterContactResult& result);
    // The step of AdvanceLiveRefresh that ends a live master contact's fetch.
    void EndLiveMasterContact(LiveStep& step);
    // The current game's recently played servers, newest first: the listed record of each, or
    // one of pastServers_.
    std::vector<GameServer*> RecentlyPlayedServers();
    // The current game's listed servers that are watched, in the order of the watches.
    std::vector<GameServer*> WatchedServers() const;
    // The current game's listed servers with a buddy on them, in list order.
    std::vector<GameServer*> ServersWithBuddies() const;
    // The record kept for a recently played server that is not listed, made on first use.
    GameServer* PastServer(const PlayRecord& played);
    // Those of the servers that are such records join the current game's list (the same
    // records), so that what the person gives them (a group, a password) is saved with it.
    void AdoptPastServers(std::span<GameServer* const> servers);
    // Joins the server to a favourite group unless the name is empty or "<Not a favourite>",
    // and lists the group in the favourite-group selector.
    void JoinGroup(GameServer& server, std::string_view group);

    SettingsStore& settings_;
    CountryLookup& countries_;
    UiHost& host_;
    std::filesystem::path dataFolder_;
    PasswordStore* passwords_;
    IcmpPinger* pinger_;
    std::string searchPath_;
    std::filesystem::path countryTable_;
    std::filesystem::path countryTable6_;
    MasterFetchLimits fetchLimits_;

    // Masters report on their own thread; list files on this one.
    DocumentMessages messages_;
    DocumentMessages parseErrors_;

    std::vector<std::unique_ptr<GameDefinition>> games_;
    std::vector<bool> settingsRead_;
    // Per game: its list changed in ways its file does not hold yet and must be saved at the
    // close even when it is not current (a failed save, records merged at load).
    std::vector<bool> unsaved_;
    std::optional<ListSaveFailure> lastSaveFailure_;
    GameDefinition* current_ = nullptr;
    InfoMap conditions_;
    std::vector<GameServer*> visible_;
    GameServer* selected_ = nullptr;
    ShowFlags show_;
    QuerySettings query_;
    bool firstTimeSetup_ = true;
    std::vector<GameServer*> queue_;
    bool busy_ = false;
    std::unique_ptr<LiveRefresh> live_;
    // A master contact followed as a live refresh, until its fetch ends.
    std::unique_ptr<LiveMasterContact> contact_;
    // The live refresh's records' query counts at its start, to tell which it reached.
    std::vector<std::uint32_t> liveQueriesBefore_;
    bool terminalRun_ = false;

    PlayHistory history_;
    PingRecorder pings_;
    // Records of recently played servers that their game's list does not hold, with the game
    // each was played in; they live as long as the document, so no row or selection outlives
    // its record.
    std::vector<std::pair<GameId, std::unique_ptr<GameServer>>> pastServers_;

    std::vector<DocumentView*> views_;
    FilterTree tree_;
    TreeFollower treeFollower_;
    bool treeFollowed_ = false;
};

} // namespace tarnwick
