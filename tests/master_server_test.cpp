/*
 * Checks the server list that a MasterServer keeps, with no network traffic. A small subclass
 * fills in the virtual methods, so text, direct calls and a saved file can each put records into
 * the list. The tests then compare address keys in list order, look records up by host and port,
 * and watch the separate list of new servers. Each test builds its own master, so no records carry
 * over between tests.
 */
#include "core/listfile/list_file.h"
#include "core/masters/master_server.h"
#include "core/servers/quake3_server.h"
#include "tests/support/list_file_support.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using test::TempFolder;

// The list half of a master, without a protocol.
class ListOnlyMaster : public MasterServer {
public:
    ListOnlyMaster() : MasterServer("127.0.0.1", 27950, nullptr) {}
    bool QueryMaster(int /*option*/) override { return false; }
    std::uint16_t GetDefaultPort() const override { return 27960; }
    std::string GetListFileName() const override { return "Test.xml"; }

protected:
    // The base class gets its records through this hook, so the list code runs on real
    // Quake3Server objects.
    std::unique_ptr<GameServer> MakeServer(std::string host, std::uint16_t port,
                                           std::string nationality) const override {
        return std::make_unique<Quake3Server>(std::move(host), port, std::move(nationality));
    }
};

// Keeps the order of the list, so comparing the result checks the order of insertion as well as
// the content.
std::vector<std::string> Keys(const MasterServer& master) {
    std::vector<std::string> keys;
    for (const auto& server : master.Servers()) {
        keys.push_back(server->GetAddressKey());
    }
    return keys;
}

// Ports are cut to 16 bits: 70000 - 65536 gives 4464, and -1 gives 65535. Reading a number stops
// at the first character that is no digit, so " +12x" gives 12.
TEST(MasterServerList, AddServersFromText) {
    using Keys_ = std::vector<std::string>;
    const struct {
        std::string text;
        int added;
        Keys_ keys;
    } cases[] = {
        {"", 0, {}},
        {"10.0.0.1:27960", 1, {"10.0.0.1:27960"}},
        {"10.0.0.1:27960\n", 1, {"10.0.0.1:27960"}},
        {"10.0.0.1:27960\r\n10.0.0.2:27961\r\n", 2, {"10.0.0.1:27960", "10.0.0.2:27961"}},
        // Blanks and control bytes around a host or a port are not part of it, so an address
        // means the same record before and after a save (the list file drops control bytes).
        {"10.0.0.1:27960\n\n10.0.0.2:27960", 2, {"10.0.0.1:27960", "10.0.0.2:27960"}},
        {"  10.0.0.1 :27960\r\n\t10.0.0.2\t:\x01 27961 \r\n",
         2,
         {"10.0.0.1:27960", "10.0.0.2:27961"}},
        {"10.0.0.1:27960\r\n\r\n", 1, {"10.0.0.1:27960"}},
        {" \t\r\n", 0, {}},
        {"\x1b[31mred\x7f:1", 1, {"[31mred:1"}},
        // A host that still holds a control byte is refused; the next entry still counts.
        {"bad\x01host:1\nbad\x7fhost:2\nsplit\r\nhost:3\ngood:4", 1, {"good:4"}},
        {"10.0.0.1:27960\n10.0.0.1:27960\n", 1, {"10.0.0.1:27960"}},
        {"10.0.0.1:", 1, {"10.0.0.1:0"}},
        {"10.0.0.1", 1, {"10.0.0.1:0"}},
        // Line feeds before a port are skipped, so an empty port takes the next line's number.
        {"10.0.0.1:27960\n10.0.0.2:\n10.0.0.3:1", 2, {"10.0.0.1:27960", "10.0.0.2:10"}},
        {"::10.0.0.1:70000\n", 1, {"10.0.0.1:4464"}},
        {"10.0.0.1: +12x\n", 1, {"10.0.0.1:12"}},
        {"10.0.0.1:-1\n", 1, {"10.0.0.1:65535"}},
        {"Error 17", 1, {"Error 17:0"}},
    };
    for (const auto& c : cases) {
        ListOnlyMaster master;
        EXPECT_EQ(master.AddServersFromText(c.text), c.added) << testing::PrintToString(c.text);
        EXPECT_EQ(Keys(master), c.keys) << testing::PrintToString(c.text);
        EXPECT_EQ(master.NewServers().size(), c.keys.size());
    }
}

TEST(MasterServerList, ImportedAddressesAreTheSameRecordsAfterASaveAndALoad) {
    const TempFolder folder;
    ListOnlyMaster master;
    ASSERT_EQ(master.AddServersFromText(" 10.0.0.1:27960\r\n\t10.0.0.2 :27961\r\n\r\n"), 2);
    ASSERT_TRUE(SaveList(master, folder.path(), nullptr));
    ListOnlyMaster loaded;
    ASSERT_TRUE(LoadList(loaded, folder.path(), nullptr, nullptr));
    EXPECT_EQ(Keys(loaded), Keys(master));
    // Zero added shows that loaded records are found under the same keys that freshly parsed text
    // produces, blanks trimmed.
    EXPECT_EQ(loaded.AddServersFromText("10.0.0.1:27960\r\n 10.0.0.2:27961 "), 0);
}

TEST(MasterServerList, KnownAddressesAddNothing) {
    ListOnlyMaster master;
    master.AddServersFromText("10.0.0.1:1\n10.0.0.2:2\n");
    // Empties only the list of new servers; both records stay in the main list, as the last check
    // confirms.
    master.ClearNewServers();
    EXPECT_EQ(master.AddServersFromText("10.0.0.2:2\n10.0.0.1:1"), 0);
    EXPECT_TRUE(master.NewServers().empty());
    EXPECT_EQ(master.Servers().size(), 2u);
}

TEST(MasterServerList, DeleteOldServersKeepsAnsweringAndFavouriteRecords) {
    ListOnlyMaster master;
    master.AddServersFromText("10.0.0.1:1\n10.0.0.2:2\n10.0.0.3:3\n10.0.0.4:4\n10.0.0.5:5\n");
    master.ClearNewServers();
    const auto& servers = master.Servers();
    servers[0]->favourites.SetAt("clan", "1");  // in a group
    servers[1]->favourites.SetAt("other", "0"); // any pair protects
    servers[2]->ping = 50;                      // answered
    // 4 and 5 are old and next to each other.
    master.DeleteOldServers();
    // Erasing 4 moves 5 into its place, so a loop that stepped on after erasing would leave 5
    // behind.
    EXPECT_EQ(Keys(master), (std::vector<std::string>{"10.0.0.1:1", "10.0.0.2:2", "10.0.0.3:3"}));
    // The lookup by address has to forget deleted records too, not just the list.
    EXPECT_EQ(master.FindServer("10.0.0.4", 4), nullptr);
    EXPECT_TRUE(master.IsNewAddress("10.0.0.5", 5));
    EXPECT_NE(master.FindServer("10.0.0.3", 3), nullptr);
}

TEST(MasterServerList, DuplicateKeysAndRemoval) {
    ListOnlyMaster master;
    GameServer* first = master.AddServer(std::make_unique<Quake3Server>("10.0.0.1", 7));
    // AddServer takes a second record with the same key, whereas AddServersFromText skips an
    // address it already knows.
    GameServer* second = master.AddServer(std::make_unique<Quake3Server>("10.0.0.1", 7));
    EXPECT_EQ(master.Servers().size(), 2u);
    EXPECT_EQ(master.FindServer("10.0.0.1", 7), second);
    // The key now belongs to the second record, so removing the first must leave that lookup entry
    // alone.
    master.RemoveServer(first);
    EXPECT_EQ(master.Servers().size(), 1u);
    EXPECT_EQ(master.FindServer("10.0.0.1", 7), second);
    master.RemoveServer(second);
    EXPECT_TRUE(master.Servers().empty());
    EXPECT_TRUE(master.IsNewAddress("10.0.0.1", 7));
}

TEST(MasterServerList, NamesAndAddressesAreDifferentRecords) {
    ListOnlyMaster master;
    master.CreateServer("localhost", 27960);
    // 27960 + 65536 is 93496, which wraps to 27960 in 16 bits. Both records then share a port and
    // differ by host text alone, as "localhost" is not resolved to match 127.0.0.1.
    master.CreateServer("127.0.0.1", 27960 + 65536);
    EXPECT_EQ(Keys(master), (std::vector<std::string>{"localhost:27960", "127.0.0.1:27960"}));
}

} // namespace
} // namespace tarnwick
