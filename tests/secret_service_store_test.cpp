// Join passwords in a real Secret Service: gnome-keyring in the private D-Bus session that
// scripts/with-keyring.sh starts.
#include "core/listfile/list_file.h"
#include "platform/secret_service/secret_service_rcon_store.h"
#include "platform/secret_service/secret_service_store.h"
#include "tests/support/list_file_support.h"
#include "tests/support/secret_service_calls.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnwick {
namespace {

using test::CollectedMessages;
using test::ListMaster;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// The store's items as any other Secret Service client sees them.
struct StoredItem {
    std::string label;
    std::string secret;
    // Borrowed: the list inside StoredItems holds the reference, so this pointer is valid only as
    // long as that object lives.
    SecretItem* item = nullptr;
};

const SecretSchema* Schema() {
    // Built once, on the first call, so the returned pointer stays valid for the whole process.
    // The empty initialiser leaves the unused attribute slots zero, and libsecret takes the first
    // slot with a null name as the end of the list.
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "org.corvane.Tarnwick.Password";
        made.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"list", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[2] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

// Every item of a list file, by its "server" attribute (UTF-8 as stored).
class StoredItems {
public:
    explicit StoredItems(const std::string& list) {
        // The table has no free functions, so it only borrows its strings: the literals and the
        // list name must outlive it, which they do because it is released right after the search.
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>("application"),
                            const_cast<char*>("Tarnwick"));
        g_hash_table_insert(attributes, const_cast<char*>("list"), const_cast<char*>(list.c_str()));
        GError* error = nullptr;
        SecretService* service =
            secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        // SECRET_SEARCH_ALL asks for every match instead of just the first, and
        // SECRET_SEARCH_LOAD_SECRETS fetches the secrets along with the items, which the loop
        // below relies on. The caller owns the returned list and its references.
        items_ = secret_service_search_sync(
            service, Schema(), attributes,
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
            &error);
        g_object_unref(service);
        g_hash_table_unref(attributes);
        // A fatal ASSERT cannot be used in a constructor, so a failed search is only recorded
        // here, and a null list simply leaves the map empty.
        EXPECT_EQ(error, nullptr);
        for (GList* link = items_; link != nullptr; link = link->next) {
            auto* item = static_cast<SecretItem*>(link->data);
            GHashTable* itemAttributes = secret_item_get_attributes(item);
            const std::string server =
                static_cast<const char*>(g_hash_table_lookup(itemAttributes, "server"));
            // The server text has already been copied, because the lookup pointed into the table
            // released here.
            g_hash_table_unref(itemAttributes);
            SecretValue* value = secret_item_get_secret(item);
            gsize length = 0;
            // The bytes belong to the secret value and come with a length, so they are copied by
            // length before the value is released. An item without a loaded secret gives an empty
            // string.
            const gchar* bytes = value != nullptr ? secret_value_get(value, &length) : "";
            gchar* label = secret_item_get_label(item);
            // Two items with the same server would share one entry, the later one winning, so the
            // size of the map counts distinct servers.
            byServer[server] = {label, std::string(bytes, length), item};
            g_free(label);
            if (value != nullptr) {
                secret_value_unref(value);
            }
        }
    }
    ~StoredItems() { g_list_free_full(items_, g_object_unref); }

    // Lets a test mark an item from outside the store. An unknown server makes at() throw, while a
    // failed ASSERT only leaves this method and the calling test goes on.
    void SetLabel(const std::string& server, const char* label) {
        GError* error = nullptr;
        ASSERT_TRUE(secret_item_set_label_sync(byServer.at(server).item, label, nullptr, &error));
    }

    std::map<std::string, StoredItem> byServer;

private:
    GList* items_ = nullptr;
};

// A list file name no other test uses, so tests can share the keyring.
std::string UniqueListName() {
    // The process id separates runs on the same keyring and the test name separates tests within a
    // run. It needs a running test, which holds for fixture members because gtest builds the
    // fixture for each test.
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    return std::string("T") + std::to_string(::getpid()) + "-" + test->name() + ".xml";
}

// Each test gets a new fixture, so its folder and messages start fresh, but items saved in the
// keyring are not removed afterwards.
class SecretStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(store.IsAvailable())
            << "no Secret Service: run under dbus-run-session -- scripts/with-keyring.sh";
    }

    const std::string list = UniqueListName();
    const TempFolder folder;
    CollectedMessages messages;
    // Declared after messages, whose address it takes, so that it is built later and destroyed
    // first.
    SecretServiceStore store{&messages};
};

TEST_F(SecretStoreTest, LegacyPasswordsMoveIntoTheStoreAndNeverBackIntoTheFile) {
    // Covers an escaped password, a server without one and a plain one. The reference &#233;
    // stands for the character 0xE9, so the first password loads as s&cr\xe9t.
    WriteFile(folder / list,
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n<masterserver>\r\n"
              "<server host=\"10.0.0.1\" port=\"27960\" password=\"s&amp;cr&#233;t\"/>\r\n"
              "<server host=\"10.0.0.2\" port=\"27960\"/>\r\n"
              "<server host=\"10.0.0.3\" port=\"27960\" password=\"old\"/>\r\n"
              "</masterserver>\r\n");
    {
        ListMaster master(list);
        ASSERT_TRUE(LoadList(master, folder.path(), &store, &messages));
        EXPECT_EQ(master.Servers()[0]->password, "s&cr\xe9t");
        EXPECT_EQ(master.Servers()[2]->password, "old");
        // Changed between load and save, so the store must end up with the new text and not with
        // the one read from the file.
        master.Servers()[2]->password = "changed";
        ASSERT_TRUE(SaveList(master, folder.path(), &store));
    }
    const std::string file = ReadFile(folder / list);
    // Searching for the attribute's name also rules out an empty password attribute.
    EXPECT_EQ(file.find("password"), std::string::npos);
    EXPECT_EQ(file.find("cr&#233;t"), std::string::npos);
    EXPECT_EQ(file.find("changed"), std::string::npos);

    StoredItems stored(list);
    // Three servers but two items: a server without a password gets no entry.
    ASSERT_EQ(stored.byServer.size(), 2u);
    // Compared byte for byte: 0xE9 stays a single byte and is not widened to UTF-8.
    EXPECT_EQ(stored.byServer["10.0.0.1:27960"].secret, "s&cr\xe9t");
    EXPECT_EQ(stored.byServer["10.0.0.3:27960"].secret, "changed");

    // A new run finds them in the store.
    SecretServiceStore nextRun(&messages);
    ListMaster master(list);
    ASSERT_TRUE(LoadList(master, folder.path(), &nextRun, &messages));
    EXPECT_EQ(master.Servers()[0]->password, "s&cr\xe9t");
    EXPECT_EQ(master.Servers()[1]->password, "");
    EXPECT_EQ(master.Servers()[2]->password, "changed");
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(SecretStoreTest, ALoadAsksTheStoreWithOneSearch) {
    {
        ListMaster master(list);
        for (int i = 0; i < 200; ++i) {
            master.CreateServer("10.2.0." + std::to_string(i), 27960)->password =
                "pw" + std::to_string(i);
        }
        ASSERT_TRUE(SaveList(master, folder.path(), &store));
    }
    test::SecretServiceCalls calls;
    SecretServiceStore nextRun(&messages);
    ListMaster master(list);
    // The first result is thrown away, so that the counts below cover the load alone and not the
    // building of the store above.
    calls.Take();
    ASSERT_TRUE(LoadList(master, folder.path(), &nextRun, &messages));
    const auto seen = calls.Take();
    // One search and one bulk fetch must serve all 200 entries; a call per item would show up as
    // Secret.Item.GetSecret. A call that was not seen makes at() throw, which fails the test.
    EXPECT_EQ(seen.at("Secret.Service.SearchItems"), 1);
    EXPECT_EQ(seen.at("Secret.Service.GetSecrets"), 1);
    EXPECT_FALSE(seen.contains("Secret.Item.GetSecret"));
    for (const auto& [call, count] : seen) {
        std::cout << "  " << call << ": " << count << "\n";
    }
    ASSERT_EQ(master.Servers().size(), 200u);
    EXPECT_EQ(master.Servers()[123]->password, "pw123");
}

TEST_F(SecretStoreTest, ASaveTouchesOnlyTheEntriesThatChanged) {
    ListMaster master(list);
    for (const char* host : {"a", "b", "c", "d"}) {
        master.CreateServer(host, 1)->password = std::string("pw-") + host;
    }
    ASSERT_TRUE(SaveList(master, folder.path(), &store));
    {
        StoredItems stored(list);
        ASSERT_EQ(stored.byServer.size(), 4u);
        for (const char* server : {"a:1", "b:1", "c:1", "d:1"}) {
            // The label works as a tracer: an item that is written again loses it, an item left
            // alone keeps it.
            stored.SetLabel(server, "marker");
        }
    }

    // Together with the untouched a:1 this covers each kind of change: b and e need a CreateItem,
    // c and d a Delete, which gives the two counts of 2 and leaves a, b and e.
    master.FindServer("b", 1)->password = "pw-b2";  // changed
    master.FindServer("c", 1)->password.clear();    // emptied
    master.RemoveServer(master.FindServer("d", 1)); // gone from the list
    master.CreateServer("e", 1)->password = "pw-e"; // new
    test::SecretServiceCalls calls;
    calls.Take();
    ASSERT_TRUE(SaveList(master, folder.path(), &store));
    const auto seen = calls.Take();
    EXPECT_EQ(seen.at("Secret.Collection.CreateItem"), 2);
    EXPECT_EQ(seen.at("Secret.Item.Delete"), 2);

    StoredItems stored(list);
    EXPECT_EQ(stored.byServer.size(), 3u);
    EXPECT_EQ(stored.byServer["a:1"].label, "marker") << "an unchanged entry is not rewritten";
    EXPECT_EQ(stored.byServer["a:1"].secret, "pw-a");
    EXPECT_NE(stored.byServer["b:1"].label, "marker");
    EXPECT_EQ(stored.byServer["b:1"].secret, "pw-b2");
    EXPECT_EQ(stored.byServer["e:1"].secret, "pw-e");
    EXPECT_FALSE(stored.byServer.contains("c:1"));
    EXPECT_FALSE(stored.byServer.contains("d:1"));

    // A save that cannot write the file changes no password.
    master.FindServer("a", 1)->password = "not saved";
    test::WriteFile(folder / "plain", "x");
    // A plain file stands where the folder should be, so the list cannot be written below it and
    // the save has to fail.
    EXPECT_FALSE(SaveList(master, folder / "plain", &store));
    // Searches again, because stored is a snapshot taken before this save.
    EXPECT_EQ(StoredItems(list).byServer["a:1"].secret, "pw-a");
}

TEST_F(SecretStoreTest, PasswordsAndAddressesOfAnyBytesComeBackExactly) {
    std::string every;
    // The counter is an int because a char could not reach 256 and end the loop. Byte 0 is left to
    // the second server's password.
    for (int byte = 1; byte < 256; ++byte) {
        every.push_back(static_cast<char>(byte));
    }
    // Mixes bytes that are not valid UTF-8 with characters that XML has to escape, since the
    // address goes into both the file and the item's attributes.
    const std::string host = "h\xe9\xff\"&<>";
    {
        ListMaster master(list);
        master.CreateServer(host, 2)->password = every;
        // The explicit length, 3 + 1 + 6 = 10, keeps the text after the NUL, where a plain literal
        // would stop.
        master.CreateServer("10.0.0.1", 3)->password = std::string("nul\0inside", 10);
        ASSERT_TRUE(SaveList(master, folder.path(), &store));
    }
    SecretServiceStore nextRun(&messages);
    ListMaster master(list);
    ASSERT_TRUE(LoadList(master, folder.path(), &nextRun, &messages));
    ASSERT_EQ(master.Servers().size(), 2u);
    EXPECT_EQ(master.Servers()[0]->GetAddressKey(), host + ":2");
    EXPECT_EQ(master.Servers()[0]->password, every);
    EXPECT_EQ(master.Servers()[1]->password, std::string("nul\0inside", 10));
    EXPECT_EQ(ReadFile(folder / list).find("inside"), std::string::npos);
}

// Runs this test binary again with only the given tests, its session bus pointing nowhere.
int RunWithoutSessionBus(const std::string& filter) {
    // Gives back the child's exit code, 0 when its tests pass, or -1 when it could not be started
    // or was ended by a signal.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // rfind with position 0 tests for a prefix only. The old address is dropped so that the
        // environment does not hold the variable twice.
        if (std::string_view(*variable).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) {
            variables.emplace_back(*variable);
        }
    }
    variables.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tarnwick-test-bus");
    // Tells the child to run the test body; without it the child would start another child, and so
    // on.
    variables.emplace_back("TARNWICK_TEST_NO_BUS=1");
    // Filled only once variables is complete, because adding to that vector can move its strings
    // and leave these pointers dangling.
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filterArgument = "--gtest_filter=" + filter;
    char* argv[] = {self.data(), filterArgument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NoSecretStore, PasswordsLastTheRunAndTheUserIsToldOnce) {
    if (std::getenv("TARNWICK_TEST_NO_BUS") == nullptr) {
        // The session bus connection is made once per process, so this runs in a fresh one.
        EXPECT_EQ(RunWithoutSessionBus("NoSecretStore.*"), 0);
        // The parent must stop here, as its own bus may work and the checks below expect none.
        return;
    }
    const TempFolder folder;
    CollectedMessages messages;
    SecretServiceStore store(&messages);
    EXPECT_FALSE(store.IsAvailable());

    WriteFile(folder / "Q3Servers.xml",
              "<masterserver><server host=\"10.0.0.1\" port=\"1\" password=\"legacy\"/>"
              "<server host=\"10.0.0.2\" port=\"1\"/></masterserver>");
    {
        ListMaster master;
        ASSERT_TRUE(LoadList(master, folder.path(), &store, &messages));
        EXPECT_EQ(master.Servers()[0]->password, "legacy");
        EXPECT_TRUE(messages.texts.empty()) << "nothing is lost yet";
        master.Servers()[1]->password = "typed";
        ASSERT_TRUE(SaveList(master, folder.path(), &store));
        // The second save is there to show that the message is not repeated.
        ASSERT_TRUE(SaveList(master, folder.path(), &store));
    }
    EXPECT_EQ(messages.texts, std::vector<std::string>{SecretServiceStore::kNoStoreMessage});
    // The password the file held stays in it until a store can take it; one typed now never
    // goes into the file.
    const std::string file = ReadFile(folder / "Q3Servers.xml");
    // The ping was not in the input, so this tag proves that the file was rewritten with the old
    // password carried over.
    EXPECT_NE(file.find("<server host=\"10.0.0.1\" port=\"1\" ping=\"9999\" "
                        "password=\"legacy\">"),
              std::string::npos);
    EXPECT_EQ(file.find("typed"), std::string::npos);
    // No side file may appear that could hold the typed password.
    EXPECT_EQ(test::FolderNames(folder.path()), std::vector<std::string>{"Q3Servers.xml"});

    // Later in the same run the list reads back with its passwords, and another list's
    // passwords bring no second message.
    ListMaster again;
    ASSERT_TRUE(LoadList(again, folder.path(), &store, &messages));
    EXPECT_EQ(again.Servers()[0]->password, "legacy");
    // The file lacks this password, so it can only come from the store object, which is why the
    // same one is used again.
    EXPECT_EQ(again.Servers()[1]->password, "typed");
    ListMaster other("ETServers.xml");
    other.CreateServer("10.0.0.3", 1)->password = "other";
    ASSERT_TRUE(SaveList(other, folder.path(), &store));
    EXPECT_EQ(messages.texts.size(), 1u);

    // A new run without a store still finds it in the file.
    SecretServiceStore nextRun(nullptr);
    ListMaster later;
    ASSERT_TRUE(LoadList(later, folder.path(), &nextRun, nullptr));
    EXPECT_EQ(later.Servers()[0]->password, "legacy");
    // The typed password was held by the earlier store object alone and is gone with it.
    EXPECT_EQ(later.Servers()[1]->password, "");
}

// The rcon passwords sit beside the join passwords, and the two never stand in for each other.
TEST_F(SecretStoreTest, RconPasswordsAreKeptApartFromJoinPasswords) {
    // Rcon items carry no list name, so the address has to keep runs apart: process id 4242 gives
    // 10.9.242.1. The modulus keeps the octet between 0 and 249.
    const std::string server = "10.9." + std::to_string(::getpid() % 250) + ".1:27960";
    PasswordChanges join;
    join.set.emplace(server, "join-pw");
    ASSERT_TRUE(store.SaveChanges(list, join));
    SecretServiceRconStore rcon;
    ASSERT_TRUE(rcon.IsAvailable());
    EXPECT_EQ(rcon.Find(GAME_QUAKE3, server), std::nullopt) << "a join password is no rcon one";
    ASSERT_TRUE(rcon.Keep(GAME_QUAKE3, server, "rcon-pw"));
    ASSERT_TRUE(rcon.Keep(GAME_QUAKE3, server, "rcon-pw2")); // replaces

    // Another run finds each where it belongs; the same address in another game has none.
    SecretServiceRconStore nextRun;
    EXPECT_EQ(nextRun.Find(GAME_QUAKE3, server), "rcon-pw2");
    EXPECT_EQ(nextRun.Find(GAME_ET, server), std::nullopt);
    SecretServiceStore joinRun(&messages);
    // Comparing the whole map also shows that the rcon password did not slip in.
    EXPECT_EQ(joinRun.LoadPasswords(list), (PasswordMap{{server, "join-pw"}}));

    // Clearing the join password leaves the rcon password alone.
    PasswordChanges clear;
    clear.removed.push_back(server);
    ASSERT_TRUE(joinRun.SaveChanges(list, clear));
    EXPECT_TRUE(SecretServiceStore(&messages).LoadPasswords(list).empty());
    EXPECT_EQ(SecretServiceRconStore().Find(GAME_QUAKE3, server), "rcon-pw2");

    // Any other client of the Secret Service sees the item's own schema and attributes.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("server"), const_cast<char*>(server.c_str()));
    GError* error = nullptr;
    // No session is opened, because only attributes are read here, not secrets.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    // With a null schema the search matches on the server alone. Exactly one item may be left: the
    // join item is deleted, and the second Keep replaced the first.
    GList* items = secret_service_search_sync(service, nullptr, attributes,
                                              static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL),
                                              nullptr, &error);
    g_object_unref(service);
    g_hash_table_unref(attributes);
    ASSERT_EQ(error, nullptr);
    ASSERT_EQ(g_list_length(items), 1u);
    GHashTable* found = secret_item_get_attributes(static_cast<SecretItem*>(items->data));
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(found, "xdg:schema")),
                 "org.corvane.Tarnwick.RconPassword");
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(found, "game")), "quake3");
    // Without a list attribute the item cannot match a search by list, which is how join passwords
    // are looked up in StoredItems.
    EXPECT_EQ(g_hash_table_lookup(found, "list"), nullptr);
    g_hash_table_unref(found);
    g_list_free_full(items, g_object_unref);
}

TEST(NoSecretStoreRcon, RconPasswordsLastTheRun) {
    if (std::getenv("TARNWICK_TEST_NO_BUS") == nullptr) {
        EXPECT_EQ(RunWithoutSessionBus("NoSecretStoreRcon.*"), 0);
        return;
    }
    SecretServiceRconStore rcon;
    EXPECT_FALSE(rcon.IsAvailable());
    // False means that nothing was stored for later runs; the same object still finds the
    // password, and a new object does not.
    EXPECT_FALSE(rcon.Keep(GAME_DOOM3, "10.0.0.1:27666", "kept"));
    EXPECT_EQ(rcon.Find(GAME_DOOM3, "10.0.0.1:27666"), "kept");
    EXPECT_EQ(SecretServiceRconStore().Find(GAME_DOOM3, "10.0.0.1:27666"), std::nullopt);
}

} // namespace
} // namespace tarnwick
