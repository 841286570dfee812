/*
 * Polls a job and shows its count as text and as a bar. The timer drives Update, Cancel only
 * passes a request to the job, and Finish is what closes the dialog.
 */
#include "ui/host/progress_dialog.h"

#include "core/document/progress_job.h"
#include "ui/text/display_text.h"
#include "ui/widgets/dialog_units.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick::ui {

CProgressDlg::CProgressDlg(ProgressJob& job, QWidget* parent)
    : QDialog(parent), job_(job), status_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Please wait..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The rest of the program takes no input while the work runs, but keeps painting.
    setWindowModality(Qt::ApplicationModal);

    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignCenter);
    status_->setText(ToDisplayText(job_.InitialText()));
    bar_->setRange(0, kBarRange);
    bar_->setValue(0);
    bar_->setTextVisible(false);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &CProgressDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addWidget(buttons);
    ResizeToDialogUnits(this, 186, 41);

    timer_.setInterval(kUpdateMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &CProgressDlg::Update);
    // If the job has no total yet, the timer stays off and the initial text remains until
    // something else calls Update.
    if (job_.Total() > 0) {
        Update();
        timer_.start();
    }
}

void CProgressDlg::Update() {
    const int total = job_.Total();
    if (total <= 0) {
        return;
    }
    const int queried = job_.Queried();
    const QString text = QStringLiteral("Queried %1 of %2 servers").arg(queried).arg(total);
    if (text != status_->text()) {
        status_->setText(text);
        emit StatusChanged(text);
    }
    // Widened before multiplying, so a large count cannot overflow int: 50 of 200 gives 50 * 1000
    // / 200 = 250.
    bar_->setValue(static_cast<int>(static_cast<long long>(queried) * kBarRange / total));
}

void CProgressDlg::Finish() {
    timer_.stop();
    QDialog::done(QDialog::Accepted);
}

// Does not call QDialog::reject, which would end exec while the job still runs. Escape still
// reaches this after the button is disabled, so Cancel can be called on the job more than once.
void CProgressDlg::reject() {
    job_.Cancel();
    cancel_->setEnabled(false);
}

} // namespace tarnwick::ui
