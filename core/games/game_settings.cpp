/*
 * Moves a game's changeable state between the object and the settings store. Loading expects a
 * game already constructed with its defaults, because the values it holds serve as fallbacks for
 * what is not stored. Saving writes the same keys back, with columns filed by their key rather
 * than by position, so a changed column table still finds its stored layout.
 */
#include "core/games/game_settings.h"

#include "core/games/game_definition.h"
#include "core/settings/settings_layout.h"

namespace tarnwick {

void LoadGameSettings(GameDefinition& game, const SettingsStore& store) {
    const std::string key = GameSettingsKey(game.GetName());
    game.SetInstalled(ReadBool(store, key, kIsInstalledValue, game.IsInstalled()));
    game.SetProtocolFilter(store.ReadString(key, kProtocolFilterValue, game.GetProtocolFilter()));
    game.SetFavouritesFilter(
        store.ReadString(key, kFavouritesFilterValue, game.GetFavouritesFilter()));
    game.SetCurrentFilterPos(
        store.ReadString(key, kCurrentFilterPosValue, game.GetCurrentFilterPos()));
    // The fallback here depends on the game id instead of the held flag; it agrees with the traits
    // table, where Quake 3 alone has the flag set.
    game.SetForceNoSMP(ReadBool(store, key, kForceNoSMPValue, game.GetGameId() == GAME_QUAKE3));

    LoadInstallations(game.GetInstallations(), store, key);

    const std::string columnsKey = SettingsKey(key, kColumnsKey);
    const std::string hiddenKey = SettingsKey(columnsKey, kHiddenKey);
    const std::string widthsKey = SettingsKey(columnsKey, kWidthsKey);
    const std::string orderKey = SettingsKey(columnsKey, kOrderKey);
    for (ColumnDefinition& column : game.GetColumns()) {
        column.hidden = ReadBool(store, hiddenKey, column.key, column.hidden);
        // The fallback -1 lies below the allowed minimum 0 and so marks a width that is not
        // stored. A stored 0 is accepted and counts as known; otherwise the default width stays
        // and widthKnown is left alone.
        if (const int width = ReadIntInRange(store, widthsKey, column.key, -1, 0); width >= 0) {
            column.width = width;
            column.widthKnown = true;
        }
        // The minimum is -1 rather than 0 because saving writes -1 for a column that has no stored
        // position yet.
        column.order = ReadIntInRange(store, orderKey, column.key, column.order, -1);
    }
    game.SetSortColumn(
        ReadIntInRange(store, columnsKey, kSortColumnValue, game.GetSortColumn(), 0));
    game.SetReverseSort(ReadBool(store, columnsKey, kReverseSortValue, game.IsReverseSort()));

    const std::string filterKey = SettingsKey(key, kFilterKey);
    std::vector<std::string>& levels = game.GetFilterLevels();
    // Clearing first keeps the levels appended below from following the defaults set at
    // construction.
    levels.clear();
    const int depth = ReadIntInRange(store, filterKey, kDepthValue, 0, 0, kMaxFilterDepth);
    // Depth 0 stands for absent, mistyped and out of range alike, and also for a saved empty list,
    // so a game saved without levels gets the defaults back on loading. The early return is
    // harmless only while the filter levels are the last thing loaded.
    if (depth == 0) {
        game.SetDefaultFilterLevels();
        return;
    }
    for (int level = 0; level < depth; ++level) {
        // A missing level becomes an empty text instead of being skipped, so the number of levels
        // still equals the depth.
        levels.push_back(store.ReadString(filterKey, std::to_string(level), ""));
    }
}

void SaveGameSettings(const GameDefinition& game, SettingsStore& store) {
    const std::string key = GameSettingsKey(game.GetName());
    store.WriteInt(key, kIsInstalledValue, game.IsInstalled() ? 1 : 0);
    // The flag is written before this return, so that the next load sees the game as uninstalled.
    if (!game.IsInstalled()) {
        return;
    }
    store.WriteString(key, kProtocolFilterValue, game.GetProtocolFilter());
    store.WriteString(key, kFavouritesFilterValue, game.GetFavouritesFilter());
    store.WriteString(key, kCurrentFilterPosValue, game.GetCurrentFilterPos());
    store.WriteInt(key, kForceNoSMPValue, game.IsForceNoSMP() ? 1 : 0);

    SaveInstallations(game.GetInstallations(), store, key);

    const std::string columnsKey = SettingsKey(key, kColumnsKey);
    const std::string hiddenKey = SettingsKey(columnsKey, kHiddenKey);
    const std::string widthsKey = SettingsKey(columnsKey, kWidthsKey);
    const std::string orderKey = SettingsKey(columnsKey, kOrderKey);
    for (const ColumnDefinition& column : game.GetColumns()) {
        store.WriteInt(hiddenKey, column.key, column.hidden ? 1 : 0);
        // Writing an unknown width would make the next load treat it as set by the person and stop
        // the list from fitting the column to its cells.
        if (column.widthKnown) {
            store.WriteInt(widthsKey, column.key, column.width);
        }
        store.WriteInt(orderKey, column.key, column.order);
    }
    store.WriteInt(columnsKey, kSortColumnValue, game.GetSortColumn());
    store.WriteInt(columnsKey, kReverseSortValue, game.IsReverseSort() ? 1 : 0);

    const std::string filterKey = SettingsKey(key, kFilterKey);
    const std::vector<std::string>& levels = game.GetFilterLevels();
    // The depth decides how many levels are read back. Going from four levels to two leaves the
    // values "2" and "3" in place, but loading reads just "0" and "1".
    store.WriteInt(filterKey, kDepthValue, static_cast<int>(levels.size()));
    for (std::size_t level = 0; level < levels.size(); ++level) {
        store.WriteString(filterKey, std::to_string(level), levels[level]);
    }
}

} // namespace tarnwick
