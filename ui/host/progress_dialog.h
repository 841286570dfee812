#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarnwick {
class ProgressJob;
}

namespace tarnwick::ui {

// "Please wait...": how far a refresh or a master contact has got, with its Cancel. The status
// line shows the job's initial text, or "Queried %d of %d servers" while there is a total, and
// the bar (0 to 1000) follows the queried count every 100 ms. Cancel, the close box and Escape
// all ask the job to stop; the dialog itself stays until Finish, when the work has ended.
class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kBarRange = 1000;
    static constexpr int kUpdateMilliseconds = 100;

    CProgressDlg(ProgressJob& job, QWidget* parent = nullptr);

    QLabel* StatusLine() const { return status_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancel_; }

    // Reads the job's figures once (the timer does this every 100 ms).
    void Update();
    // The work has ended: the dialog closes.
    void Finish();

    // Cancels the job and keeps the dialog open.
    void reject() override;

signals:
    // The status line changed (the main window's status bar repeats it).
    void StatusChanged(const QString& text);

private:
    ProgressJob& job_;
    QLabel* status_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QTimer timer_;
};

} // namespace tarnwick::ui
