#pragma once

namespace tarnwick {

class SettingsStore;

// The show options of the View menu, stored under "Settings\Filters".
enum class ShowFlag { Password, PunkBuster, NoPunkBuster, Empty, Full, TV, BotsOnly };

struct ShowFlags {
    bool password = true;     // "Password": passworded servers
    bool punkBuster = true;   // "PunkBuster": servers with PunkBuster
    bool noPunkBuster = true; // "NoPunkBuster": servers without PunkBuster
    bool empty = true;        // "Empty": servers without human players
    bool full = true;         // "Full": servers whose human players fill every slot
    bool tv = false;          // "TV": only TV servers when on, none when off
    bool botsOnly = true;     // "BotsOnly": servers whose players are all bots

    bool Get(ShowFlag flag) const;
    void Set(ShowFlag flag, bool on);
    // The View menu command: inverts the flag. The two PunkBuster flags are coupled so that at
    // least one of them stays on: after inverting one, the other is switched on if it is off.
    void Toggle(ShowFlag flag);

    bool operator==(const ShowFlags&) const = default;

private:
    static bool ShowFlags::*Member(ShowFlag flag);
};

// The stored flags, each defaulting to the value it holds now.
ShowFlags ReadShowFlags(const SettingsStore& store, const ShowFlags& defaults = {});
void WriteShowFlags(SettingsStore& store, const ShowFlags& flags);

} // namespace tarnwick
