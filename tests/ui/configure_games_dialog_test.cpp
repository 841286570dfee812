/*
 * Drives the game configuration dialog through its own buttons and fields, then checks what it
 * shows, what reaches the GameDefinition objects and what ends up in the settings store. Each test
 * works on a Sheet, which keeps the games, the store and the dialog alive together. Installations
 * go from the popup, filled in by Enter, into the page's edited copy, and from there to the game
 * and the store on Apply or OK. Tests of stored values open a second store on the same path after
 * that step and read from it.
 */
#include "core/games/create_games.h"
#include "core/games/game_definition.h"
#include "core/masters/create_master.h"
#include "core/settings/settings_layout.h"
#include "platform/settings/qt_settings_store.h"
#include "tests/ui/dialog_support.h"
#include "ui/dialogs/configure_games_dialog.h"
#include "ui/dialogs/game_config_page.h"
#include "ui/dialogs/game_config_popup.h"
#include "ui/dialogs/master_address.h"
#include "ui/lists/sorted_list_model.h"
#include "ui/lists/sorted_table_view.h"
#include "ui/text/display_text.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

using test::Button;
using test::Click;
using test::IsEnabled;
using test::TakeMessage;

// These captions find the page's buttons, and the first two are also the expected titles of the
// popup that the button opens.
const QString kAdd = QStringLiteral("Add Installation");
const QString kEdit = QStringLiteral("Edit Installation");
const QString kDelete = QStringLiteral("Delete Installation");

// Two games with masters, a real settings file in a temporary folder, and the dialog over them.
struct Sheet {
    // The order of these members matters. The store's path is built from the folder, so the folder
    // comes first. Destruction runs the other way: the dialog goes before the games and the store
    // it was given, and the folder is removed last.
    QTemporaryDir folder;
    QtSettingsStore store{folder.filePath(QStringLiteral("Tarnwick.ini")).toStdString(), nullptr};
    GameDefinition quake3{GAME_QUAKE3, CreateMaster(GAME_QUAKE3, nullptr, nullptr), ""};
    GameDefinition warsow{GAME_WARSOW, CreateMaster(GAME_WARSOW, nullptr, nullptr), ""};
    std::vector<GameDefinition*> games{&quake3, &warsow};
    std::unique_ptr<CConfigureGamesDlg> dialog;

    Sheet() {
        // Only Quake 3 starts as installed, and this must come before Open so that the dialog sees
        // it. Warsow stays off, which leaves the tests a game to switch on.
        quake3.SetInstalled(true);
        Open();
    }
    // Replaces the dialog with one built from the games as they are now. A test that has changed a
    // game directly calls this again, and must then fetch its pages anew, since earlier pointers
    // belong to the old dialog.
    void Open() {
        dialog = std::make_unique<CConfigureGamesDlg>(games, store);
        dialog->show();
    }
    // The index follows the order of games: 0 is Quake 3 and 1 is Warsow. It is not checked
    // against the number of pages.
    CGameConfigPage* Page(int index = 0) const {
        return dialog->Pages()[static_cast<std::size_t>(index)];
    }
    // The button is found by its standard identity and not by its caption. The dialog must contain
    // a button box, because the result of the search is used unchecked.
    QAbstractButton* Apply() const {
        return dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    }
    QAbstractButton* Ok() const {
        return dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }
    // Reads the first column from top to bottom, so a comparison with the result checks the order
    // of the rows as well as their content. The default installation appears as "<default>" here,
    // although its key in Installations is the empty string.
    std::vector<std::string> Versions(int index = 0) const {
        const SortedListModel* model = Page(index)->List()->ListModel();
        std::vector<std::string> versions;
        for (int row = 0; row < model->RowCount(); ++row) {
            versions.push_back(model->Cell(row, 0));
        }
        return versions;
    }
    void SelectVersion(const std::string& version, int index = 0) const {
        SortedTableView* list = Page(index)->List();
        // Clearing first means that a version missing from the list leaves nothing selected,
        // instead of keeping the previous row.
        list->clearSelection();
        for (int row = 0; row < list->ListModel()->RowCount(); ++row) {
            if (list->ListModel()->Cell(row, 0) == version) {
                list->selectRow(row);
            }
        }
    }
};

// Fills the installation editor and presses OK; returns the message it showed, if any.
QString Enter(CGameConfigPopup* popup, const QString& version, const QString& executable,
              const QString& directory, const QString& parameters = {}) {
    auto* versions = popup->findChild<QComboBox*>();
    // When an existing installation is edited the version box is disabled, and the version
    // argument is then ignored. Otherwise an empty version stands for no choice, index -1.
    // findText also gives -1 for a version that is not offered, so a misspelt one behaves like
    // none at all.
    if (versions->isEnabled()) {
        versions->setCurrentIndex(version.isEmpty() ? -1 : versions->findText(version));
    }
    // The fields are told apart only by their place in this list, so another line edit ahead of
    // them would shift all three. Note that the directory is first here but comes after the
    // executable in the arguments.
    const QList<QLineEdit*> fields = popup->findChildren<QLineEdit*>();
    const auto field = [&](int position) { return fields[position]; };
    // Directory, program and parameters, in the order they are laid out.
    field(0)->setText(directory);
    field(1)->setText(executable);
    field(2)->setText(parameters);
    Click(popup, QStringLiteral("OK"));
    // The popup is read after OK may have closed it, so this relies on a closed popup being
    // deleted later and not during the click. An accepted entry gives an empty string, which
    // callers compare with QString().
    return TakeMessage(popup);
}

TEST(ConfigureGamesDialog, OnePagePerGameWithItsInstallations) {
    Sheet sheet;
    EXPECT_EQ(sheet.dialog->windowTitle(), QStringLiteral("Configure Games"));
    ASSERT_EQ(sheet.dialog->Tabs()->count(), 2);
    EXPECT_EQ(sheet.dialog->Tabs()->tabText(0), QStringLiteral("Quake 3"));
    EXPECT_EQ(sheet.dialog->Tabs()->tabText(1), QStringLiteral("Warsow"));
    EXPECT_EQ(sheet.Versions(), (std::vector<std::string>{"<default>"}));
    const SortedListModel* model = sheet.Page()->List()->ListModel();
    // Column 2 holds the executable. The row shown as "<default>" is looked up under the empty
    // key.
    EXPECT_EQ(model->Cell(0, 2), sheet.quake3.GetInstallations().For("").executable);
    std::vector<QString> titles;
    for (int column = 0; column < model->columnCount(); ++column) {
        titles.push_back(model->headerData(column, Qt::Horizontal).toString());
    }
    EXPECT_EQ(titles,
              (std::vector<QString>{QStringLiteral("Version"), QStringLiteral("Directory"),
                                    QStringLiteral("Executable"), QStringLiteral("Parameters")}));
    // Opening the dialog is not a change, so there is nothing to apply yet.
    EXPECT_FALSE(sheet.Apply()->isEnabled());
}

TEST(ConfigureGamesDialog, TheListKeepsItsOrderUntilAHeaderIsClicked) {
    Sheet sheet;
    // This is a copy, so the two additions reach the game only through SetInstallations, and the
    // page shows them only once the dialog is opened again.
    Installations installations = sheet.quake3.GetInstallations();
    installations.Set("zz", {"q3", "/z/", ""});
    installations.Set("68", {"q3", "/68/", ""});
    sheet.quake3.SetInstallations(installations);
    sheet.Open();
    // "zz" was set before "68" and stays before it: without a sort the rows keep the order in
    // which they were added.
    EXPECT_EQ(sheet.Versions(), (std::vector<std::string>{"<default>", "zz", "68"}));

    // A first click sorts ascending; refills keep that order.
    QHeaderView* header = sheet.Page()->List()->horizontalHeader();
    // The header's signal is sent directly, which sorts without having to find the header's
    // position for a mouse click.
    emit header->sectionClicked(0);
    // Digits come before "<" and letters after it in character order, so "68" is first and "zz"
    // last.
    EXPECT_EQ(sheet.Versions(), (std::vector<std::string>{"68", "<default>", "zz"}));
    Click(sheet.Page(), kAdd);
    // Entering the default version again refills the list without changing which versions it has.
    // Together with the deletion of "zz" below, this gives the sort two occasions to get lost.
    Enter(sheet.Page()->OpenPopup(), QStringLiteral("<default>"), QStringLiteral("q3"),
          QStringLiteral("/q3/"));
    sheet.SelectVersion("zz");
    Click(sheet.Page(), kDelete);
    EXPECT_EQ(sheet.Versions(), (std::vector<std::string>{"68", "<default>"}));
    // A second click on the same column turns the order round.
    emit header->sectionClicked(0);
    EXPECT_EQ(sheet.Versions(), (std::vector<std::string>{"<default>", "68"}));
}

TEST(ConfigureGamesDialog, EnablingFollowsInstalledAndTheSelection) {
    Sheet sheet;
    CGameConfigPage* page = sheet.Page();
    const auto installed = [&] { return Button(page, QStringLiteral("Installed")); };
    // Adding and the list depend on the Installed box alone, while editing and deleting need a
    // selected row as well. The third row, selected but not installed, separates the two
    // conditions.
    const struct {
        bool installed, rowSelected;
        bool add, list, editDelete;
    } cases[] = {
        {true, false, true, true, false},
        {true, true, true, true, true},
        {false, true, false, false, false},
        {false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.installed << c.rowSelected);
        // The cases share one page, and the box is clicked only where its state differs. It starts
        // checked, so the first two rows need no click, the third switches it off and the fourth
        // leaves it off.
        if (installed()->isChecked() != c.installed) {
            installed()->click();
        }
        if (c.rowSelected) {
            // In the third case the list is disabled, but a selection made by code still works, so
            // the row really is selected while the buttons stay off.
            sheet.SelectVersion("<default>");
        } else {
            page->List()->clearSelection();
        }
        EXPECT_EQ(IsEnabled(page, kAdd), c.add);
        EXPECT_EQ(page->List()->isEnabled(), c.list);
        EXPECT_EQ(IsEnabled(page, kEdit), c.editDelete);
        EXPECT_EQ(IsEnabled(page, kDelete), c.editDelete);
    }
    // Clicking "Installed" marks the page changed, and so does "Force no SMP", like every other
    // change.
    EXPECT_TRUE(sheet.Apply()->isEnabled());
    // The first dialog already counts as changed, so the effect of the other box can only be seen
    // in a new one.
    Sheet other;
    EXPECT_FALSE(other.Apply()->isEnabled());
    Button(other.Page(), QStringLiteral("Force no SMP"))->click();
    EXPECT_TRUE(other.Apply()->isEnabled());
}

TEST(ConfigureGamesDialog, TheInstallationEditorChecksVersionProgramAndDirectoryInThatOrder) {
    // Rows with several gaps prove the order of the checks. With everything empty the version is
    // reported, and with only the version given the executable is reported before the directory.
    const struct {
        QString version, executable, directory;
        QString message; // empty: accepted
    } cases[] = {
        {{}, {}, {}, QStringLiteral("You must select the version for this installation")},
        {{},
         QStringLiteral("q3"),
         QStringLiteral("/games/"),
         QStringLiteral("You must select the version for this installation")},
        {QStringLiteral("68"), {}, {}, QStringLiteral("You must enter the name of the executable")},
        {QStringLiteral("68"),
         {},
         QStringLiteral("/games/"),
         QStringLiteral("You must enter the name of the executable")},
        {QStringLiteral("68"),
         QStringLiteral("q3"),
         {},
         QStringLiteral("You must select the directory where the game is installed")},
        // Values are not compared with the file system.
        {QStringLiteral("68"), QStringLiteral("q3"), QStringLiteral("/no/such/folder/"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Sheet sheet;
        // The version box is filled from what the master's servers report. Without this server
        // "68" would not be offered, Enter would select nothing, and the later rows would all end
        // with the message about the version.
        GameServer* server = sheet.quake3.GetMasterServer()->CreateServer("10.0.0.1", 27960);
        server->info.SetAt("protocol", "68");
        Click(sheet.Page(), kAdd);
        CGameConfigPopup* popup = sheet.Page()->OpenPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Enter(popup, c.version, c.executable, c.directory), c.message);
        // A refused entry leaves the popup open for correction, and an accepted one closes it.
        EXPECT_EQ(popup->isVisible(), !c.message.isEmpty());
        // A closed popup is deleted later, so the pending deletions have to run before OpenPopup
        // can be expected to return null.
        test::DeleteClosed();
        EXPECT_EQ(sheet.Page()->OpenPopup() != nullptr, !c.message.isEmpty());
    }
}

TEST(ConfigureGamesDialog, VersionsOfferedAreDefaultAndTheServersOwnOnceEach) {
    Sheet sheet;
    MasterServer* master = sheet.quake3.GetMasterServer();
    // Seven reports give four versions. The empty one is left out, the second "68" is dropped, and
    // "1.32C" counts as the "1.32c" that came before it, whose spelling is kept.
    const char* reported[] = {"68", "", "43", "68", "1.32c", "1.32C", "1.3"};
    int port = 27960;
    for (const char* version : reported) {
        // A port of its own makes each report come from a different server, so repeated versions
        // are merged by the box and not by a shared address.
        master->CreateServer("10.0.0.1", port++)->info.SetAt("protocol", version);
    }
    master->CreateServer("10.0.0.2", 27960); // no protocol at all
    Click(sheet.Page(), kAdd);
    const auto* versions = sheet.Page()->OpenPopup()->findChild<QComboBox*>();
    std::vector<std::string> offered;
    for (int i = 0; i < versions->count(); ++i) {
        offered.push_back(versions->itemText(i).toStdString());
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"1.3", "1.32c", "43", "68", "<default>"}));
    // Nothing is chosen in advance, which is why pressing OK at once can lead to the message about
    // a missing version.
    EXPECT_EQ(versions->currentIndex(), -1);
    EXPECT_TRUE(versions->isEnabled());
}

TEST(ConfigureGamesDialog, AddEditDeleteThenApplySavesAndCancelDropsTheRest) {
    Sheet sheet;
    sheet.quake3.GetMasterServer()->CreateServer("10.0.0.1", 1)->info.SetAt("protocol", "68");
    CGameConfigPage* page = sheet.Page();
    // The tester watches the list's model through all the edits below and aborts the test program
    // at the first inconsistency. It is declared after the sheet and so is destroyed before the
    // model it watches.
    const QAbstractItemModelTester tester(page->List()->model(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);

    Click(page, kAdd);
    EXPECT_EQ(page->OpenPopup()->windowTitle(), kAdd);
    EXPECT_EQ(Enter(page->OpenPopup(), QStringLiteral("68"), QStringLiteral("quake3-68"),
                    QStringLiteral("/opt/q3 old/"), QStringLiteral("+set fs_game x")),
              QString());
    EXPECT_EQ(sheet.Versions(), (std::vector<std::string>{"<default>", "68"}));
    EXPECT_TRUE(sheet.Apply()->isEnabled());

    // Adding the same version again replaces it.
    Click(page, kAdd);
    Enter(page->OpenPopup(), QStringLiteral("68"), QStringLiteral("quake3-new"),
          QStringLiteral("/opt/q3/"));
    EXPECT_EQ(sheet.Versions(), (std::vector<std::string>{"<default>", "68"}));
    // This reads the page's own edited copy. The game still has its old installations until Apply.
    EXPECT_EQ(page->EditedInstallations().For("68").executable, "quake3-new");

    // Editing keeps the version fixed; the editor is titled by its job.
    sheet.SelectVersion("68");
    Click(page, kEdit);
    CGameConfigPopup* popup = page->OpenPopup();
    EXPECT_EQ(popup->windowTitle(), kEdit);
    const auto* versions = popup->findChild<QComboBox*>();
    EXPECT_FALSE(versions->isEnabled());
    EXPECT_EQ(versions->currentText(), QStringLiteral("68"));
    // Position 1 is the executable. It shows the name from the second entry, so the editor was
    // filled from the replaced installation.
    EXPECT_EQ(popup->findChildren<QLineEdit*>()[1]->text(), QStringLiteral("quake3-new"));
    // The empty version is harmless here because the version box is disabled and Enter leaves it
    // alone.
    Enter(popup, {}, QStringLiteral("quake3-edited"), QStringLiteral("/opt/q3/"));
    EXPECT_EQ(page->EditedInstallations().For("68").executable, "quake3-edited");

    // The default installation stays.
    sheet.SelectVersion("<default>");
    Click(page, kDelete);
    EXPECT_EQ(TakeMessage(page), QStringLiteral("You cannot remove the default installation."));
    EXPECT_EQ(sheet.Versions(), (std::vector<std::string>{"<default>", "68"}));

    // Nothing reaches the game or the store before Apply.
    EXPECT_EQ(sheet.quake3.GetInstallations().executables.GetCount(), 1);
    EXPECT_TRUE(sheet.store.ValueNames("Settings\\Games\\Quake 3").empty());
    sheet.Apply()->click();
    EXPECT_FALSE(sheet.Apply()->isEnabled());
    EXPECT_EQ(sheet.quake3.GetInstallations().For("68").executable, "quake3-edited");
    EXPECT_EQ(sheet.quake3.GetInstallations().For("68").directory, "/opt/q3/");
    // A second store on the same path reads the values back, so the checks below do not rest on
    // the state of sheet.store.
    QtSettingsStore reread(sheet.folder.filePath(QStringLiteral("Tarnwick.ini")).toStdString(),
                           nullptr);
    // Executables of named versions are values in an ExeName subkey, each named after its version.
    // The default one is instead a value called ExeName in the game's own key, as the test of OK
    // checks.
    EXPECT_EQ(reread.GetString("Settings\\Games\\Quake 3\\ExeName", "68"), "quake3-edited");
    EXPECT_EQ(reread.GetInt("Settings\\Games\\Quake 3", "IsInstalled"), 1);
    // Warsow's page was never opened, so nothing of it was written.
    EXPECT_TRUE(reread.ValueNames("Settings\\Games\\Warsow").empty());

    // After Apply, Cancel drops only what came later.
    sheet.SelectVersion("68");
    Click(page, kDelete);
    EXPECT_EQ(sheet.Versions(), (std::vector<std::string>{"<default>"}));
    sheet.dialog->reject();
    // The deletion was made after Apply and is dropped by the rejection, so the game keeps the
    // edited "68".
    EXPECT_EQ(sheet.quake3.GetInstallations().For("68").executable, "quake3-edited");
}

// The master field is checked as it is typed in: OK and Apply wait while it names no master.
TEST(ConfigureGamesDialog, TheMasterFieldTakesAHostAndPortOrForETQWAWebAddress) {
    // The table is used twice: all rows go to the parser, and the Quake 3 rows are also typed into
    // the field. An endpoint lists host, port and web address. A web address leaves the host empty
    // and the port at 0, and a missing result means that the text is refused.
    const struct {
        GameId game;
        QString text;
        std::optional<MasterEndpoint> read;
    } cases[] = {
        {GAME_QUAKE3, QStringLiteral("master.example.org:27951"),
         MasterEndpoint{"master.example.org", 27951, {}}},
        {GAME_QUAKE3, QStringLiteral(" 10.0.0.1:1 "), MasterEndpoint{"10.0.0.1", 1, {}}},
        // Without a port, the game's master port.
        {GAME_QUAKE3, QStringLiteral("master.example.org"),
         MasterEndpoint{"master.example.org", 27950, {}}},
        {GAME_DOOM3, QStringLiteral("idmaster"), MasterEndpoint{"idmaster", 27650, {}}},
        {GAME_QUAKE3, QString(), std::nullopt},
        {GAME_QUAKE3, QStringLiteral(":27950"), std::nullopt},
        {GAME_QUAKE3, QStringLiteral("master.example.org:"), std::nullopt},
        {GAME_QUAKE3, QStringLiteral("master.example.org:0"), std::nullopt},
        {GAME_QUAKE3, QStringLiteral("master.example.org:65536"), std::nullopt},
        {GAME_QUAKE3, QStringLiteral("master example.org:27950"), std::nullopt},
        {GAME_QUAKE3, QStringLiteral("999.1.1.1:27950"), std::nullopt},
        {GAME_QUAKE3, QStringLiteral("http://master.example.org/"), std::nullopt},
        {GAME_ETQW, QStringLiteral("http://list.example.org/ipgetter/"),
         MasterEndpoint{{}, 0, "http://list.example.org/ipgetter/"}},
        {GAME_ETQW, QStringLiteral("https://list.example.org:8443/"),
         MasterEndpoint{{}, 0, "https://list.example.org:8443/"}},
        {GAME_ETQW, QStringLiteral("list.example.org:80"), std::nullopt},
        {GAME_ETQW, QStringLiteral("ftp://list.example.org/"), std::nullopt},
        {GAME_ETQW, QStringLiteral("http://"), std::nullopt},
        {GAME_ETQW, QStringLiteral("http://list example.org/"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ReadMasterAddress(c.game, c.text), c.read);
    }

    Sheet sheet;
    CGameConfigPage* page = sheet.Page();
    QLineEdit* master = page->MasterField();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->text(), QStringLiteral("master.ioquake3.org:27950"));
    EXPECT_FALSE(IsEnabled(page, QStringLiteral("Default")));
    // The usual text colour is kept for comparison, since a refused text is shown in a different
    // one.
    const QColor normal = master->palette().color(QPalette::Text);
    for (const auto& c : cases) {
        // The page belongs to Quake 3 and reads its text by that game's rules, so rows for other
        // games do not apply.
        if (c.game != GAME_QUAKE3) {
            continue;
        }
        SCOPED_TRACE(c.text.toStdString());
        // The text is typed key by key because the field is checked while it changes. For the
        // empty row no key is pressed at all, and clearing alone has to disable the buttons.
        master->clear();
        QTest::keyClicks(master, c.text);
        EXPECT_EQ(sheet.Ok()->isEnabled(), c.read.has_value());
        EXPECT_EQ(sheet.Apply()->isEnabled(), c.read.has_value());
        EXPECT_EQ(master->palette().color(QPalette::Text) == normal, c.read.has_value());
        // Default is available as soon as the text differs from the built-in master, even when
        // that text is refused, so there is a way back from a mistake.
        EXPECT_TRUE(IsEnabled(page, QStringLiteral("Default")));
    }
    // A wrong text is not taken by OK either.
    sheet.Ok()->click();
    // The loop's last Quake 3 row left a web address in the field, which that game refuses. OK is
    // therefore disabled, and click() does nothing on a disabled button.
    EXPECT_TRUE(sheet.dialog->isVisible());

    // Default puts the built-in master back.
    Click(page, QStringLiteral("Default"));
    EXPECT_EQ(master->text(), QStringLiteral("master.ioquake3.org:27950"));
    EXPECT_TRUE(sheet.Ok()->isEnabled());
    EXPECT_FALSE(IsEnabled(page, QStringLiteral("Default")));
}

// A master set in the window is asked from then on and stored under the values
// "tarnwick-cli config" sets; going back to the built-in one removes them.
TEST(ConfigureGamesDialog, ASetMasterReachesTheGameAndTheSettings) {
    Sheet sheet;
    const std::string key = "Settings\\Games\\Quake 3";
    QLineEdit* master = sheet.Page()->MasterField();
    master->clear();
    QTest::keyClicks(master, QStringLiteral("127.0.0.1:27999"));
    sheet.Apply()->click();
    EXPECT_EQ(sheet.quake3.GetMasterServer()->GetEndpoint(),
              (MasterEndpoint{"127.0.0.1", 27999, {}}));
    QtSettingsStore reread(sheet.folder.filePath(QStringLiteral("Tarnwick.ini")).toStdString(),
                           nullptr);
    EXPECT_EQ(reread.GetString(key, "MasterHost"), "127.0.0.1");
    EXPECT_EQ(reread.GetInt(key, "MasterPort"), 27999);
    // Reading the endpoint through ReadMasterEndpoint checks that the two stored values combine
    // into the address that was typed.
    EXPECT_EQ(ReadMasterEndpoint(reread, GAME_QUAKE3), (MasterEndpoint{"127.0.0.1", 27999, {}}));

    // Default changes only the field. The game and the store follow when OK is pressed, which here
    // has to undo what Apply wrote before.
    Click(sheet.Page(), QStringLiteral("Default"));
    sheet.Ok()->click();
    EXPECT_EQ(sheet.quake3.GetMasterServer()->GetEndpoint(), DefaultMasterEndpoint(GAME_QUAKE3));
    QtSettingsStore again(sheet.folder.filePath(QStringLiteral("Tarnwick.ini")).toStdString(),
                          nullptr);
    // A missing result shows that the value itself is gone, not that it was stored as an empty
    // text or as 0.
    EXPECT_EQ(again.GetString(key, "MasterHost"), std::nullopt);
    EXPECT_EQ(again.GetInt(key, "MasterPort"), std::nullopt);
}

TEST(ConfigureGamesDialog, CancelChangesNoGameAndWritesNothing) {
    Sheet sheet;
    // The copy is taken before any click, so it can be compared with the game's installations
    // after Cancel.
    const Installations before = sheet.quake3.GetInstallations();
    Button(sheet.Page(), QStringLiteral("Installed"))->click();
    Button(sheet.Page(), QStringLiteral("Force no SMP"))->click();
    sheet.dialog->Tabs()->setCurrentIndex(1);
    Button(sheet.Page(1), QStringLiteral("Installed"))->click();
    // Add works on this page only because Installed was switched on just before.
    Click(sheet.Page(1), kAdd);
    Enter(sheet.Page(1)->OpenPopup(), QStringLiteral("<default>"), QStringLiteral("wsw"),
          QStringLiteral("/w/"));
    Click(sheet.dialog.get(), QStringLiteral("Cancel"));
    EXPECT_TRUE(sheet.quake3.IsInstalled());
    // Quake 3 starts with this option on, so the click above switched it off in the page alone.
    EXPECT_TRUE(sheet.quake3.IsForceNoSMP());
    EXPECT_FALSE(sheet.warsow.IsInstalled());
    EXPECT_EQ(sheet.quake3.GetInstallations(), before);
    // No key at the root means that neither game left anything in the store.
    EXPECT_TRUE(sheet.store.SubKeys("").empty());
}

TEST(ConfigureGamesDialog, OkWritesEveryOpenedPageAndUninstallingWritesOnlyTheFlag) {
    Sheet sheet;
    Button(sheet.Page(), QStringLiteral("Installed"))->click(); // Quake 3 off
    EXPECT_FALSE(IsEnabled(sheet.Page(), kAdd));
    // Showing the tab opens Warsow's page. A page that was not opened writes nothing on OK.
    sheet.dialog->Tabs()->setCurrentIndex(1);
    Button(sheet.Page(1), QStringLiteral("Installed"))->click(); // Warsow on
    Button(sheet.Page(1), QStringLiteral("Force no SMP"))->click();
    sheet.Ok()->click();
    EXPECT_EQ(sheet.dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.quake3.IsInstalled());
    EXPECT_TRUE(sheet.warsow.IsInstalled());
    EXPECT_TRUE(sheet.warsow.IsForceNoSMP());
    QtSettingsStore reread(sheet.folder.filePath(QStringLiteral("Tarnwick.ini")).toStdString(),
                           nullptr);
    // An uninstalled game stores its flag and nothing else: no executable, directory or master
    // appears beside it.
    EXPECT_EQ(reread.ValueNames("Settings\\Games\\Quake 3"),
              (std::vector<std::string>{"IsInstalled"}));
    EXPECT_EQ(reread.GetInt("Settings\\Games\\Quake 3", "IsInstalled"), 0);
    EXPECT_EQ(reread.GetInt("Settings\\Games\\Warsow", "IsInstalled"), 1);
    EXPECT_EQ(reread.GetInt("Settings\\Games\\Warsow", "ForceNoSMP"), 1);
    // The default executable is written for an installed game even though no installation was
    // edited.
    EXPECT_EQ(reread.GetString("Settings\\Games\\Warsow", "ExeName"),
              sheet.warsow.GetInstallations().For("").executable);
}

TEST(ConfigureGamesDialog, BrowseTakesTheProgramAndItsFolderWithATrailingSeparator) {
    Sheet sheet;
    QTemporaryDir games;
    const QString program = games.filePath(QStringLiteral("quake3.x86_64"));
    QFile file(program);
    // An empty file is enough, since the browser only needs something existing to select.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    Click(sheet.Page(), kAdd);
    CGameConfigPopup* popup = sheet.Page()->OpenPopup();
    popup->findChildren<QLineEdit*>()[0]->setText(games.path());
    Click(popup, QStringLiteral("Browse..."));
    QFileDialog* browser = popup->OpenBrowser();
    ASSERT_NE(browser, nullptr);
    // The filter carries the game's name, and its pattern "*" accepts any file name, with or
    // without an extension.
    EXPECT_EQ(browser->nameFilters(), QStringList{QStringLiteral("Quake 3 Installation (*)")});
    EXPECT_EQ(browser->directory().absolutePath(), games.path());
    browser->selectFile(program);
    // The call goes through the base class, where accept is public. It is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(browser)->accept(); // QFileDialog hides its accept
    test::DeleteClosed();
    const QList<QLineEdit*> fields = popup->findChildren<QLineEdit*>();
    // The chosen path is split at its last separator: the folder, with the separator kept, goes to
    // the directory field and "quake3.x86_64" to the executable.
    EXPECT_EQ(fields[0]->text(), games.path() + QLatin1Char('/'));
    EXPECT_EQ(fields[0]->cursorPosition(), fields[0]->text().size());
    EXPECT_EQ(fields[1]->text(), QStringLiteral("quake3.x86_64"));

    // Cancelled: nothing changes.
    Click(popup, QStringLiteral("Browse..."));
    popup->OpenBrowser()->reject();
    test::DeleteClosed();
    // The popup is still the same one, so the list of fields taken earlier remains valid.
    EXPECT_EQ(fields[1]->text(), QStringLiteral("quake3.x86_64"));
}

TEST(ConfigureGamesDialog, AnyTextInTheFields) {
    Sheet sheet;
    const QString huge(10000, QLatin1Char('x'));
    // This mixes markup, quotes, a shell command, a letter outside ASCII and "%1", which
    // QString::arg would replace if the text were used as a pattern.
    const QString hostile = QStringLiteral("<b>%1</b> \"quoted\" ; rm -rf / \u00E9");
    Click(sheet.Page(), kAdd);
    EXPECT_EQ(Enter(sheet.Page()->OpenPopup(), QStringLiteral("<default>"), hostile, huge, huge),
              QString());
    const Installation stored = sheet.Page()->EditedInstallations().For("");
    // The field holds display text while the installation holds a std::string, so the expected
    // value passes through FromDisplayText.
    EXPECT_EQ(stored.executable, FromDisplayText(hostile));
    // The full length shows that a long directory is not cut off.
    EXPECT_EQ(stored.directory.size(), 10000u);
    sheet.Ok()->click();
    EXPECT_EQ(sheet.quake3.GetInstallations().For("").executable, FromDisplayText(hostile));
}

} // namespace
} // namespace tarnwick::ui
