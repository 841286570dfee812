/*
 * Checks that settings written through QtSettingsStore come back unchanged from its INI file, and
 * that the store reports a file it cannot write or wholly read. The round-trip tests write through
 * one store inside a block, let it close, then open another on the same path. Games are checked
 * one level up, with SaveGameSettings and LoadGameSettings moving a GameDefinition through the
 * store. Temporary directories hold the files and a recording sink collects the messages for the
 * user. main points XDG_CONFIG_HOME at a private directory before the first test, which the test
 * of the default location depends on.
 */
#include "core/games/game_definition.h"
#include "core/games/game_settings.h"
#include "core/messages/message_sink.h"
#include "core/settings/settings_layout.h"
#include "platform/settings/qt_settings_store.h"

#include <QSettings>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Keeps the texts in the order they arrive, so a test can check the wording and also how often the
// store spoke.
class RecordingSink : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    Texts messages;
};

// A directory for one test, removed with its contents at the end of the scope. Declare it before
// the stores that use it: locals are destroyed in reverse order, so the stores close while the
// directory still exists.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X in place, so it needs a writable, zero-terminated buffer,
        // which data() of a non-const string gives.
        std::string pattern = (fs::temp_directory_path() / "tarnwick-settings-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        // Entries cannot be deleted from a directory without write permission, so the owner gets
        // it back first. This reaches path_ itself, not the folders below it. The error_code
        // overloads are used because an exception leaving a destructor ends the program.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Returns the raw bytes without going through QSettings; binary mode leaves the line ends as they
// are. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Works on its own copy, so constant lists can be passed and the caller's order is kept.
Texts Sorted(Texts texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Names QSettings would otherwise split, escape differently or lose.
const Texts kAwkwardNames = {
    "Prey 1.2 to 1.4",
    "<default>",
    "sv_hostname",
    "a/b",
    "a\\b",
    "50%",
    "%2F",
    "%",
    "",
    "dots.in.name",
    "General",
    "=;#[]",
    " lead and trail ",
    "line\nend",
    "\xC3\x9Cnic\xC3\xB8"
    "de",
    "\xFF\x80 bytes",
    "@Variant(x)",
};

// Tries the awkward names in both places a name can have: as a value name under one key and, where
// possible, as a key segment.
TEST(QtSettingsStore, AwkwardNamesRoundTripThroughTheFile) {
    TempDir dir;
    const std::string file = (dir.path() / "Tarnwick.ini").string();
    const std::string key = "Settings\\Games\\Prey\\ExeName";
    Texts segments;
    {
        QtSettingsStore store(file, nullptr);
        for (const std::string& name : kAwkwardNames) {
            store.WriteString(key, name, "value of " + name);
            // A backslash separates key segments, so a\b would become two levels, and an empty
            // name makes no segment. Both are therefore tested as value names alone.
            if (!name.empty() && name.find('\\') == std::string::npos) {
                store.WriteInt("Settings\\Games\\" + name, "IsInstalled", 1);
                segments.push_back(name);
            }
        }
        ASSERT_TRUE(store.Sync());
    }
    QtSettingsStore store(file, nullptr);
    // The order of ValueNames does not matter here, hence the sorting. Comparing whole lists also
    // catches a name that was lost, doubled or split.
    EXPECT_EQ(Sorted(store.ValueNames(key)), Sorted(kAwkwardNames));
    for (const std::string& name : kAwkwardNames) {
        EXPECT_EQ(store.GetString(key, name), "value of " + name) << name;
    }
    Texts games = store.SubKeys("Settings\\Games");
    // The ExeName key written above lies below Prey, which therefore appears as a sub key although
    // it is not in segments.
    games.erase(std::remove(games.begin(), games.end(), "Prey"), games.end());
    EXPECT_EQ(Sorted(games), Sorted(segments));
    for (const std::string& segment : segments) {
        EXPECT_EQ(store.GetInt("Settings\\Games\\" + segment, "IsInstalled"), 1) << segment;
    }
    for (const std::string& name : kAwkwardNames) {
        // The coding has to be reversible by itself, without a file, also for the two names left
        // out as segments.
        EXPECT_EQ(DecodeSettingsName(EncodeSettingsName(name)), name);
    }
}

// Three stores follow one another on one file: the first writes, the second reads and then
// deletes, and the third shows what the deletions left.
TEST(QtSettingsStore, ValuesRoundTripAndKeysAreGroups) {
    TempDir dir;
    const std::string file = (dir.path() / "Tarnwick.ini").string();
    // Many of these mean something in an INI file: an unquoted comma makes a list, @Variant(
    // starts an encoded value and a backslash starts an escape. The bytes FF 80 are not valid
    // UTF-8, so a plain conversion to QString and back would lose them.
    const Texts texts = {
        "",
        "a, b",
        "\"quoted\"",
        "@Variant(x)",
        "  spaced  ",
        "two\nlines",
        "tab\there",
        "=;#",
        "C:\\Program Files\\id Software\\Quake 4\\",
        "+set name \"Big Bob\"",
        "\xC3\x9C"
        "nicode",
        "\xFF\x80 not UTF-8",
        "true",
    };
    const std::vector<int> numbers = {0, 1, -1, INT_MIN, INT_MAX, 0xFF0000};
    {
        QtSettingsStore store(file, nullptr);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            store.WriteString("Settings\\Texts", std::to_string(i), texts[i]);
        }
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            store.WriteInt("Settings\\Numbers", std::to_string(i), numbers[i]);
        }
        store.WriteInt("Settings\\Games\\Quake 3\\Columns", "SortColumn", 8);
    }
    QtSettingsStore store(file, nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(store.GetString("Settings\\Texts", std::to_string(i)), texts[i]) << texts[i];
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(store.GetInt("Settings\\Numbers", std::to_string(i)), numbers[i]);
        // Integers can be read as decimal text too: 0xFF0000 gives "16711680".
        EXPECT_EQ(store.GetString("Settings\\Numbers", std::to_string(i)),
                  std::to_string(numbers[i]));
    }
    // Text 1 is "a, b", so asking for an integer has to give nothing rather than 0.
    EXPECT_EQ(store.GetInt("Settings\\Texts", "1"), std::nullopt);
    // The key "Settings\Games\Quake 3\Columns" is the group "Settings/Games/Quake 3/Columns".
    QSettings raw(QString::fromStdString(file), QSettings::IniFormat);
    // Plain QSettings shows the layout of the file itself, which two stores agreeing with each
    // other would not prove.
    EXPECT_EQ(raw.value(QStringLiteral("Settings/Games/Quake 3/Columns/SortColumn")).toInt(), 8);

    // Takes the whole subtree: Quake 3 and its Columns key must be gone from the reread store.
    store.DeleteKey("Settings\\Games");
    // One value goes; a group of the same name stays.
    store.WriteString("Settings", "ExeName", "q3");
    store.WriteString("Settings\\ExeName", "68", "q3-68");
    store.WriteString("Settings\\ExeName\\Deeper", "x", "y");
    // The value ExeName and the key Settings\ExeName share one QSettings path. QSettings::remove
    // on that path would take the children along, so the checks below look for 68 and Deeper\x.
    store.RemoveValue("Settings", "ExeName");
    store.RemoveValue("Settings", "Missing");
    store.RemoveValue("Settings\\Numbers", "0");
    // This store is still open when the next one is created, so the changes are flushed by hand
    // instead of by closing it.
    store.Sync();
    QtSettingsStore reread(file, nullptr);
    EXPECT_TRUE(reread.SubKeys("Settings\\Games").empty());
    EXPECT_EQ(reread.GetInt("Settings\\Numbers", "1"), 1);
    EXPECT_EQ(reread.GetInt("Settings\\Numbers", "0"), std::nullopt);
    EXPECT_EQ(reread.GetString("Settings", "ExeName"), std::nullopt);
    EXPECT_EQ(reread.GetString("Settings\\ExeName", "68"), "q3-68");
    EXPECT_EQ(reread.GetString("Settings\\ExeName\\Deeper", "x"), "y");
}

TEST(QtSettingsStore, AnEmptyFileGivesTheDefaultsAndOddValuesReadAsDefaults) {
    TempDir dir;
    const std::string file = (dir.path() / "Tarnwick.ini").string();
    {
        const QtSettingsStore empty(file, nullptr);
        for (const IntSetting* setting : kApplicationSettings) {
            // The file does not exist yet. Both calls get the same 600, so a default that depends
            // on it agrees on both sides.
            EXPECT_EQ(ReadSetting(empty, *setting, 600), DefaultOf(*setting, 600)) << setting->name;
        }
    }
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // store opens the file.
    std::ofstream(file) << "[Settings]\n"
                           "QueryServerCount=abc\n"
                           "CurrentGame=4294967296\n"
                           "UseICMPPing=2\n"
                           "FullColour=255\n"
                           "ShadeAlternateRows=1, 0\n"
                           "Filters\\TV=-3\n"
                           "Games\\Quake%203\\ProtocolFilter=68, 71\n"
                           "Games\\Quake%203\\CurrentFilterPos=Quake 3\\\\baseq3\n"
                           "Games\\Quake%203\\Columns\\Widths\\ping=wide\n"
                           "[Positions]\n"
                           "width=-20\n"
                           "height=480\n";
    const QtSettingsStore store(file, nullptr);
    // "abc" is no number, so the default 20 applies. 4294967296 is 2 to the power of 32, too large
    // for a 32-bit int, and reads as 0.
    EXPECT_EQ(ReadSetting(store, kQueryServerCount), 20);
    EXPECT_EQ(ReadSetting(store, kCurrentGame), 0);
    // A flag need not be 0 or 1: the 2 here and the -3 of kShowTV both read as true.
    EXPECT_TRUE(ReadFlag(store, kUseICMPPing));
    EXPECT_EQ(ReadSetting(store, kFullColour), 255);
    EXPECT_EQ(ReadSetting(store, kShadeAlternateRows), 1); // a list, not an integer
    EXPECT_TRUE(ReadFlag(store, kShowTV));
    // Being an integer is not enough: the width -20 is replaced by 600, while the height 480
    // beside it is kept.
    EXPECT_EQ(ReadSetting(store, kWindowWidth), 600);
    EXPECT_EQ(ReadSetting(store, kWindowHeight), 480);

    GameDefinition game(GAME_QUAKE3, nullptr, "");
    LoadGameSettings(game, store);
    EXPECT_EQ(game.GetProtocolFilter(), ""); // a list, not a string
    // The file holds two backslashes, the INI escape for one.
    EXPECT_EQ(game.GetCurrentFilterPos(), "Quake 3\\baseq3");
    // Makes sure that index 9 is the ping column. Its width in the file is "wide", which is no
    // number, so 50 is expected.
    EXPECT_EQ(game.GetColumns()[9].key, "ping");
    EXPECT_EQ(game.GetColumns()[9].width, 50);
}

TEST(QtSettingsStore, GameSettingsRoundTripThroughTheFile) {
    TempDir dir;
    const std::string file = (dir.path() / "Tarnwick.ini").string();
    GameDefinition prey(GAME_PREY, nullptr, "");
    prey.SetInstalled(true);
    prey.SetCurrentFilterPos("Prey\\base\\DM");
    prey.GetInstallations().Set("Prey 1.2 to 1.4", {"prey-new", "/opt/prey 1.4/", "+set a 'b c'"});
    // Version names become value names in the file, so this one carries both separators: the slash
    // of QSettings and the backslash of setting keys.
    prey.GetInstallations().Set("Prey/1.0\\beta", {"prey-old", "/opt/prey", ""});
    prey.GetColumns()[1].hidden = false;
    prey.GetColumns()[1].order = 2;
    prey.GetColumns()[4].width = 222;
    prey.GetColumns()[4].widthKnown = true;
    prey.GetFilterLevels() = {"si_map"};
    {
        QtSettingsStore store(file, nullptr);
        // There is no Sync here: closing the store must be enough for the next one to find the
        // values.
        SaveGameSettings(prey, store);
    }
    {
        QtSettingsStore store(file, nullptr);
        GameDefinition loaded(GAME_PREY, nullptr, "");
        LoadGameSettings(loaded, store);
        EXPECT_TRUE(loaded.IsInstalled());
        EXPECT_EQ(loaded.GetCurrentFilterPos(), "Prey\\base\\DM");
        EXPECT_EQ(loaded.GetInstallations(), prey.GetInstallations());
        // Compares the whole list, so the columns left alone must come back the same as well.
        EXPECT_EQ(loaded.GetColumns(), prey.GetColumns());
        EXPECT_EQ(loaded.GetFilterLevels(), prey.GetFilterLevels());

        // Removing a version removes its three values at the next save.
        EXPECT_TRUE(loaded.GetInstallations().Remove("PREY 1.2 TO 1.4"));
        SaveGameSettings(loaded, store);
    }
    QtSettingsStore store(file, nullptr);
    // The version is the value name under these three keys. Saving must delete the values of the
    // removed version, not just write the rest. The remaining name is stored in lower case, which
    // is why a capital P went in and a small one is expected.
    for (const char* subKey : {"ExeName", "InstallDir", "AdditionalParams"}) {
        EXPECT_EQ(store.ValueNames(std::string("Settings\\Games\\Prey\\") + subKey),
                  Texts{"prey/1.0\\beta"});
    }
}

TEST(QtSettingsStore, TheUsersFileLivesInTheConfigDirectory) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // Stops the test here, because building a std::string from a null pointer is undefined.
    ASSERT_NE(configHome, nullptr);
    {
        // Built without a path, the store has to find its file below XDG_CONFIG_HOME.
        QtSettingsStore store(nullptr);
        EXPECT_EQ(store.Location(), std::string(configHome) + "/Corvane/Tarnwick.ini");
        store.WriteInt("Settings", "FirstTimeSetup", 0);
        EXPECT_TRUE(store.Sync());
    }
    EXPECT_NE(ReadFile(fs::path(configHome) / "Corvane" / "Tarnwick.ini").find("FirstTimeSetup=0"),
              std::string::npos);
}

TEST(QtSettingsStore, AFileThatCannotBeWrittenIsReportedOnce) {
    TempDir dir;
    // A regular file stands where the folder should be, so nothing can be created below it, not
    // even by the superuser.
    std::ofstream(dir.path() / "not-a-folder") << "x";
    const std::string file = (dir.path() / "not-a-folder" / "Tarnwick.ini").string();
    // Declared outside the block so that it outlives the store, which may still report while
    // closing.
    RecordingSink sink;
    {
        QtSettingsStore store(file, &sink);
        store.WriteInt("Settings", "CurrentGame", 3);
        EXPECT_FALSE(store.Sync());
        EXPECT_EQ(store.ReadInt("Settings", "CurrentGame", 0), 3); // still held
        store.WriteInt("Settings", "CurrentGame", 4);
        EXPECT_FALSE(store.Sync());
    }
    // Counted after the store has closed: two failed Syncs and the closing together may give one
    // message. ASSERT also guards the index below.
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], "Tarnwick cannot save its settings in " + file +
                                    ".\nChanges made now will be lost when Tarnwick closes; the "
                                    "settings saved before are kept as they were.");
}

TEST(QtSettingsStore, AFileInAReadOnlyFolderStaysAsItWas) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "a read-only folder does not stop the superuser";
    }
    TempDir dir;
    const fs::path folder = dir.path() / "read-only";
    fs::create_directories(folder);
    // With a line QSettings cannot read, which hides the failed write from its status.
    const std::string kept = "[Settings]\nCurrentGame=5\nhand-written note\n";
    std::ofstream(folder / "Tarnwick.ini") << kept;
    // 0555 still allows reading and entering the folder but forbids creating or replacing files in
    // it. The file's own permissions are not changed.
    chmod(folder.c_str(), 0555);
    RecordingSink readOnlySink;
    {
        QtSettingsStore store((folder / "Tarnwick.ini").string(), &readOnlySink);
        store.WriteInt("Settings", "CurrentGame", 1);
        // EXPECT rather than ASSERT, because the test has to go on and restore the permissions.
        EXPECT_FALSE(store.Sync());
    }
    // TempDir restores the permissions of its top directory alone, so without this line the file
    // in the nested folder could not be deleted.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(readOnlySink.messages.size(), 1u);
    EXPECT_EQ(ReadFile(folder / "Tarnwick.ini"), kept);
}

TEST(QtSettingsStore, AFileThatCannotBeReadWhollyIsKeptBeforeItIsRewritten) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarnwick.ini";
    const std::string original = "[Settings]\nQueryServerCount=7\nhand-written note\n[broken\n";
    std::ofstream(file) << original;
    RecordingSink sink;
    {
        QtSettingsStore store(file.string(), &sink);
        EXPECT_EQ(store.ReadInt("Settings", "QueryServerCount", 20), 7);
        EXPECT_TRUE(store.Sync()); // nothing written yet: nothing to keep
        EXPECT_TRUE(sink.messages.empty());
        // The first change makes a rewrite necessary, which would drop the two unreadable lines,
        // so the original has to be copied before it.
        store.WriteInt("Settings", "UseICMPPing", 1);
        EXPECT_TRUE(store.Sync());
        // A second rewrite must not copy again: the file is the rewritten one by now and would
        // replace the original text in the copy.
        store.WriteInt("Settings", "UseICMPPing", 0);
        EXPECT_TRUE(store.Sync());
    }
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find(file.string() + ".unreadable"), std::string::npos);
    EXPECT_EQ(ReadFile(file.string() + ".unreadable"), original);
    const QtSettingsStore reread(file.string(), nullptr);
    EXPECT_EQ(reread.ReadInt("Settings", "QueryServerCount", 20), 7);
    // The fallback 5 differs from the stored 0, so a missing value would show.
    EXPECT_EQ(reread.ReadInt("Settings", "UseICMPPing", 5), 0);
}

} // namespace
} // namespace tarnwick

// The user's settings file of these tests lives in a private config directory.
int main(int argc, char** argv) {
    // After mkdtemp this string holds the name of the directory it made, used below for the
    // variable and the removal.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnwick-config-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    // Must come before the tests run, since a store built without a path depends on it. The 1
    // replaces a value inherited from the environment.
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    // Kept in a variable so that the directory can be removed before the result is returned.
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(pattern);
    return result;
}
