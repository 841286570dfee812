#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace tarnwick::ui {

class ColourButton;

// The preferences the Settings dialog edits. The window, the document and the list views own
// them; the dialog works on this copy.
struct SettingsValues {
    bool minimiseToSysTray = false;
    bool minimiseOnStartup = false;
    bool minimiseOnConnect = false;
    bool closeOnConnect = false;
    std::uint32_t favouritesColour = 0xFF0000; // 0x00BBGGRR
    std::uint32_t fullColour = 0x0000FF;
    bool shadeAlternateRows = true;
    bool fastRefresh = true;
    int queryServerCount = 20; // 1 to 20
    bool useICMPPing = false;
    bool liveRefresh = true;
    int watchInterval = 60; // seconds between rounds to the watched servers; 0: no watching
    int pingSamples = 3;    // ping samples a refresh takes of each server, 1 to 10

    bool operator==(const SettingsValues&) const = default;
};

// "Settings": window behaviour, list colours and shading, and how servers are queried. OK
// writes the edited values back; Cancel leaves them alone. While "Fast refresh" is ticked the
// query count does not apply, so its slider is disabled.
class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    CSettingsDlg(SettingsValues& values, QWidget* parent = nullptr);

    void accept() override;

private:
    void UpdateEnabling();

    SettingsValues& values_;
    QCheckBox* minimiseToSysTray_;
    QCheckBox* minimiseOnStartup_;
    QCheckBox* minimiseOnConnect_;
    QCheckBox* closeOnConnect_;
    ColourButton* favouritesColour_;
    ColourButton* fullColour_;
    QCheckBox* shadeAlternateRows_;
    QCheckBox* fastRefresh_;
    QSlider* queryCount_;
    QLabel* queryCountLabel_;
    QLabel* lowest_;
    QLabel* highest_;
    QCheckBox* useICMPPing_;
    QCheckBox* liveRefresh_;
    QSpinBox* watchInterval_;
    QSpinBox* pingSamples_;
};

} // namespace tarnwick::ui
