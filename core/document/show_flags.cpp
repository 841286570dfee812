#include "document/show_flags.h"

#include "settings/settings_layout.h"

namespace tarnwick {

namespace {

struct StoredFlag {
    ShowFlag flag;
    const IntSetting& setting;
};

constexpr StoredFlag kStoredFlags[] = {
    {ShowFlag::Password, kShowPassword},
    {ShowFlag::PunkBuster, kShowPunkBuster},
    {ShowFlag::NoPunkBuster, kShowNoPunkBuster},
    {ShowFlag::Empty, kShowEmpty},
    {ShowFlag::Full, kShowFull},
    {ShowFlag::TV, kShowTV},
};

} // namespace

bool ShowFlags::Get(ShowFlag flag) const {
    switch (flag) {
    case ShowFlag::Password:
        return password;
    case ShowFlag::PunkBuster:
        return punkBuster;
    case ShowFlag::NoPunkBuster:
        return noPunkBuster;
    case ShowFlag::Empty:
        return empty;
    case ShowFlag::Full:
        return full;
    case ShowFlag::TV:
        return tv;
    }
    return false;
}

void ShowFlags::Set(ShowFlag flag, bool on) {
    switch (flag) {
    case ShowFlag::Password:
        password = on;
        break;
    case ShowFlag::PunkBuster:
        punkBuster = on;
        break;
    case ShowFlag::NoPunkBuster:
        noPunkBuster = on;
        break;
    case ShowFlag::Empty:
        empty = on;
        break;
    case ShowFlag::Full:
        full = on;
        break;
    case ShowFlag::TV:
        tv = on;
        break;
    }
}

void ShowFlags::Toggle(ShowFlag flag) {
    Set(flag, !Get(flag));
    if (flag == ShowFlag::PunkBuster && !noPunkBuster) {
        noPunkBuster = true;
    } else if (flag == ShowFlag::NoPunkBuster && !punkBuster) {
        punkBuster = true;
    }
}

ShowFlags ReadShowFlags(const SettingsStore& store, const ShowFlags& defaults) {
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
