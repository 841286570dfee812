/*
 * Runs one server's remote console, from looking up its address to showing replies. The
 * constructor fetches a stored password and starts the look-up on another thread; OnResolved then
 * opens the session and watches its socket. SendCommand hands a command to the session, OnReadable
 * collects what arrives, and OnDeadline asks for the finished reply, which ShowReply prints. The
 * reply also decides about the password: one typed in the field waits in trying_ and moves to
 * password_ and the store when the server answers with output. UpdateControls derives the buttons
 * and password widgets from this state, so it follows each change to it.
 */
#include "ui/rcon/rcon_console.h"

#include "core/secrets/rcon_password_store.h"
#include "ui/dialogs/host_lookup.h"
#include "ui/rcon/rcon_output.h"
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"
#include "ui/widgets/dialog_units.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace tarnwick::ui {

namespace {

using Clock = RconSession::Clock;

// Rounds up, so that a timer does not fire just before its moment: 1.2 ms becomes 2. A moment
// already past gives 0, and a far one is cut to a minute. Firing early does no harm, since
// OnDeadline and UpdateControls check the clock or the session again and start another wait.
int MillisecondsUntil(Clock::time_point when) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
    return static_cast<int>(std::clamp<long long>(wait.count(), 0, 60'000));
}

QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

CRconConsole::CRconConsole(RconServer server, RconPasswordStore& passwords, QWidget* parent,
                           const RconSession::Timing& timing)
    : QWidget(parent, Qt::Window), server_(std::move(server)), passwords_(passwords),
      timing_(timing), output_(new RconOutput(this)), passwordField_(new QLineEdit(this)),
      passwordNote_(MakePlainLabel(QString(), this)),
      passwordKept_(MakePlainLabel(QString(), this)),
      changePassword_(new QPushButton(QStringLiteral("Change pass&word"), this)),
      command_(new QLineEdit(this)), send_(new QPushButton(QStringLiteral("&Send"), this)),
      status_(MakePlainLabel(QString(), this)), deadline_(new QTimer(this)),
      spacing_(new QTimer(this)) {
    // Closing the window deletes it, so it has to be created with new, and no pointer to it may be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    const QString address = ToDisplayText(server_.AddressKey());
    const QString name = ToDisplayText(server_.name);
    SetPlainWindowTitle(this,
                        QStringLiteral("Remote console - ") + (name.isEmpty() ? address : name));

    output_->setObjectName(QStringLiteral("output"));
    passwordField_->setObjectName(QStringLiteral("password"));
    passwordNote_->setObjectName(QStringLiteral("passwordNote"));
    passwordKept_->setObjectName(QStringLiteral("passwordKept"));
    changePassword_->setObjectName(QStringLiteral("changePassword"));
    command_->setObjectName(QStringLiteral("command"));
    send_->setObjectName(QStringLiteral("send"));
    status_->setObjectName(QStringLiteral("status"));
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordNote_->setWordWrap(true);
    status_->setWordWrap(true);
    // The line edit gets its key presses itself, so Up and Down have to be caught by a filter.
    command_->installEventFilter(this);

    QLabel* serverLabel =
        MakePlainLabel(Text(GameInfoOf(server_.game).displayName) + QStringLiteral(" server ") +
                           (name.isEmpty() ? QString() : name + QStringLiteral(" at ")) + address,
                       this);
    serverLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    serverLabel->setWordWrap(true);
    auto* passwordLabel = new QLabel(QStringLiteral("Rcon &password:"), this);
    passwordLabel->setBuddy(passwordField_);
    auto* commandLabel = new QLabel(QStringLiteral("&Command:"), this);
    commandLabel->setBuddy(command_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* grid = new QGridLayout;
    grid->addWidget(passwordLabel, 0, 0);
    // One of the two shows: the field while a password is asked for, else where it is kept.
    grid->addWidget(passwordField_, 0, 1);
    grid->addWidget(passwordKept_, 0, 1);
    grid->addWidget(changePassword_, 0, 2);
    grid->addWidget(passwordNote_, 1, 1, 1, 2);
    grid->addWidget(commandLabel, 2, 0);
    grid->addWidget(command_, 2, 1);
    grid->addWidget(send_, 2, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serverLabel);
    layout->addWidget(output_, 1);
    layout->addLayout(grid);
    layout->addWidget(status_);
    layout->addWidget(buttons);

    deadline_->setSingleShot(true);
    // A coarse timer may be off by some percent, which would hold back a reply or wake OnDeadline
    // too soon.
    deadline_->setTimerType(Qt::PreciseTimer);
    spacing_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &CRconConsole::OnDeadline);
    connect(spacing_, &QTimer::timeout, this, &CRconConsole::UpdateControls);
    connect(send_, &QPushButton::clicked, this, &CRconConsole::SendCommand);
    connect(command_, &QLineEdit::returnPressed, this, &CRconConsole::SendCommand);
    // Enter in the password field sends when a command is already typed, else moves on to the
    // command line.
    connect(passwordField_, &QLineEdit::returnPressed, this, [this] {
        command_->text().trimmed().isEmpty() ? command_->setFocus() : SendCommand();
    });
    connect(changePassword_, &QPushButton::clicked, this, [this] {
        AskPassword();
        SetStatus(QStringLiteral("Enter the new rcon password; it is kept once the server "
                                 "takes it."));
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    // Connected before setFuture below, so that a look-up that ends at once is not missed.
    connect(&lookup_, &QFutureWatcher<RconTarget>::finished, this, &CRconConsole::OnResolved);

    password_ = passwords_.Find(server_.game, server_.AddressKey());
    // A first answer from whether a keyring runs; KeepPassword replaces it with what really
    // happened.
    keptInKeyring_ = passwords_.IsAvailable();
    passwordNote_->setText(
        keptInKeyring_ ? QStringLiteral("Asked once: it is kept in your keyring when the server "
                                        "takes it.")
                       : QStringLiteral("No password keyring (Secret Service) runs: the rcon "
                                        "password is kept only until Tarnwick closes."));

    // Without a family no look-up starts, so OnResolved never runs and session_ stays null, which
    // makes SendCommand return at once.
    if (!RconFamilyOf(server_.game)) {
        SetStatus(QStringLiteral("This game's servers have no remote console."));
    } else {
        SetStatus(QStringLiteral("Looking up ") + ToDisplayText(server_.host) +
                  QStringLiteral("..."));
        // Host and port are captured by copy: the look-up runs on another thread and may outlast
        // this window.
        lookup_.setFuture(RunDetached<RconTarget>(
            [host = server_.host, port = server_.port] { return ResolveRconTarget(host, port); }));
    }
    UpdateControls();
    (password_ ? static_cast<QWidget*>(command_) : passwordField_)->setFocus();
    ResizeToDialogUnits(this, 420, 260);
}

// A look-up still running finishes on its own thread; its answer is dropped.
CRconConsole::~CRconConsole() = default;

// Creates the session just when the host gave one usable address. On the early returns no socket
// notifier exists and Send stays disabled.
void CRconConsole::OnResolved() {
    const RconTarget target = lookup_.result();
    const QString host = ToDisplayText(server_.host);
    if (target.problem == RconTarget::Problem::Unresolved) {
        SetStatus(QStringLiteral("Cannot resolve ") + host + QStringLiteral(": nothing is sent."));
        return;
    }
    if (target.problem == RconTarget::Problem::Ambiguous) {
        SetStatus(host + QStringLiteral(" names several addresses: nothing is sent, since the "
                                        "password would go to a guess."));
        return;
    }
    // The family is known to exist here, since the constructor starts the look-up only for games
    // that have one.
    session_ = std::make_unique<RconSession>(*RconFamilyOf(server_.game), target.address, timing_);
    if (!session_->IsOpen()) {
        SetStatus(QStringLiteral("Cannot open a UDP socket: nothing is sent."));
        return;
    }
    notifier_ = new QSocketNotifier(session_->Fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CRconConsole::OnReadable);
    SetStatus(QStringLiteral("Commands go to ") + Text(target.address.Text()) +
              QStringLiteral("."));
    UpdateControls();
}

// Enter in either field gets here even while Send is disabled, so all conditions are checked
// again. What was typed stays in the command line unless the command was sent.
void CRconConsole::SendCommand() {
    if (!session_ || !session_->IsOpen()) {
        return;
    }
    if (session_->InFlight()) {
        SetStatus(QStringLiteral("Waiting for the reply: one command at a time."));
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < session_->NextSendAt()) {
        SetStatus(QStringLiteral("One command a second: wait a moment."));
        UpdateControls();
        return;
    }
    const QString typed = command_->text();
    if (typed.trimmed().isEmpty()) {
        return;
    }
    std::string password;
    // A known password wins: the field is hidden then and its text is not read.
    if (password_) {
        password = *password_;
    } else if (passwordField_->text().isEmpty()) {
        SetStatus(QStringLiteral("Enter the server's rcon password."));
        passwordField_->setFocus();
        return;
    } else {
        password = FromDisplayText(passwordField_->text());
    }
    const RconSession::SendResult sent = session_->Send(password, FromDisplayText(typed), now);
    switch (sent.status) {
    case RconSession::SendResult::Status::Sent:
        output_->AppendCommand(typed.trimmed());
        history_.Add(typed.trimmed());
        command_->clear();
        // Set only for a password from the field. One already in password_ needs no second
        // storing, so trying_ stays empty and KeepPassword does nothing.
        trying_ = password_ ? std::nullopt : std::optional<std::string>(password);
        SetStatus(QStringLiteral("Waiting for the server..."));
        ArmTimers();
        break;
    case RconSession::SendResult::Status::BadRequest:
        SetStatus(Text(RconRequestErrorText(sent.requestError)));
        break;
    case RconSession::SendResult::Status::Failed:
        SetStatus(QStringLiteral("The command could not be sent."));
        break;
    // The checks above have dealt with both, using the same time, and have set their own status.
    case RconSession::SendResult::Status::Busy:
    case RconSession::SendResult::Status::TooSoon:
        break;
    }
    UpdateControls();
}

// Nothing is shown yet, as a reply may come in several packets: the session gathers them until its
// deadline, which is read again after each batch.
void CRconConsole::OnReadable() {
    session_->ReadAvailable(Clock::now());
    ArmTimers();
}

void CRconConsole::ArmTimers() {
    if (const std::optional<Clock::time_point> deadline = session_->Deadline()) {
        // Starting a running timer replaces its wait, so at most one deadline is pending.
        deadline_->start(MillisecondsUntil(*deadline));
    }
}

void CRconConsole::OnDeadline() {
    // No reply means that the session is not done yet, so the timer is set again for the deadline
    // it now has.
    if (std::optional<RconReply> reply = session_->Finish(Clock::now())) {
        ShowReply(*reply);
    } else {
        ArmTimers();
    }
}

void CRconConsole::ShowReply(const RconReply& reply) {
    const RconFamily family = session_->Family();
    switch (reply.kind) {
    case RconReply::Kind::Output:
        output_->AppendReply(reply.text, family);
        if (reply.cut) {
            output_->AppendNote(QStringLiteral("The reply was longer than ") +
                                QString::number(RconSession::kMaxReplyBytes / 1024) +
                                QStringLiteral(" KiB; the rest was dropped."));
        }
        // Output proves that the password works, so this is the one case that stores it.
        KeepPassword();
        SetStatus(QStringLiteral("Ready."));
        break;
    case RconReply::Kind::WrongPassword:
        output_->AppendReply(reply.text, family);
        output_->AppendNote(QStringLiteral("The server refused the rcon password."));
        // Also drops a stored password that was refused from this window, so the field comes back.
        // The store itself is not touched until a new one works.
        AskPassword();
        SetStatus(QStringLiteral("Wrong rcon password: enter it again."));
        break;
    case RconReply::Kind::Refused:
        output_->AppendReply(reply.text, family);
        output_->AppendNote(QStringLiteral("The server refused the command."));
        // A refused command does not confirm the password, so it is not stored. The field keeps
        // its text, and the next command tries it again.
        trying_.reset();
        SetStatus(QStringLiteral("Refused."));
        break;
    case RconReply::Kind::NoAnswer: {
        const QString note = QStringLiteral("No answer from ") + Text(session_->Server().Text()) +
                             QStringLiteral(".");
        output_->AppendNote(note);
        // Silence says nothing about the password: it is neither stored nor cleared from the
        // field.
        trying_.reset();
        SetStatus(note);
        break;
    }
    }
    UpdateControls();
    emit ReplyShown();
}

void CRconConsole::KeepPassword() {
    if (!trying_) {
        return;
    }
    password_ = std::move(trying_);
    // A moved-from optional still counts as filled, so it must be emptied, or the next output
    // would store a hollow password.
    trying_.reset();
    // The result tells whether the keyring took it and picks the text beside the password label.
    // The window goes on using password_ either way.
    keptInKeyring_ = passwords_.Keep(server_.game, server_.AddressKey(), *password_);
    passwordField_->clear();
}

void CRconConsole::AskPassword() {
    password_.reset();
    trying_.reset();
    passwordField_->clear();
    // Run after password_ is emptied, so that the field is visible again before it gets the focus.
    UpdateControls();
    passwordField_->setFocus();
}

// Send needs an open session, no command in flight and the pause since the last one over. If just
// the pause is missing, spacing_ calls this again when it ends: with 400 ms left, Send comes on
// about 400 ms later. While a command is in flight no timer is needed, since ShowReply calls this.
void CRconConsole::UpdateControls() {
    const bool free = session_ && session_->IsOpen() && !session_->InFlight();
    const bool spaced = !session_ || Clock::now() >= session_->NextSendAt();
    send_->setEnabled(free && spaced);
    if (free && !spaced) {
        spacing_->start(MillisecondsUntil(session_->NextSendAt()));
    }
    passwordField_->setVisible(!password_);
    passwordNote_->setVisible(!password_);
    passwordKept_->setVisible(password_.has_value());
    passwordKept_->setText(keptInKeyring_
                               ? QStringLiteral("Kept in your keyring.")
                               : QStringLiteral("Kept until Tarnwick closes (no password keyring "
                                                "runs)."));
    changePassword_->setVisible(password_.has_value());
}

void CRconConsole::SetStatus(const QString& text) {
    status_->setText(text);
}

bool CRconConsole::eventFilter(QObject* watched, QEvent* event) {
    if (watched == command_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        std::optional<QString> recalled;
        if (key == Qt::Key_Up) {
            recalled = history_.Older(command_->text());
        } else if (key == Qt::Key_Down) {
            recalled = history_.Newer();
        } else {
            // Other keys go on to the line edit as usual.
            return QWidget::eventFilter(watched, event);
        }
        if (recalled) {
            command_->setText(*recalled);
        }
        // Up and Down are used up even when the history has nothing to give; the text then stays
        // as it is.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarnwick::ui
