// The programs as processes, where a user meets what goes wrong: tarnwick-cli and the window on
// a full or read-only disk (a small tmpfs of their own), a list file that cannot be read and
// cannot be copied aside, no Secret Service, saves killed with SIGKILL, and the window closed by
// SIGTERM with nothing to wait for.

#include "core/listfile/list_file.h"
#include "core/settings/settings_layout.h"
#include "platform/settings/qt_settings_store.h"
#include "tests/support/closed_port.h"
#include "tests/support/list_file_support.h"
#include "tests/support/program_run.h"

#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>

namespace tarnwick::test {
namespace {

constexpr std::size_t kDiskBytes = 256 * 1024;

bool HasTemporaries(const std::filesystem::path& folder) {
    for (const std::string& name : FolderNames(folder)) {
        if (name.find(".tmp-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

class Programs : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"config", "data", "seed", "after", "output"}) {
            std::filesystem::create_directories(folder_ / name);
        }
        // Quake 3 installed and current, its master where nothing answers, one query at a time.
        QtSettingsStore settings((folder_ / "config" / "Corvane" / "Tarnwick.ini").string(),
                                 nullptr);
        const std::string game = GameSettingsKey("Quake 3");
        settings.WriteInt(game, kIsInstalledValue, 1);
        settings.WriteString(game, kMasterHostValue, "127.0.0.1");
        settings.WriteInt(game, kMasterPortValue, ClosedPort(SOCK_DGRAM));
        WriteSetting(settings, kCurrentGame, 3);
        WriteSetting(settings, kFirstTimeSetup, 0);
        WriteSetting(settings, kFastRefresh, 0);
        settings.Sync();
    }

    // A list of servers where nothing answers, each with that many settings as a query left
    // them, as the seed of the data folder; its bytes.
    std::string SeedList(int servers, int settings = 0) {
        ListMaster master;
        for (int i = 0; i < servers; ++i) {
            GameServer* server =
                master.CreateServer("127.0.0." + std::to_string(1 + i / 60000), 1024 + i % 60000);
            for (int s = 0; s < settings; ++s) {
                server->info.SetAt("setting_" + std::to_string(s),
                                   "a value of some length, " + std::to_string(i * s));
            }
        }
        const std::string text = ListFileText(master);
        WriteFile(folder_ / "seed" / "Q3Servers.xml", text);
        return text;
    }

    std::filesystem::path Data() const { return folder_ / "data"; }
    std::filesystem::path After() const { return folder_ / "after"; }
    ProgramOutput Output() const {
        return {folder_ / "output" / "stdout", folder_ / "output" / "stderr"};
    }
    std::vector<std::string> Environment() const {
        return {"XDG_CONFIG_HOME=" + (folder_ / "config").string(), "TARNWICK_DATA_DIR",
                "QT_QPA_PLATFORM=offscreen"};
    }
    // The status of argv run on a small disk over the data folder (RunOnSmallDisk) whose files
    // are then copied to After(); nothing when it could not run, and then Refused() says why
    // when the machine refused the disk.
    std::optional<int> RunOnDisk(std::size_t bytes, DiskState state,
                                 const std::vector<std::string>& argv,
                                 const std::function<void(pid_t)>& whileRunning = {}) {
        std::filesystem::remove_all(After());
        const ChildReport report = RunOnSmallDisk(Data(), bytes, folder_ / "seed", state, After(),
                                                  argv, Environment(), "", Output(), whileRunning);
        EXPECT_EQ(report.error, "");
        refused_ = report.skip;
        if (report.values.size() != 1) {
            return std::nullopt;
        }
        return report.values[0];
    }
    const std::string& Refused() const { return refused_; }

    static std::vector<std::string> Cli(std::vector<std::string> args) {
        args.insert(args.begin(), TARNWICK_CLI_EXE);
        return args;
    }

    TempFolder folder_;
    std::string refused_;
};

// Skips the test when the machine refused the small disk, fails it when the run failed.
#define STATUS_OR_SKIP(status)                                                                     \
    if (!(status)) {                                                                               \
        if (!Refused().empty()) {                                                                  \
            GTEST_SKIP() << Refused();                                                             \
        }                                                                                          \
        FAIL() << "the run on a small disk failed";                                                \
    }

// A command that changes the list fails on a full or read-only disk with one line naming the
// file and the system's reason, prints no success first, and leaves the list as it was.
TEST_F(Programs, CommandsOnAFullOrReadOnlyDiskSayWhyAndKeepTheList) {
    const std::string list = SeedList(3);
    const std::string data = Data().string();
    const std::string address = "127.0.0.1:" + std::to_string(ClosedPort(SOCK_DGRAM));
    const std::filesystem::path imported = folder_ / "import.txt";
    WriteFile(imported, address + "\n");
    const std::vector<std::vector<std::string>> commands = {
        {"import", "--game", "quake3", "--data-dir", data, imported.string()},
        {"add", "--game", "quake3", "--data-dir", data, "--yes", address},
        {"favourite", "--game", "quake3", "--data-dir", data, "add", "clan", "127.0.0.1:1024"},
        {"delete-old", "--game", "quake3", "--data-dir", data},
        {"refresh", "--game", "quake3", "--data-dir", data, "--json"},
    };
    const struct {
        DiskState state;
        const char* reason;
    } disks[] = {{DiskState::Full, "No space left on device"},
                 {DiskState::ReadOnly, "Read-only file system"}};
    for (const auto& disk : disks) {
        for (const auto& command : commands) {
            SCOPED_TRACE(command[0] + " on a disk that is " + disk.reason);
            const std::optional<int> status = RunOnDisk(kDiskBytes, disk.state, Cli(command));
            STATUS_OR_SKIP(status);
            EXPECT_EQ(*status, 1);
            EXPECT_EQ(Output().Out(), "");
            const std::string err = Output().Err();
            EXPECT_TRUE(err.ends_with("tarnwick-cli: cannot write " + data +
                                      "/Q3Servers.xml: " + disk.reason + "\n"))
                << err;
            EXPECT_EQ(ReadFile(After() / "Q3Servers.xml"), list);
            EXPECT_EQ(FolderNames(After()), std::vector<std::string>{"Q3Servers.xml"});
        }
    }
}

// A list file that does not parse and that the nearly full disk cannot copy is not replaced:
// import refuses before it asks any server, list says why it has nothing to show.
TEST_F(Programs, AListThatCannotBeCopiedAsideIsNeverReplaced) {
    const std::string broken =
        "<masterserver>" + std::string(96 * 1024, ' ') + "<server host=\"10.0.0.1\" port=";
    WriteFile(folder_ / "seed" / "Q3Servers.xml", broken);
    const std::string data = Data().string();
    const std::filesystem::path imported = folder_ / "import.txt";
    WriteFile(imported, "127.0.0.1:" + std::to_string(ClosedPort(SOCK_DGRAM)) + "\n");
    const std::string guarded =
        "tarnwick-cli: cannot write " + data +
        "/Q3Servers.xml: the file there could not be read and no copy of it could be kept (No "
        "space left on device); move it elsewhere so that the list can be saved\n";
    const struct {
        std::vector<std::string> args;
        std::string endsWith;
    } cases[] = {
        {{"import", "--game", "quake3", "--data-dir", data, imported.string()}, guarded},
        {{"list", "--game", "quake3", "--data-dir", data},
         "tarnwick-cli: cannot list the servers: " + data + "/Q3Servers.xml could not be read\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // Room for the file, not for a copy of it.
        const std::optional<int> status = RunOnDisk(160 * 1024, DiskState::Roomy, Cli(c.args));
        STATUS_OR_SKIP(status);
        EXPECT_EQ(*status, 1);
        EXPECT_EQ(Output().Out(), "");
        const std::string err = Output().Err();
        EXPECT_NE(err.find("tarnwick-cli: Parse Error: "), std::string::npos) << err;
        EXPECT_NE(err.find("tarnwick-cli: No copy of the file could be kept (No space left on "
                           "device), so Tarnwick does not replace it: this list is not saved "
                           "until the file is moved elsewhere."),
                  std::string::npos)
            << err;
        EXPECT_TRUE(err.ends_with(c.endsWith)) << err;
        EXPECT_EQ(ReadFile(After() / "Q3Servers.xml"), broken);
        EXPECT_EQ(FolderNames(After()), std::vector<std::string>{"Q3Servers.xml"});
    }
}

// Without a Secret Service, password changes nothing and says so: the password an older list
// file holds in the clear stays there.
TEST_F(Programs, PasswordWithoutASecretServiceChangesNothing) {
    const std::string list = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n<masterserver>"
                             "<server host=\"127.0.0.1\" port=\"1024\" password=\"old\"/>"
                             "</masterserver>\r\n";
    WriteFile(Data() / "Q3Servers.xml", list);
    std::vector<std::string> env = Environment();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder_ / "no-bus").string());
    const int status = RunProgram(
        Cli({"password", "--game", "quake3", "--data-dir", Data().string(), "127.0.0.1:1024"}), env,
        "new\n", Output());
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Output().Out(), "");
    EXPECT_EQ(Output().Err(), "tarnwick-cli: no Secret Service (such as GNOME Keyring or "
                              "KWallet) runs, so no password can be kept; nothing was changed\n");
    EXPECT_EQ(ReadFile(Data() / "Q3Servers.xml"), list);
}

// SIGTERM closes the window as Exit does without waiting on any box: on a full disk the line it
// would show goes to standard error and the exit status is 1; with room, it saves and exits 0.
TEST_F(Programs, TheWindowClosedBySigtermSaysWhatItCouldNotSave) {
    const std::string list = SeedList(3);
    const auto terminateOnceReady = [](pid_t pid) {
        if (WaitUntilCatchingSigterm(pid, std::chrono::seconds(60))) {
            ::kill(pid, SIGTERM);
        }
    };
    const std::string line = "tarnwick: Tarnwick could not save the server list of Quake 3 to " +
                             Data().string() + "/Q3Servers.xml: No space left on device.\n";
    const struct {
        DiskState state;
        int status;
        bool saysSo;
    } cases[] = {{DiskState::Full, 1, true}, {DiskState::Roomy, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const std::optional<int> status =
            RunOnDisk(kDiskBytes, c.state, {TARNWICK_GUI_EXE, "--data-dir", Data().string()},
                      terminateOnceReady);
        STATUS_OR_SKIP(status);
        EXPECT_EQ(*status, c.status);
        const std::string err = Output().Err();
        EXPECT_EQ(err.find(line) != std::string::npos, c.saysSo) << err;
        // Nothing changed in the list, so what was saved reads as it did.
        ListMaster saved;
        EXPECT_TRUE(LoadList(saved, After(), nullptr, nullptr));
        EXPECT_EQ(saved.Servers().size(), 3u);
        if (c.saysSo) {
            EXPECT_EQ(ReadFile(After() / "Q3Servers.xml"), list);
        }
    }
}

// Kills the process as soon as it creates a file in the folder: its save's temporary file.
void KillWhenItStartsWriting(pid_t pid, const std::filesystem::path& folder) {
    const UniqueFd watch(::inotify_init1(IN_CLOEXEC));
    ASSERT_GE(watch.get(), 0);
    ASSERT_GE(::inotify_add_watch(watch.get(), folder.c_str(), IN_CREATE), 0);
    const std::string mine = ".tmp-" + std::to_string(pid) + "-";
    alignas(inotify_event) char buffer[4096];
    pollfd ready{watch.get(), POLLIN, 0};
    while (::poll(&ready, 1, 30000) > 0) {
        const ssize_t got = ::read(watch.get(), buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string(event->name).find(mine) != std::string::npos) {
                ::kill(pid, SIGKILL);
                return;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::kill(pid, SIGKILL);
}

// A save killed at any moment leaves the list whole, old or new; its temporary file goes at the
// next load, so they never pile up. Every other run is killed the moment it starts writing.
TEST_F(Programs, KilledSavesLeaveAWholeListAndNoPileOfTemporaries) {
    constexpr int kServers = 10000;
    SeedList(kServers, 25); // about 16 MB
    std::filesystem::copy(folder_ / "seed" / "Q3Servers.xml", Data() / "Q3Servers.xml");
    std::uint32_t random = 20261215;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        random = random * 1103515245u + 12345u;
        const auto delay = std::chrono::milliseconds((random >> 8) % 800);
        const bool whileWriting = run % 2 == 1;
        RunProgram(Cli({"favourite", "--game", "quake3", "--data-dir", Data().string(), "add",
                        "clan" + std::to_string(run), "127.0.0.1:1024"}),
                   Environment(), "", Output(), [&](pid_t pid) {
                       if (whileWriting) {
                           KillWhenItStartsWriting(pid, Data());
                       } else {
                           std::this_thread::sleep_for(delay);
                           ::kill(pid, SIGKILL);
                       }
                   });
        std::vector<std::string> temporaries;
        for (const std::string& name : FolderNames(Data())) {
            if (name.find(".tmp-") != std::string::npos) {
                temporaries.push_back(name);
            }
        }
        // The killed run's own, if it was writing; those before it went when it loaded.
        if (whileWriting) {
            EXPECT_EQ(temporaries.size(), 1u);
        } else {
            EXPECT_LE(temporaries.size(), 1u);
        }
        ListMaster list;
        ASSERT_TRUE(ReadListText(list, ReadFile(Data() / "Q3Servers.xml"), "file:///list.xml",
                                 nullptr, nullptr));
        EXPECT_EQ(list.Servers().size(), static_cast<std::size_t>(kServers));
    }
    EXPECT_EQ(RunProgram(Cli({"list", "--game", "quake3", "--data-dir", Data().string(), "--json"}),
                         Environment(), "", Output()),
              0);
    EXPECT_FALSE(HasTemporaries(Data()));
}

} // namespace
} // namespace tarnwick::test
