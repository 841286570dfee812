/*
 * Maps each show option to its member of ShowFlags and to its stored setting. Get, Set and Toggle
 * all go through Member, while reading and writing the settings walk one shared table, so both
 * cover the same flags.
 */
#include "core/document/show_flags.h"

#include "core/settings/settings_layout.h"

namespace tarnwick {

namespace {

struct StoredFlag {
    ShowFlag flag;
    const IntSetting& setting;
};

// A new flag needs a row here, or it is neither read nor saved, and a case in Member, or it would
// act on tv.
constexpr StoredFlag kStoredFlags[] = {
    {ShowFlag::Password, kShowPassword},
    {ShowFlag::PunkBuster, kShowPunkBuster},
    {ShowFlag::NoPunkBuster, kShowNoPunkBuster},
    {ShowFlag::Empty, kShowEmpty},
    {ShowFlag::Full, kShowFull},
    {ShowFlag::TV, kShowTV},
    {ShowFlag::BotsOnly, kShowBotsOnly},
};

} // namespace

// Returns a pointer to member, so Get and Set share one switch.
bool ShowFlags::*ShowFlags::Member(ShowFlag flag) {
    switch (flag) {
    case ShowFlag::Password:
        return &ShowFlags::password;
    case ShowFlag::PunkBuster:
        return &ShowFlags::punkBuster;
    case ShowFlag::NoPunkBuster:
        return &ShowFlags::noPunkBuster;
    case ShowFlag::Empty:
        return &ShowFlags::empty;
    case ShowFlag::Full:
        return &ShowFlags::full;
    case ShowFlag::BotsOnly:
        return &ShowFlags::botsOnly;
    case ShowFlag::TV:
        // TV leaves the switch for the return below it, which gives every path a value.
        break;
    }
    return &ShowFlags::tv;
}

bool ShowFlags::Get(ShowFlag flag) const {
    return this->*Member(flag);
}

void ShowFlags::Set(ShowFlag flag, bool on) {
    this->*Member(flag) = on;
}

void ShowFlags::Toggle(ShowFlag flag) {
    Set(flag, !Get(flag));
    // Tested after the inversion: with PunkBuster on and NoPunkBuster off, toggling PunkBuster
    // would leave both off, so NoPunkBuster goes on.
    if (flag == ShowFlag::PunkBuster && !noPunkBuster) {
        noPunkBuster = true;
    } else if (flag == ShowFlag::NoPunkBuster && !punkBuster) {
        punkBuster = true;
    }
}

ShowFlags ReadShowFlags(const SettingsStore& store, const ShowFlags& defaults) {
    // Starting from the defaults gives a value to any flag that has no row in the table.
    ShowFlags flags = defaults;
    for (const StoredFlag& stored : kStoredFlags) {
        flags.Set(stored.flag, ReadBool(store, stored.setting.section, stored.setting.name,
                                        defaults.Get(stored.flag)));
    }
    return flags;
}

void WriteShowFlags(SettingsStore& store, const ShowFlags& flags) {
    for (const StoredFlag& stored : kStoredFlags) {
        WriteFlag(store, stored.setting, flags.Get(stored.flag));
    }
}

} // namespace tarnwick
