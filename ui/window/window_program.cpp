/*
 * Builds the window program in the order its parts depend on each other and takes it down in
 * reverse. The host comes first because the stores report through it; the stores and the data
 * folder follow, then the document that works with them, then the window over the document. Signal
 * handling comes last, once there is a window to receive it.
 */
#include "ui/window/window_program.h"

#include "core/document/server_browser_doc.h"
#include "core/games/install_detection.h"
#include "platform/paths/resource_files.h"
#include "platform/secret_service/secret_service_rcon_store.h"
#include "platform/secret_service/secret_service_store.h"
#include "platform/settings/qt_settings_store.h"
#include "ui/window/main_frame.h"
#include "ui/window/termination_signals.h"

#include <system_error>

namespace tarnwick::ui {

void WindowProgram::HostMessages::ShowMessage(const std::string& text) {
    host_.ShowMessage(text, "", MessageKind::Error);
}

WindowProgram::WindowProgram(const WindowProgramOptions& options) : messages_(host_) {
    settings_ = options.settingsFile.empty()
                    ? std::make_unique<QtSettingsStore>(&messages_)
                    : std::make_unique<QtSettingsStore>(options.settingsFile, &messages_);
    // When the option is off both pointers stay null, and the document and the window are given
    // null.
    if (options.secretService) {
        passwords_ = std::make_unique<SecretServiceStore>(&messages_);
        rconPasswords_ = std::make_unique<SecretServiceRconStore>();
    }
    std::error_code error;
    // The error_code overload does not throw, and a folder that already exists is no error. After
    // a failure the message is shown and the start goes on.
    std::filesystem::create_directories(options.dataFolder, error);
    if (error) {
        host_.ShowMessage("Cannot create the folder for the server lists, " +
                              options.dataFolder.string() + ": " + error.message(),
                          "", MessageKind::Error);
    }

    DocumentServices services(*settings_, countries_, host_);
    services.dataFolder = options.dataFolder;
    services.passwords = passwords_.get();
    services.pinger = &pinger_;
    // An empty string that was given is still used as it is; only an absent value falls back to
    // the system's path.
    services.searchPath = options.searchPath ? *options.searchPath : SystemSearchPath();
    services.start = ReadAppStartSettings(*settings_);
    if (const auto table = FindResourceFile("IPData.dat")) {
        services.countryTable = *table;
    }
    if (const auto table = FindResourceFile("IPData6.dat")) {
        services.countryTable6 = *table;
    }
    document_ = std::make_unique<CServerBrowserDoc>(services);
    frame_ = std::make_unique<CMainFrame>(*document_, *settings_, host_, options.trayAvailable);
    frame_->SetRconPasswords(rconPasswords_.get());
    // Caught only from here on: a signal before the window exists ends the program at once,
    // before anything could need saving; caught earlier, it would reach no one.
    if (options.catchTerminationSignals) {
        signals_ = std::make_unique<TerminationSignals>();
        QObject::connect(signals_.get(), &TerminationSignals::Received, frame_.get(),
                         &CMainFrame::OnTerminationSignal);
    }
}

WindowProgram::~WindowProgram() {
    // Reset by hand because signals_ is declared last and would otherwise be destroyed first. This
    // way the handlers stay in place while the window and the document go, and a SIGTERM in that
    // time lands in the pipe instead of ending the process halfway.
    frame_.reset();
    document_.reset();
}

void WindowProgram::Start() {
    frame_->Start();
    settings_->KeepCopyIfMalformed();
}

} // namespace tarnwick::ui
