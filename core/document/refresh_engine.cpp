#include "document/refresh_engine.h"

#include "document/refresh_loop.h"
#include "settings/settings_layout.h"

namespace tarnwick {

RefreshSettings ReadRefreshSettings(const SettingsStore& store) {
    RefreshSettings settings;
    settings.fast = ReadFlag(store, kFastRefresh);
    settings.concurrency = ReadSetting(store, kQueryServerCount);
    return settings;
}

RefreshStats RunRefresh(std::span<GameServer* const> servers, const RefreshSettings& settings,
                        RefreshProgress& progress) {
    RefreshLoop loop(servers, settings, progress);
    return loop.Run();
}

} // namespace tarnwick
