#pragma once

#include "core/country/country_lookup.h"
#include "core/messages/message_sink.h"
#include "core/transport/icmp_pinger.h"
#include "platform/settings/qt_settings_store.h"
#include "ui/host/qt_ui_host.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick {
class CServerBrowserDoc;
class PasswordStore;
class RconPasswordStore;
class SettingsStore;
} // namespace tarnwick

namespace tarnwick::ui {

class CMainFrame;
class TerminationSignals;

struct WindowProgramOptions {
    // Where the list files live (made when missing).
    std::filesystem::path dataFolder;
    // An INI file to keep the settings in; empty: the user's settings.
    std::string settingsFile;
    // Join and rcon passwords in the Secret Service; without it they live for the run only.
    bool secretService = true;
    // Where installed games are looked for; nothing: the system's search path.
    std::optional<std::string> searchPath;
    // SIGTERM and SIGINT close the window as Exit does.
    bool catchTerminationSignals = true;
};

// The window program put together: the settings and password stores, the country table, the
// process's ICMP echo, the Qt host, the document and the main window. Destroyed in the order
// that saves everything: the window, then the document (every installed game's settings), then
// the stores.
class WindowProgram {
public:
    explicit WindowProgram(const WindowProgramOptions& options);
    ~WindowProgram();
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    // Shows the window and loads the document, then says so if the settings file could not be
    // read completely.
    void Start();

    CMainFrame& Frame() { return *frame_; }
    CServerBrowserDoc& Document() { return *document_; }
    QtUiHost& Host() { return host_; }
    SettingsStore& Settings() { return *settings_; }

private:
    // The stores' messages, as message boxes.
    class HostMessages : public MessageSink {
    public:
        explicit HostMessages(QtUiHost& host) : host_(host) {}
        void ShowMessage(const std::string& text) override;

    private:
        QtUiHost& host_;
    };

    QtUiHost host_;
    HostMessages messages_;
    std::unique_ptr<QtSettingsStore> settings_;
    std::unique_ptr<PasswordStore> passwords_;
    std::unique_ptr<RconPasswordStore> rconPasswords_;
    CountryLookup countries_;
    IcmpPinger pinger_;
    std::unique_ptr<CServerBrowserDoc> document_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<TerminationSignals> signals_;
};

} // namespace tarnwick::ui
