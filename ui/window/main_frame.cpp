/*
 * Builds the main window over the document and turns what the person does in it into document
 * calls, until the window has saved its state and closed. The constructor makes the actions first,
 * because the menus and the toolbar look them up by command id, and Start() then shows the window
 * and loads the document. Commands passed to Run are dropped while the document is busy or a close
 * is pending, and commandDepth_ counts those still on the stack. A close waits for that count to
 * reach zero: TryClose, closeEvent and SaveOnClose hand it on through closeRequested_, closing_
 * and closed_. Going to the tray and back follows inTray_, which keeps the window from being
 * hidden twice.
 */
#include "ui/window/main_frame.h"

#include "core/document/progress_job.h"
#include "core/document/server_browser_doc.h"
#include "core/players/buddy_list.h"
#include "core/settings/settings_layout.h"
#include "core/settings/settings_store.h"
#include "ui/host/progress_dialog.h"
#include "ui/host/qt_ui_host.h"
#include "ui/icons/app_icon.h"
#include "ui/icons/toolbar_icons.h"
#include "ui/notify/desktop_notifier.h"
#include "ui/rcon/rcon_consoles.h"
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"
#include "ui/views/filter_view.h"
#include "ui/views/player_info_view.h"
#include "ui/views/server_info_view.h"
#include "ui/views/server_list_view.h"
#include "ui/widgets/colour_value.h"
#include "ui/window/pane_layout.h"
#include "ui/window/server_watcher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>

namespace tarnwick::ui {

namespace {

// How often a close that waits for the window to be free looks again.
constexpr int kCloseRetryMilliseconds = 50;
// The selectors' size on the toolbar and the height of their open lists.
constexpr int kSelectorWidth = 120;
constexpr int kSelectorListHeight = 250;
// The status bar's count panes, in average character widths.
constexpr int kServerPaneCharacters = 13;
constexpr int kPlayerPaneCharacters = 17;

// The stored rectangle, unless no screen shows any of it (a monitor unplugged since), when the
// window starts where a first start puts it.
QRect OnAScreen(const QRect& stored) {
    // Any overlap is enough to keep the rectangle. On a single screen 1920 pixels wide starting at
    // 0, a window stored at left 1900 stays there, while one stored at left 2000 is given up. The
    // available geometry leaves out taskbars and docks, so a window lying wholly beneath one
    // counts as unseen.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(stored)) {
            return stored;
        }
    }
    // Size and position fall back together; nothing of the stored rectangle is kept.
    return {kWindowLeft.fallback, kWindowTop.fallback, kWindowWidth.fallback,
            kWindowHeight.fallback};
}

// MakeActions sets an icon only where this gives a picture. A command put on the toolbar without a
// case here shows its text instead, as Qt does for actions that have no icon.
std::optional<ToolbarPicture> PictureOf(CommandId id) {
    switch (id) {
    case CommandId::Connect:
        return ToolbarPicture::Connect;
    case CommandId::QuickJoin:
        return ToolbarPicture::QuickJoin;
    case CommandId::ViewDetails:
        return ToolbarPicture::ViewDetails;
    case CommandId::RefreshSelected:
        return ToolbarPicture::RefreshSelected;
    case CommandId::CopyIP:
        return ToolbarPicture::CopyIP;
    case CommandId::ToolShowPassworded:
        return ToolbarPicture::ShowPassworded;
    case CommandId::ToolShowEmpty:
        return ToolbarPicture::ShowEmpty;
    case CommandId::ToolShowBotsOnly:
        return ToolbarPicture::ShowBotsOnly;
    case CommandId::ToolShowFull:
        return ToolbarPicture::ShowFull;
    case CommandId::ToolShowWithoutPB:
        return ToolbarPicture::ShowWithoutPB;
    case CommandId::ToolShowWithPB:
        return ToolbarPicture::ShowWithPB;
    case CommandId::ToolShowTV:
        return ToolbarPicture::ShowTV;
    default:
        return std::nullopt;
    }
}

} // namespace

// Members are initialised in the order the class declares them, so settings_ must stay declared
// after store_ and before shading_, which takes its starting state from it. An empty trayAvailable
// is replaced by the platform's own check.
CMainFrame::CMainFrame(CServerBrowserDoc& document, SettingsStore& settings, QtUiHost& host,
                       std::function<bool()> trayAvailable, QWidget* parent)
    : QMainWindow(parent), document_(document), store_(settings), host_(host),
      settings_(ReadWindowSettings(settings)), shading_(settings_.shadeAlternateRows, this),
      rconConsoles_(std::make_unique<RconConsoles>(this)),
      trayAvailable_(trayAvailable
                         ? std::move(trayAvailable)
                         : std::function<bool()>(&QSystemTrayIcon::isSystemTrayAvailable)) {
    shading_.setObjectName(QString::fromLatin1(kRowShadingName));
    setWindowIcon(ApplicationIcon());
    // The order of these calls matters: MakeMenus and MakeToolBar fetch their entries with
    // Action(), which is null until MakeActions has run, and MakePanes connects the filter tree to
    // the selectors that MakeToolBar creates.
    MakeActions();
    MakeMenus();
    MakeToolBar();
    MakeStatusBar();
    MakePanes();
    MakeLiveRefresh();
    // Set even when the window is going to start maximised, so that leaving that state has a
    // rectangle to return to.
    setGeometry(OnAScreen(settings_.restored));

    // The icon is created hidden, and MinimiseToTray shows it. It has to exist before the
    // notifier, which is given it.
    tray_ = new QSystemTrayIcon(ApplicationIcon(), this);
    tray_->setObjectName(QString::fromLatin1(kTrayIconName));
    tray_->setToolTip(QStringLiteral("Tarnwick"));
    MakeTrayMenu();
    notifier_ = new DesktopNotifier(tray_, this);
    MakeWatcher();
    connect(notifier_, &DesktopNotifier::JoinRequested, this,
            &CMainFrame::JoinFromBuddyNotification);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a plain click restores the window; the context menu is opened by Qt itself,
                // through setContextMenu.
                if (reason == QSystemTrayIcon::Trigger) {
                    RestoreFromTray();
                }
            });

    host_.SetMainWindow(this);
    // While work runs, the status bar says what runs.
    // A message shown before the work (the master's empty list) comes back after it.
    connect(&host_, &QtUiHost::ProgressShown, this, [this](CProgressDlg* dialog) {
        // A temporary status message covers the widgets added with addWidget, prompt_ among them,
        // so it must be cleared for the progress text to be seen. The copy is kept by the lambda
        // below until the dialog finishes, and is put back only if the work has left no message of
        // its own.
        const QString held = statusBar()->currentMessage();
        statusBar()->clearMessage();
        prompt_->setText(dialog->StatusLine()->text());
        connect(dialog, &CProgressDlg::StatusChanged, prompt_, &QLabel::setText);
        connect(dialog, &QDialog::finished, prompt_, [this, held] {
            prompt_->setText(QStringLiteral("Ready"));
            if (!held.isEmpty() && statusBar()->currentMessage().isEmpty()) {
                statusBar()->showMessage(held);
            }
        });
    });
    // Wrapped in Run like other commands, so that it is dropped while the document is busy and a
    // close waits for it to end.
    host_.SetConfigureGamesCommand([this] { Run([this] { ConfigureGames(); }); });
    // Registered only after the widgets exist, because from here on the document may call
    // OnUpdate, which relies on them.
    document_.AddView(this);
    UpdateCaption();
    UpdateCommands();
}

// The document and the host belong to someone else, and the registered view and the command both
// refer to this window, so both are withdrawn before it goes.
CMainFrame::~CMainFrame() {
    document_.RemoveView(this);
    host_.SetConfigureGamesCommand({});
}

void CMainFrame::Start() {
    UpdateCaption();
    UpdateCommands();
    // The window is up before the document loads, so that a refresh at start shows its
    // progress over the window rather than over an empty desktop.
    ShowAtStart();
    // Loading counts as a command: a close asked for meanwhile is held back until the load has
    // returned, and Run then schedules it.
    Run([this] { document_.OnNewDocument(); });
    UpdateCaption();
    UpdateCommands();
    // The watcher starts after the load has returned.
    watcher_->Start();
}

void CMainFrame::ShowAtStart() {
    if (settings_.minimiseOnStartup) {
        // Shown minimised, or only in the tray when minimising goes there.
        setWindowState(settings_.maximised ? Qt::WindowMaximized | Qt::WindowMinimized
                                           : Qt::WindowMinimized);
        if (settings_.minimiseToSysTray && TrayAvailable()) {
            MinimiseToTray();
            return;
        }
        show();
        return;
    }
    if (settings_.maximised) {
        showMaximized();
    } else {
        show();
    }
}

// ---- The bars and panes ---------------------------------------------------------------------

void CMainFrame::MakeTrayMenu() {
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("&Restore"), this, &CMainFrame::RestoreFromTray);
    // The window comes back first, so that the refresh shows its progress over it.
    QAction* refresh = menu->addAction(QStringLiteral("Refresh &all servers"), this, [this] {
        RestoreFromTray();
        Trigger(CommandId::RefreshAllServers);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("E&xit"), this, [this] { Trigger(CommandId::Exit); });
    // The tray's refresh entry is an action of its own, since it must restore the window first.
    // Its enabled state therefore has to be copied from the real command each time the menu opens,
    // after UpdateCommands has brought that one up to date.
    connect(menu, &QMenu::aboutToShow, this, [this, refresh] {
        UpdateCommands();
        refresh->setEnabled(Action(CommandId::RefreshAllServers)->isEnabled());
    });
    tray_->setContextMenu(menu);
}

void CMainFrame::MakeActions() {
    for (const CommandInfo& info : AllCommands()) {
        auto* action = new QAction(QString::fromUtf8(info.label), this);
        if (info.prompt != nullptr) {
            action->setStatusTip(QString::fromUtf8(info.prompt));
        }
        if (info.toolTip != nullptr) {
            action->setToolTip(QString::fromUtf8(info.toolTip));
        }
        QList<QKeySequence> shortcuts;
        for (const QKeyCombination key : info.shortcuts) {
            // Qt::Key_unknown marks an unused place in the command's shortcut table.
            if (key.key() != Qt::Key_unknown) {
                shortcuts.append(QKeySequence(key));
            }
        }
        action->setShortcuts(shortcuts);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setCheckable(info.checkable);
        if (const std::optional<ToolbarPicture> picture = PictureOf(info.id)) {
            action->setIcon(ToolbarIcon(*picture));
        }
        // Added to the window too, so that the shortcuts work while the bars are hidden.
        addAction(action);
        // Copied by value into the lambda, which runs long after this loop.
        const CommandId id = info.id;
        connect(action, &QAction::triggered, this, [this, id] { Trigger(id); });
        // The enumerator's value is the array index, as in Action(), so the values must stay below
        // kCommandCount.
        actions_[static_cast<std::size_t>(id)] = action;
    }
}

void CMainFrame::MakeMenus() {
    for (const MenuInfo& info : MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(info.title));
        for (const std::optional<CommandId>& item : info.items) {
            // An empty entry stands for a separator, here and in the toolbar's list.
            if (item) {
                menu->addAction(Action(*item));
            } else {
                menu->addSeparator();
            }
        }
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
        menus_.push_back(menu);
        // The server menu is recognised by its first entry, and the list's context menu opens the
        // same QMenu. Connect must therefore stay first in that menu, or serverMenu_ is never set.
        // The front() call also requires each menu to have at least one entry.
        if (info.items.front() == CommandId::Connect) {
            serverMenu_ = menu;
            serverMenu_->setObjectName(QString::fromLatin1(kServerMenuName));
        }
    }
}

void CMainFrame::MakeToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Toolbar"));
    toolBar_->setObjectName(QString::fromLatin1(kToolBarName));
    for (const std::optional<CommandId>& item : ToolbarButtons()) {
        if (item) {
            toolBar_->addAction(Action(*item));
        } else {
            toolBar_->addSeparator();
        }
    }
    const auto makeSelector = [this](Selector selector, std::string_view firstEntry,
                                     const char* name) {
        auto* combo = new QComboBox(toolBar_);
        combo->setObjectName(QString::fromLatin1(name));
        // 120 pixels, or wider where the desktop's font needs more to show the first entry.
        combo->addItem(ToDisplayText(firstEntry));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The first entry was added only to measure it: a size hint of 134 gives a width of 134, a
        // hint of 90 gives 120. The combo is then emptied, as FillSelector supplies the real
        // entries.
        combo->setFixedWidth(std::max(kSelectorWidth, combo->sizeHint().width()));
        combo->clear();
        combo->setMaxVisibleItems(
            std::max(1, kSelectorListHeight / std::max(1, combo->fontMetrics().height() + 4)));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // QComboBox emits activated only for a choice made by the person, so setting the index
        // from code does not come back to the document. The index is passed on as it is, so the
        // entries must keep the order in which the filter tree lists them.
        connect(combo, &QComboBox::activated, this, [this, selector](int index) {
            Run([this, selector, index] {
                if (selector == Selector::Version) {
                    document_.ChooseVersion(index);
                } else {
                    document_.ChooseFavouriteGroup(index);
                }
            });
        });
        toolBar_->addWidget(combo);
        return combo;
    };
    versionSelector_ =
        makeSelector(Selector::Version, FilterTree::kAllVersions, kVersionSelectorName);
    versionSelector_->setToolTip(QStringLiteral("Version"));
    groupSelector_ =
        makeSelector(Selector::FavouriteGroup, FilterTree::kAllGroups, kGroupSelectorName);
    groupSelector_->setToolTip(QStringLiteral("Favourite group"));
    // Qt's own toolbar menu can hide the bar without a command running, so the command states are
    // refreshed from here as well.
    connect(toolBar_, &QToolBar::visibilityChanged, this, &CMainFrame::UpdateCommands);
}

void CMainFrame::MakeStatusBar() {
    prompt_ = new QLabel(QStringLiteral("Ready"), this);
    serverCount_ = new QLabel(QStringLiteral("Servers: 0"), this);
    playerCount_ = new QLabel(QStringLiteral("Players: 0"), this);
    prompt_->setObjectName(QString::fromLatin1(kStatusPromptName));
    serverCount_->setObjectName(QString::fromLatin1(kStatusServersName));
    playerCount_->setObjectName(QString::fromLatin1(kStatusPlayersName));
    const int average = fontMetrics().averageCharWidth();
    // With an average character 7 pixels wide, this pane is at least 13 * 7 = 91 pixels wide,
    // which keeps the bar from shifting as short counts change.
    serverCount_->setMinimumWidth(kServerPaneCharacters * average);
    playerCount_->setMinimumWidth(kPlayerPaneCharacters * average);
    statusBar()->addWidget(prompt_, 1);
    // A wait for a free slot shows here, with its Cancel.
    waitStatus_ = MakePlainLabel(QString(), this);
    waitStatus_->setObjectName(QString::fromLatin1(kSlotWaitStatusName));
    waitCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    waitCancel_->setObjectName(QString::fromLatin1(kSlotWaitCancelName));
    waitCancel_->setToolTip(QStringLiteral("Stop waiting for a free slot"));
    // Connected directly and not through Run, so the busy check there does not swallow the click.
    connect(waitCancel_, &QPushButton::clicked, this, &CMainFrame::EndSlotWait);
    statusBar()->addWidget(waitStatus_);
    statusBar()->addWidget(waitCancel_);
    waitStatus_->hide();
    waitCancel_->hide();
    // Permanent widgets stay visible beside a temporary message, whereas the prompt and the slot
    // wait are covered by it.
    statusBar()->addPermanentWidget(serverCount_);
    statusBar()->addPermanentWidget(playerCount_);
}

void CMainFrame::MakePanes() {
    outer_ = new QSplitter(Qt::Horizontal, this);
    inner_ = new QSplitter(Qt::Vertical);
    inner_->setFrameShape(QFrame::StyledPanel);
    listView_ = new CServerBrowserView(document_, &flags_);
    filterView_ = new CFilterView(document_);
    infoView_ = new CServerInfoView(document_, settings_.filterTreeWidth);
    playerView_ = new CPlayerInfoView(document_, settings_.filterTreeWidth);
    connect(playerView_, &CPlayerInfoView::AddBuddyRequested, this, &CMainFrame::AddBuddy);
    const std::vector<Buddy> buddies = ReadBuddies(store_);
    playerView_->SetBuddies(buddies);
    listView_->SetBuddies(buddies);
    outer_->setObjectName(QString::fromLatin1(kOuterSplitterName));
    inner_->setObjectName(QString::fromLatin1(kInnerSplitterName));
    listView_->setObjectName(QString::fromLatin1(kServerListName));
    filterView_->setObjectName(QString::fromLatin1(kFilterTreeName));
    infoView_->setObjectName(QString::fromLatin1(kServerInfoName));
    playerView_->setObjectName(QString::fromLatin1(kPlayersName));
    // The order of these addWidget calls fixes the indices that the stretch factors below use: 0
    // filter tree, 1 server information, 2 players; in the outer splitter 0 is the left column and
    // 1 the list. Adding a widget also makes the splitter its parent, and so its owner.
    inner_->addWidget(filterView_);
    inner_->addWidget(infoView_);
    inner_->addWidget(playerView_);
    outer_->addWidget(inner_);
    outer_->addWidget(listView_);
    // Once the person has dragged a divider, the left column and the filter tree keep their size
    // as the window grows; the list and the server information take the rest, and the players
    // keep theirs.
    outer_->setStretchFactor(0, 0);
    outer_->setStretchFactor(1, 1);
    inner_->setStretchFactor(0, 0);
    inner_->setStretchFactor(1, 1);
    inner_->setStretchFactor(2, 0);
    setCentralWidget(outer_);
    paneLayout_ = new PaneLayout(*this, *outer_, *inner_, settings_);

    for (SortedTableView* view :
         {static_cast<SortedTableView*>(listView_), static_cast<SortedTableView*>(infoView_),
          static_cast<SortedTableView*>(playerView_)}) {
        view->SetRowShading(&shading_);
    }
    listView_->Model()->SetColours(ColourFromValue(settings_.fullColour),
                                   ColourFromValue(settings_.favouritesColour));

    connect(listView_, &CServerBrowserView::StatusCounts, this, &CMainFrame::SetStatusCounts);
    connect(listView_, &CServerBrowserView::RowSelectionChanged, this, &CMainFrame::UpdateCommands);
    connect(listView_, &CServerBrowserView::ConnectRequested, this,
            [this] { Run([this] { Connect(); }); });
    connect(listView_, &CServerBrowserView::ContextMenuRequested, this,
            [this](const QPoint& position) {
                Run([this, position] {
                    UpdateCommands();
                    // exec returns only when the menu closes, so commandDepth_ stays above zero
                    // while it is open. A close asked for meanwhile waits, and TryClose closes the
                    // menu as a popup.
                    serverMenu_->exec(position);
                });
            });
    connect(filterView_->Model(), &FilterTreeModel::SelectorChanged, this,
            [this](Selector selector) {
                FillSelector(selector);
                UpdateCommands();
            });
}

void CMainFrame::FillSelector(Selector selector) {
    QComboBox* combo = selector == Selector::Version ? versionSelector_ : groupSelector_;
    const FilterTree& tree = document_.GetFilterTree();
    // Clearing and refilling changes the current index several times, and none of those steps
    // should be signalled as a change.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const std::string& entry : tree.Entries(selector)) {
        combo->addItem(ToDisplayText(entry));
    }
    combo->setCurrentIndex(tree.Choice(selector));
}

void CMainFrame::SetStatusCounts(int servers, int players, int bots) {
    serverCount_->setText(QStringLiteral("Servers: ") + QString::number(servers));
    QString text = QStringLiteral("Players: ") + QString::number(players);
    if (bots > 0) {
        text += QLatin1Char('+') + QString::number(bots);
    }
    playerCount_->setText(text);
}

void CMainFrame::UpdateCaption() {
    const std::string title = document_.GetTitle();
    SetPlainWindowTitle(this, title.empty() ? QStringLiteral("Tarnwick")
                                            : ToDisplayText(title) + QStringLiteral(" - Tarnwick"));
}

// The wait's game is compared by address, so a wait ends as soon as a different game object, or
// none, is current. The command states are refreshed after every hint, whatever it was.
void CMainFrame::OnUpdate(DocumentView* /*sender*/, ViewHint hint) {
    if (hint == HINT_GAME_CHANGED) {
        UpdateCaption();
        // A wait belongs to its game.
        if (slotWaiter_ != nullptr && &slotWaiter_->Game() != document_.GetCurrentGame()) {
            EndSlotWait();
        }
    }
    if (hint == HINT_SERVERS_REFRESHED) {
        TellBuddyArrivals(); // rows refreshed in the list
    }
    UpdateCommands();
}

// ---- Closing --------------------------------------------------------------------------------

void CMainFrame::Run(const std::function<void()>& command) {
    // Once a close is asked for, the close drives what happens next.
    if (closed_ || closeRequested_ || document_.IsBusy()) {
        // The command is dropped, not queued: nothing runs it later. A nested command is still
        // accepted while the document is not busy, for example one started from the context menu.
        return;
    }
    ++commandDepth_;
    try {
        command();
    } catch (...) {
        // Undone by hand on the way out, because a count left above zero would make every later
        // close wait for ever.
        --commandDepth_;
        throw;
    }
    --commandDepth_;
    UpdateCommands();
    // Only the outermost command starts the close. If a command at depth 2 ends while the menu
    // that started it is still at depth 1, nothing happens until that one ends too. The zero timer
    // lets the call stack unwind to the event loop before the window closes.
    if (closeRequested_ && commandDepth_ == 0) {
        QTimer::singleShot(0, this, &CMainFrame::TryClose);
    }
}

void CMainFrame::OnTerminationSignal() {
    // The first signal waits for running work to end; a second stops it first.
    if (closeRequested_) {
        // closeRequested_ is also set when the person closes the window during work, so a first
        // signal after that already cancels the job.
        if (ProgressJob* job = host_.RunningJob()) {
            job->Cancel();
        }
    }
    closeRequested_ = true;
    // Must come before TryClose, which can lead straight into saving and to whatever questions a
    // failed save raises.
    host_.SetUnattended();
    TryClose();
}

void CMainFrame::TryClose() {
    // Several retry timers may be pending at once. Those that fire after the close has finished or
    // been called off end here.
    if (!closeRequested_ || closed_) {
        return;
    }
    if (closing_) {
        // The close is under way and a box of it is open: it gives way, and the close goes on
        // without waiting for anyone.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
        return;
    }
    if (commandDepth_ > 0 || document_.IsBusy()) {
        // Dialogs and menus close, so that the commands behind them end; the work in the
        // progress window is left to finish.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        QWidget* modal = QApplication::activeModalWidget();
        // The progress window is modal too, so it is singled out; otherwise each retry would
        // dismiss it and disturb the work it shows.
        if (modal != nullptr && modal != static_cast<QWidget*>(host_.RunningProgress())) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        }
        // Each pass closes at most one popup and one modal window, so stacked dialogs take several
        // passes. The retries go on until no command is on the stack and the document is free.
        QTimer::singleShot(kCloseRetryMilliseconds, this, &CMainFrame::TryClose);
        return;
    }
    close();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    if (closing_) {
        // Asked again while a box of this close is open.
        event->ignore();
        return;
    }
    if (commandDepth_ > 0 || document_.IsBusy()) {
        event->ignore();
        // The refused close is remembered: Run takes no new commands from here on, and TryClose
        // repeats the attempt until it gets through.
        closeRequested_ = true;
        QTimer::singleShot(kCloseRetryMilliseconds, this, &CMainFrame::TryClose);
        return;
    }
    // Saving may open a box with its own event loop, through which another close or a TryClose can
    // arrive. The flag keeps that from starting a second save inside the first.
    closing_ = true;
    const bool saved = SaveOnClose();
    closing_ = false;
    if (!saved) {
        event->ignore();
        // Without this reset the window would stay open but Run would ignore each command given to
        // it.
        closeRequested_ = false;
        return;
    }
    closed_ = true;
    watcher_->Stop();
    tray_->hide();
    event->accept();
    // Emitted last, when the settings are written and the watcher has stopped, as a listener may
    // end the program on it.
    emit Closed();
}

bool CMainFrame::SaveOnClose() {
    // The document goes first because it alone can call the close off; on Cancelled nothing of the
    // window's layout or settings has been written yet. Lost lists do not stop the close but show
    // in the exit status.
    const CloseOutcome outcome = document_.OnCloseFrame();
    if (outcome == CloseOutcome::Cancelled) {
        return false;
    }
    if (outcome == CloseOutcome::ListsLost) {
        exitStatus_ = 1;
    }
    listView_->StoreLayout();
    // Starts from the values read at startup, so that fields not updated below are written back
    // unchanged.
    WindowSettings saved = settings_;
    // The rectangle outside the maximised state, so that the next start does not take the full
    // screen for the normal size. Where Qt has none to give, the current geometry is used.
    const QRect normal = normalGeometry();
    saved.restored = normal.isValid() ? normal : geometry();
    // Tested as a single bit, because a window that is minimised or in the tray can still carry
    // the maximised flag.
    saved.maximised = (windowState() & Qt::WindowMaximized) != 0;
    paneLayout_->Store(saved);
    saved.fullColour = ValueFromColour(listView_->Model()->FullColour());
    saved.favouritesColour = ValueFromColour(listView_->Model()->FavouritesColour());
    saved.shadeAlternateRows = shading_.IsEnabled();
    WriteWindowSettings(store_, saved);
    // A failed write changes the exit status only; the window closes all the same.
    if (!store_.Sync()) {
        exitStatus_ = 1;
    }
    return true;
}

// ---- The tray -------------------------------------------------------------------------------

bool CMainFrame::TrayAvailable() const {
    // Asked anew on each call, since a desktop's tray can appear or vanish while the program runs.
    // Calling an empty std::function would throw, hence the first test.
    return trayAvailable_ && trayAvailable_();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        settings_.minimiseToSysTray && TrayAvailable() && !inTray_ && !closed_) {
        // Hidden once the minimise has been handled.
        QTimer::singleShot(0, this, [this] {
            // Checked again because the state may have changed before the timer fires. At a
            // minimised start, for example, setWindowState arrives here first and ShowAtStart then
            // calls MinimiseToTray itself.
            if ((windowState() & Qt::WindowMinimized) && !inTray_) {
                MinimiseToTray();
            }
        });
    }
}

void CMainFrame::MinimiseToTray() {
    if (!TrayAvailable()) {
        // With no tray there would be no icon to bring a hidden window back, so it is minimised in
        // the ordinary way.
        showMinimized();
        return;
    }
    if (inTray_) {
        return;
    }
    // Set before the window state changes, because setWindowState leads to changeEvent, which
    // would otherwise schedule a second trip to the tray.
    inTray_ = true;
    tray_->show();
    if (!(windowState() & Qt::WindowMinimized)) {
        setWindowState(windowState() | Qt::WindowMinimized);
    }
    hide();
}

void CMainFrame::RestoreFromTray() {
    if (!inTray_) {
        return;
    }
    inTray_ = false;
    tray_->hide();
    // Clears only the minimised bit: Maximized | Minimized becomes Maximized | Active, so a
    // maximised window returns maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    // Showing a window need not put it in front of others, so it is raised and given the focus as
    // well.
    raise();
    activateWindow();
}

} // namespace tarnwick::ui
