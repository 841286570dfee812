#pragma once

namespace tarnwick {

class SettingsStore;

// The two settings the application reads before it makes the document; they decide which games
// exist for the whole run. Never written.
struct AppStartSettings {
    bool quake3Supported = true; // "Quake3Supported": Quake 3 and Enemy Territory
    bool etqwSupported = true;   // "ETQWSupported": ETQW
};

AppStartSettings ReadAppStartSettings(const SettingsStore& store);

} // namespace tarnwick
