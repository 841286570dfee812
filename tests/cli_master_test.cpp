#include "country/country_lookup.h"
#include "http_list_server.h"
#include "master_command.h"
#include "messages/message_sink.h"
#include "paths/data_folder.h"
#include "secret_service/secret_service_store.h"
#include "support/udp_master_peer.h"
#include "usage_error.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tarnwick::cli {
namespace {

struct Collected : MessageSink {
    void ShowMessage(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class CliMaster : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tarnwick-cli-master-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Run(std::vector<std::string> args, int expectedStatus = 0) {
        args.insert(args.end(), {"--data-dir", folder_.string()});
        std::ostringstream out;
        EXPECT_EQ(RunMaster(args, out, messages_, passwords_, countries_), expectedStatus);
        return out.str();
    }

    std::filesystem::path folder_;
    Collected messages_;
    SecretServiceStore passwords_{&messages_};
    CountryLookup countries_;
};

std::string Quake3Entry(int a, int port) {
    return std::string{'\\',
                       '\x7F',
                       '\0',
                       '\0',
                       static_cast<char>(a),
                       static_cast<char>(port >> 8),
                       static_cast<char>(port & 0xFF)};
}

TEST_F(CliMaster, FetchesPrintsAndKeepsTheList) {
    test::UdpMasterPeer master({{"\xFF\xFF\xFF\xFFgetserversResponse" + Quake3Entry(1, 27960) +
                                     Quake3Entry(2, 27961) + std::string("\\EOF\0\0\0", 8),
                                 {}}});
    const std::string endpoint = "127.0.0.1:" + std::to_string(master.Port());
    EXPECT_EQ(Run({"--game", "quake3", "--master", endpoint}),
              "127.0.0.1:27960\n127.0.0.2:27961\n");
    EXPECT_TRUE(std::filesystem::exists(folder_ / "Q3Servers.xml"));
    EXPECT_EQ(master.LastRequest(), std::string("\xFF\xFF\xFF\xFFgetservers 68 empty full", 29));

    // The stored list is loaded first, so a second run adds nothing.
    const auto json =
        nlohmann::json::parse(Run({"--game", "quake3", "--master", endpoint, "--json"}));
    EXPECT_EQ(json["added"].size(), 0u);
    EXPECT_EQ(json["total"], 2);
    EXPECT_TRUE(messages_.texts.empty());
}

TEST_F(CliMaster, EtqwListOverHttp) {
    lab::HttpListServer list("127.0.0.5:27733\r\n127.0.0.6:27733\r\n");
    const auto json =
        nlohmann::json::parse(Run({"--json", "--game", "etqw", "--url", list.ListUrl()}));
    EXPECT_EQ(json["added"], (nlohmann::json{"127.0.0.5:27733", "127.0.0.6:27733"}));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "ETQWServers.xml"));

    list.SetList("error: busy");
    Run({"--game", "etqw", "--url", list.ListUrl()});
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(messages_.texts[0], "Error returned from " + list.ListUrl() + "\n\terror: busy");
}

TEST_F(CliMaster, UsageErrors) {
    const std::vector<std::string> cases[] = {
        {"--master", "127.0.0.1:27950"},
        {"--game", "quake3", "--url", "http://127.0.0.1/ipgetter/"},
        {"--game", "etqw", "--master", "127.0.0.1:27950"},
        {"--game", "quake3", "--master", "127.0.0.1"},
        {"--game", "quake3", "--master"},
        {"--game", "quake3", "--frobnicate"},
    };
    for (const auto& args : cases) {
        std::ostringstream out;
        EXPECT_THROW(RunMaster(args, out, messages_, passwords_, countries_), UsageError)
            << testing::PrintToString(args);
    }
}

TEST(CliDataFolder, OptionThenEnvironmentThenUserDataLocation) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("TARNWICK_DATA_DIR", "/from/environment", 1);
    EXPECT_EQ(DataFolder(std::string("/from/option")), "/from/option");
    EXPECT_EQ(DataFolder(std::nullopt), "/from/environment");
    ::unsetenv("TARNWICK_DATA_DIR");
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(DataFolder(std::nullopt), "/xdg/Corvane/Tarnwick");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(DataFolder(std::nullopt), "/home/player/.local/share/Corvane/Tarnwick");
    ::setenv("HOME", home.c_str(), 1);
}

} // namespace
} // namespace tarnwick::cli
