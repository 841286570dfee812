/*
 * Maps a setting's path to a ConfigValue that says where the value is stored, which type and range
 * it has and how to read the value in use. FindConfigValue tries the LAN addresses, then the
 * application settings, then the per-game paths, where PerGameValue picks the game and hands the
 * rest to a helper for its shape. The helpers fill in key, name and limits at once but leave
 * reading to the current function, which takes the store when it is called. A path that no helper
 * knows comes back as nullopt and ends as a UsageError.
 */
#include "app/cli/config_keys.h"

#include "app/cli/display_text.h"
#include "app/cli/usage_error.h"
#include "core/games/create_games.h"
#include "core/games/game_settings.h"
#include "core/games/game_tables.h"
#include "core/games/install_detection.h"
#include "core/lan/lan_settings.h"
#include "core/settings/settings_layout.h"

#include <algorithm>
#include <charconv>

namespace tarnwick::cli {

namespace {

// Starts at the index from: {"ExeName", "a", "b"} from 1 with "/" gives "a/b", and the result is
// empty when from is past the end.
std::string Join(const std::vector<std::string>& parts, std::size_t from, char separator) {
    std::string joined;
    for (std::size_t i = from; i < parts.size(); ++i) {
        joined += (i == from ? "" : std::string(1, separator)) + parts[i];
    }
    return joined;
}

// Leaves current empty; the caller must set it before handing the value out, since calling an
// empty std::function throws.
ConfigValue Integer(std::string key, std::string_view name, int min, int max) {
    return {std::move(key), std::string(name), true, min, max, {}};
}

// The limits have no effect, because only integers are checked against them; current is left empty
// here too.
ConfigValue Text(std::string key, std::string_view name) {
    return {std::move(key), std::string(name), false, INT_MIN, INT_MAX, {}};
}

// The game as the program sees it: defaults, detection and the stored values.
std::unique_ptr<GameDefinition> LoadedGame(GameId id, const SettingsStore& store) {
    auto game = CreateGame(id, store, nullptr, nullptr, SystemSearchPath());
    LoadGameSettings(*game, store);
    return game;
}

// A value of a loaded game, through a reader of its fields.
template <typename Read>
std::function<std::optional<std::string>(const SettingsStore&)> FromGame(GameId id, Read read) {
    // The game is loaded again on each call from the store passed in, so nothing is cached between
    // reads. id and read are captured by copy because the function outlives this call.
    return [id, read](const SettingsStore& store) -> std::optional<std::string> {
        return read(*LoadedGame(id, store));
    };
}

std::string Flag(bool on) {
    return on ? "1" : "0";
}

std::optional<ConfigValue> ApplicationValue(std::string_view path) {
    for (const IntSetting* setting : kApplicationSettings) {
        std::string key(setting->section);
        // Sections are stored with backslashes and typed with slashes; only this copy for
        // comparing is changed, and the value below keeps the original section as its key.
        std::replace(key.begin(), key.end(), '\\', '/');
        if (!EqualsIgnoreCase(key + "/" + std::string(setting->name), path)) {
            continue;
        }
        // The table's limits do not settle two of the rules: a Flag is held to 0 and 1, and a
        // WorkerCount starts at 1 whatever minimum its entry gives.
        int min = setting->min;
        int max = setting->max;
        if (setting->rule == IntRule::Flag) {
            min = 0;
            max = 1;
        } else if (setting->rule == IntRule::WorkerCount) {
            min = 1;
        }
        ConfigValue value = Integer(std::string(setting->section), setting->name, min, max);
        value.current = [setting](const SettingsStore& store) -> std::optional<std::string> {
            // The pane heights default to a share of the window's height, known only there.
            if (setting->clientHeightSixths != 0 &&
                !store.GetInt(setting->section, setting->name)) {
                return std::nullopt;
            }
            return std::to_string(ReadSetting(store, *setting));
        };
        return value;
    }
    return std::nullopt;
}

// "IsInstalled", "ProtocolFilter", ... directly under "Settings\Games\<name>".
std::optional<ConfigValue> GameValue(GameId id, const std::string& key, std::string_view name) {
    const auto is = [name](std::string_view known) { return EqualsIgnoreCase(name, known); };
    // Takes a pointer to one of the maps in Installations and gives a reader of its "<default>"
    // entry, with empty text as the fallback. The executable, folder and parameter values differ
    // only in this map.
    const auto installation = [](InfoMap Installations::*map) {
        return [map](const GameDefinition& game) {
            return (game.GetInstallations().*map).Get("<default>", "");
        };
    };
    ConfigValue value;
    if (is(kIsInstalledValue) || is(kForceNoSMPValue)) {
        // The constant is used as the name, not the typed text, so a path typed in another case
        // still writes to the same spelling.
        const bool installed = is(kIsInstalledValue);
        value = Integer(key, installed ? kIsInstalledValue : kForceNoSMPValue, 0, 1);
        value.current = FromGame(id, [installed](const GameDefinition& game) {
            return Flag(installed ? game.IsInstalled() : game.IsForceNoSMP());
        });
    } else if (is(kProtocolFilterValue)) {
        value = Text(key, kProtocolFilterValue);
        value.current = FromGame(id, [](const GameDefinition& g) { return g.GetProtocolFilter(); });
    } else if (is(kFavouritesFilterValue)) {
        value = Text(key, kFavouritesFilterValue);
        value.current =
            FromGame(id, [](const GameDefinition& g) { return g.GetFavouritesFilter(); });
    } else if (is(kCurrentFilterPosValue)) {
        value = Text(key, kCurrentFilterPosValue);
        value.current =
            FromGame(id, [](const GameDefinition& g) { return g.GetCurrentFilterPos(); });
    } else if (is(kExeNameValue)) {
        value = Text(key, kExeNameValue);
        value.current = FromGame(id, installation(&Installations::executables));
    } else if (is(kInstallDirValue)) {
        value = Text(key, kInstallDirValue);
        value.current = FromGame(id, installation(&Installations::directories));
    } else if (is(kAdditionalParamsValue)) {
        value = Text(key, kAdditionalParamsValue);
        value.current = FromGame(id, installation(&Installations::parameters));
    } else if (id != GAME_ETQW && (is(kMasterHostValue) || is(kMasterPortValue))) {
        // GAME_ETQW has one master URL while the other games have a host and a port, so each name
        // is accepted only for its own kind of game and is otherwise an unknown setting.
        const bool host = is(kMasterHostValue);
        value = host ? Text(key, kMasterHostValue) : Integer(key, kMasterPortValue, 1, 65535);
        value.current = [id, host](const SettingsStore& store) -> std::optional<std::string> {
            const MasterEndpoint endpoint = ReadMasterEndpoint(store, id);
            return host ? endpoint.host : std::to_string(endpoint.port);
        };
    } else if (id == GAME_ETQW && is(kMasterURLValue)) {
        value = Text(key, kMasterURLValue);
        value.current = [id](const SettingsStore& store) -> std::optional<std::string> {
            return ReadMasterEndpoint(store, id).url;
        };
    } else {
        return std::nullopt;
    }
    return value;
}

// "ExeName\<version>" and the like: one installation of a protocol version.
std::optional<ConfigValue> VersionValue(GameId id, const std::string& gameKey,
                                        std::string_view group, const std::string& version) {
    const struct {
        std::string_view name;
        InfoMap Installations::*map;
    } groups[] = {{kExeNameValue, &Installations::executables},
                  {kInstallDirValue, &Installations::directories},
                  {kAdditionalParamsValue, &Installations::parameters}};
    for (const auto& known : groups) {
        if (!EqualsIgnoreCase(group, known.name)) {
            continue;
        }
        // The "<default>" installation lives in the game's own key.
        if (version.empty() || EqualsIgnoreCase(version, "<default>")) {
            // Treated as unknown, since the same value can be reached by the shorter path without
            // a version, which GameValue handles.
            return std::nullopt;
        }
        // Here the group becomes part of the key and the version is the value's name, kept as
        // typed because there is no list to match it against.
        ConfigValue value = Text(SettingsKey(gameKey, known.name), version);
        const auto map = known.map;
        value.current = FromGame(id, [map, version](const GameDefinition& game) {
            const InfoMap& entries = game.GetInstallations().*map;
            // A version without an entry gives nothing, which config get reports as not set,
            // unlike an entry with empty text.
            return entries.Contains(version) ? std::optional(entries.Get(version, ""))
                                             : std::nullopt;
        });
        return value;
    }
    return std::nullopt;
}

// rest starts with the columns group itself, so two parts name a value for the whole table (sort
// column or direction) and three name a setting of one column, as in Columns/Widths/sv_hostname.
std::optional<ConfigValue> ColumnValue(GameId id, const std::string& gameKey,
                                       const std::vector<std::string>& rest) {
    const std::string columnsKey = SettingsKey(gameKey, kColumnsKey);
    const auto is = [](const std::string& part, std::string_view known) {
        return EqualsIgnoreCase(part, known);
    };
    if (rest.size() == 2 && is(rest[1], kSortColumnValue)) {
        ConfigValue value = Integer(columnsKey, kSortColumnValue, 0, INT_MAX);
        value.current =
            FromGame(id, [](const GameDefinition& g) { return std::to_string(g.GetSortColumn()); });
        return value;
    }
    if (rest.size() == 2 && is(rest[1], kReverseSortValue)) {
        ConfigValue value = Integer(columnsKey, kReverseSortValue, 0, 1);
        value.current =
            FromGame(id, [](const GameDefinition& g) { return Flag(g.IsReverseSort()); });
        return value;
    }
    if (rest.size() != 3) {
        return std::nullopt;
    }
    std::size_t column = 0;
    // The index found here is used later on GetColumns() of a loaded game, so both lists must keep
    // their columns in the same order.
    const std::vector<ColumnDefinition> columns = DefaultColumns(id);
    while (column < columns.size() && !is(rest[2], columns[column].key)) {
        ++column;
    }
    if (column == columns.size()) {
        return std::nullopt;
    }
    const std::string& name = columns[column].key;
    ConfigValue value;
    // Width and order are int fields, read by one lambda through this pointer; the hidden flag
    // goes through Flag and returns earlier.
    int ColumnDefinition::*field = nullptr;
    if (is(rest[1], kHiddenKey)) {
        value = Integer(SettingsKey(columnsKey, kHiddenKey), name, 0, 1);
        value.current = FromGame(
            id, [column](const GameDefinition& g) { return Flag(g.GetColumns()[column].hidden); });
        return value;
    }
    if (is(rest[1], kWidthsKey)) {
        value = Integer(SettingsKey(columnsKey, kWidthsKey), name, 0, INT_MAX);
        field = &ColumnDefinition::width;
    } else if (is(rest[1], kOrderKey)) {
        value = Integer(SettingsKey(columnsKey, kOrderKey), name, -1, INT_MAX);
        field = &ColumnDefinition::order;
    } else {
        return std::nullopt;
    }
    value.current = FromGame(id, [column, field](const GameDefinition& g) {
        return std::to_string(g.GetColumns()[column].*field);
    });
    return value;
}

std::optional<ConfigValue> FilterValue(GameId id, const std::string& gameKey,
                                       const std::vector<std::string>& rest) {
    if (rest.size() != 2) {
        return std::nullopt;
    }
    const std::string filterKey = SettingsKey(gameKey, kFilterKey);
    if (EqualsIgnoreCase(rest[1], kDepthValue)) {
        ConfigValue value = Integer(filterKey, kDepthValue, 0, kMaxFilterDepth);
        // The depth in use is the number of levels the loaded game has, not the stored number
        // itself.
        value.current = FromGame(
            id, [](const GameDefinition& g) { return std::to_string(g.GetFilterLevels().size()); });
        return value;
    }
    int level = -1;
    const std::string& text = rest[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    // Comparing with to_string lets only the plain form through: "03" parses to 3 but is refused,
    // as its text would become the name of a different stored value.
    if (error != std::errc() || end != text.data() + text.size() || level < 0 ||
        level >= kMaxFilterDepth || std::to_string(level) != text) {
        return std::nullopt;
    }
    ConfigValue value = Text(filterKey, text);
    value.current = FromGame(id, [level](const GameDefinition& g) {
        const auto& levels = g.GetFilterLevels();
        // A level beyond the current depth may still be asked for and reads as empty text.
        return static_cast<std::size_t>(level) < levels.size()
                   ? levels[static_cast<std::size_t>(level)]
                   : std::string();
    });
    return value;
}

std::optional<ConfigValue> PerGameValue(const std::vector<std::string>& parts) {
    // Four parts are the least: Settings, Games, the game's name and one value.
    // "Settings/Games/Quake 3/IsInstalled" leaves one part in rest and goes to GameValue.
    if (parts.size() < 4 || !EqualsIgnoreCase(parts[0], "Settings") ||
        !EqualsIgnoreCase(parts[1], "Games")) {
        return std::nullopt;
    }
    const GameInfo* game = nullptr;
    for (const GameInfo& info : kGames) {
        if (EqualsIgnoreCase(info.displayName, parts[2])) {
            game = &info;
        }
    }
    if (game == nullptr) {
        return std::nullopt;
    }
    const std::string gameKey = GameSettingsKey(game->displayName);
    const std::vector<std::string> rest(parts.begin() + 3, parts.end());
    if (rest.size() == 1) {
        return GameValue(game->id, gameKey, rest[0]);
    }
    if (EqualsIgnoreCase(rest[0], kColumnsKey)) {
        return ColumnValue(game->id, gameKey, rest);
    }
    if (EqualsIgnoreCase(rest[0], kFilterKey)) {
        return FilterValue(game->id, gameKey, rest);
    }
    // The parts after the group are joined again, so that a version containing "/" survives the
    // split of the path.
    return VersionValue(game->id, gameKey, rest[0], Join(rest, 1, '/'));
}

} // namespace

ConfigValue FindConfigValue(std::string_view path) {
    // Handled apart because this value is text, while ApplicationValue yields integers only.
    if (EqualsIgnoreCase(path,
                         std::string(kSettingsSection) + "/" + std::string(kLanAddressesValue))) {
        ConfigValue value = Text(std::string(kSettingsSection), kLanAddressesValue);
        value.current = [](const SettingsStore& store) -> std::optional<std::string> {
            return store.ReadString(kSettingsSection, kLanAddressesValue, "");
        };
        return value;
    }
    std::optional<ConfigValue> value = ApplicationValue(path);
    if (!value) {
        value = PerGameValue(SplitText(path, '/'));
    }
    if (!value) {
        throw UsageError("unknown setting \"" + ToTerminalText(path) +
                         "\": see the README for the settings and their paths");
    }
    return std::move(*value);
}

} // namespace tarnwick::cli
