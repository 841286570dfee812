#pragma once

#include "core/settings/settings_store.h"
#include "tests/support/list_file_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace tarnwick::test {

// A Quake 3 "game" that writes its arguments to a file, installed through the settings.
class RecordingGame {
public:
    explicit RecordingGame(SettingsStore& settings) {
        const auto program = folder_ / "quake3";
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << Arguments().string()
                               << ".tmp\"\nmv \"" << Arguments().string() << ".tmp\" \""
                               << Arguments().string() << "\"\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        const std::string key = "Settings\\Games\\Quake 3";
        settings.WriteString(key, "ExeName", "quake3");
        settings.WriteString(key, "InstallDir", folder_.path().string() + "/");
    }

    std::filesystem::path Arguments() const { return folder_ / "arguments"; }
    // The arguments of the latest start, once the game wrote them.
    std::string WaitForArguments() {
        for (int i = 0; i < 1000 && !std::filesystem::exists(Arguments()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::string text = ReadFile(Arguments());
        std::filesystem::remove(Arguments());
        return text;
    }

private:
    TempFolder folder_;
};

} // namespace tarnwick::test
