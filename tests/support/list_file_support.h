/*
 * Lets tests exercise a master's list and its file on disk without any network query. ListMaster
 * fills in the overrides with fixed answers and builds Quake3Server entries, CollectedMessages
 * records message texts in order, and TempFolder gives a scratch place that lasts as long as the
 * object. The free functions read, write and list files there byte for byte.
 */
#pragma once

#include "core/masters/master_server.h"
#include "core/messages/message_sink.h"
#include "core/servers/quake3_server.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick::test {

// A master with a list and a list file but no protocol.
class ListMaster : public MasterServer {
public:
    explicit ListMaster(std::string listFileName = "Q3Servers.xml")
        : MasterServer("master.example.org", 27950, nullptr),
          listFileName_(std::move(listFileName)) {}
    bool QueryMaster(int /*option*/) override { return false; }
    std::uint16_t GetDefaultPort() const override { return 27960; }
    std::string GetListFileName() const override { return listFileName_; }

protected:
    std::unique_ptr<GameServer> MakeServer(std::string host, std::uint16_t port,
                                           std::string nationality) const override {
        return std::make_unique<Quake3Server>(std::move(host), port, std::move(nationality));
    }

private:
    std::string listFileName_;
};

// Keeps every message the core hands over.
class CollectedMessages : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// A new empty folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwickXXXXXX").string();
        // mkdtemp replaces the six X characters in place, so path_ can be taken from pattern only
        // after this call.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // A test may have made the folder read-only, which would stop its entries from being
        // deleted. The error_code overloads keep the destructor from throwing on filesystem
        // errors.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tarnwick::test
