/*
 * Holds one game's state and answers what differs between games. Construction copies the defaults
 * that the user may change, such as columns and filter levels, into the object, while fixed facts
 * such as setting keys are looked up by id in the shared traits table on each call. Launching
 * first turns the game and a server into a plan and then starts a process from it, reporting a
 * failure of either step to the message sink.
 */
#include "core/games/game_definition.h"

#include "core/games/game_tables.h"
#include "core/games/install_detection.h"
#include "core/games/launch_plan.h"
#include "core/games/process_start.h"
#include "core/messages/message_sink.h"

namespace tarnwick {

namespace {

// The Doom 3 family names its server settings "si_...".
bool SpeaksDoom3Info(GameId id) {
    // All kinds are listed and there is no default case, so a compiler can warn here when a new
    // ServerKind is added.
    switch (GameInfoOf(id).serverKind) {
    case ServerKind::Doom3:
    case ServerKind::Quake4:
    case ServerKind::ETQW:
        return true;
    case ServerKind::Quake3:
    case ServerKind::ET:
    case ServerKind::Warsow:
        break;
    }
    return false;
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here.
// currentFilterPos_ copies name_, so name_ must stay declared before it.
GameDefinition::GameDefinition(GameId id, std::unique_ptr<MasterServer> master,
                               std::string_view searchPath)
    : name_(GameInfoOf(id).displayName), id_(id), master_(std::move(master)),
      columns_(DefaultColumns(id)), currentFilterPos_(name_) {
    const GameTraits& traits = TraitsOf(id);
    forceNoSMP_ = traits.forceNoSMP;
    sortColumn_ = traits.defaultSortColumn;
    filterLevels_ = traits.defaultFilterLevels;
    DetectedInstallation detected = DetectInstallation(id, searchPath);
    installed_ = detected.installed;
    installations_ = Installations::WithDefault(detected.installation);
}

GameDefinition::GameDefinition(GameId id, std::unique_ptr<MasterServer> master)
    : GameDefinition(id, std::move(master), SystemSearchPath()) {}

void GameDefinition::SetDefaultFilterLevels() {
    // Assigns a copy, so later edits to this game's levels do not reach the shared table.
    filterLevels_ = TraitsOf(id_).defaultFilterLevels;
}

const std::vector<std::string>& GameDefinition::GetPlayerColumns() const {
    return TraitsOf(id_).playerColumns;
}

// Name and map keys follow the server family, but the password key cannot: within the Doom 3
// family ETQW uses "si_needpass" and the others "si_usepass", so that one comes from the table.
std::string_view GameDefinition::GetNameKey() const {
    return SpeaksDoom3Info(id_) ? "si_name" : "sv_hostname";
}

std::string_view GameDefinition::GetMapKey() const {
    return SpeaksDoom3Info(id_) ? "si_map" : "mapname";
}

std::string_view GameDefinition::GetPasswordKey() const {
    return TraitsOf(id_).passwordKey;
}

std::string_view GameDefinition::GetMaxPlayersKey() const {
    return TraitsOf(id_).maxPlayersKey;
}

std::string_view GameDefinition::GetPunkBusterKey() const {
    return TraitsOf(id_).punkBusterKey;
}

std::string_view GameDefinition::GetModKey() const {
    return TraitsOf(id_).modKey;
}

std::string_view GameDefinition::GetConnectToken() const {
    return TraitsOf(id_).connectToken;
}

bool GameDefinition::Launch(const GameServer& server, MessageSink& messages) const {
    LaunchPlanResult built = BuildLaunchPlan(*this, server);
    // A refused plan ends here, before any process is started, and carries its own text for the
    // user.
    if (!built.plan) {
        messages.ShowMessage(built.refusal);
        return false;
    }
    ProcessStartResult started = StartProcess(*built.plan);
    if (!started.started) {
        messages.ShowMessage(LaunchFailedMessage(started.program));
        return false;
    }
    return true;
}

} // namespace tarnwick
