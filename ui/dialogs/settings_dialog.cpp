/*
 * Edits a set of preferences that the caller holds. The constructor loads each control from the
 * values, and accept copies the controls back into the same object, so it stays untouched until
 * OK. One control steers others: the fast refresh box calls UpdateEnabling, which enables or
 * disables the query count row. The watch interval has a gap between 0 and its smallest real
 * value, which a spin box range cannot express, so it is closed both when editing ends and again
 * in accept.
 */
#include "ui/dialogs/settings_dialog.h"

#include "core/settings/settings_layout.h"
#include "core/watch/watch_list.h"
#include "ui/widgets/buddy_label.h"
#include "ui/widgets/colour_button.h"
#include "ui/widgets/colour_value.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/text_left_check_box.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tarnwick::ui {

namespace {

QCheckBox* Box(const QString& text, bool checked, QWidget* parent) {
    QCheckBox* box = MakeTextLeftCheckBox(text, parent);
    box->setChecked(checked);
    return box;
}

} // namespace

// The order of the fields in the header matters here: queryCount_ must be declared before
// queryCountLabel_, because the label is given the slider as its buddy during initialisation.
CSettingsDlg::CSettingsDlg(SettingsValues& values, QWidget* parent)
    : QDialog(parent), values_(values),
      minimiseToSysTray_(
          Box(QStringLiteral("Minimise to systray:"), values.minimiseToSysTray, this)),
      minimiseOnStartup_(
          Box(QStringLiteral("Minimise on startup:"), values.minimiseOnStartup, this)),
      minimiseOnConnect_(
          Box(QStringLiteral("Minimise on connect:"), values.minimiseOnConnect, this)),
      closeOnConnect_(Box(QStringLiteral("Close on connect:"), values.closeOnConnect, this)),
      favouritesColour_(new ColourButton(ColourFromValue(values.favouritesColour), this)),
      fullColour_(new ColourButton(ColourFromValue(values.fullColour), this)),
      shadeAlternateRows_(
          Box(QStringLiteral("Shade alternate rows:"), values.shadeAlternateRows, this)),
      fastRefresh_(Box(QStringLiteral("Fast refresh"), values.fastRefresh, this)),
      queryCount_(new QSlider(Qt::Horizontal, this)),
      queryCountLabel_(MakeBuddyLabel(QStringLiteral("Query multiple servers:"), queryCount_)),
      lowest_(new QLabel(QStringLiteral("1"), this)),
      highest_(new QLabel(QStringLiteral("20"), this)),
      useICMPPing_(Box(QStringLiteral("Use ICMP ping"), values.useICMPPing, this)),
      liveRefresh_(Box(QStringLiteral("Show servers as they answer"), values.liveRefresh, this)),
      watchInterval_(new QSpinBox(this)), pingSamples_(new QSpinBox(this)) {
    setWindowTitle(QStringLiteral("Settings"));

    // The range is set before the value, so setValue clamps to it: a stored 0 shows as 1 and a
    // stored 50 as 20, and OK then writes the clamped number. The labels lowest_ and highest_
    // repeat these limits as fixed text and have to change with them.
    queryCount_->setRange(1, 20);
    queryCount_->setPageStep(1);
    queryCount_->setTickInterval(1);
    queryCount_->setTickPosition(QSlider::TicksBelow);
    queryCount_->setValue(values.queryServerCount);
    // 0 stops watching; otherwise from 10 s (fewer would flood the servers) to an hour.
    watchInterval_->setRange(0, kWatchInterval.max);
    // Qt shows this text instead of the number at the box's minimum, so it stands for 0 only while
    // the range starts at 0.
    watchInterval_->setSpecialValueText(QStringLiteral("Never"));
    watchInterval_->setSuffix(QStringLiteral(" s"));
    watchInterval_->setValue(values.watchInterval);
    // Numbers inside the gap are raised once editing ends, not at each change. With a minimum of
    // 10, a user typing 30 passes through 3, which would otherwise jump to 10 at the first key.
    connect(watchInterval_, &QSpinBox::editingFinished, this, [this] {
        if (watchInterval_->value() > 0 && watchInterval_->value() < kMinWatchInterval) {
            watchInterval_->setValue(kMinWatchInterval);
        }
    });

    pingSamples_->setObjectName(QStringLiteral("pingSamples"));
    pingSamples_->setRange(kPingSamples.min, kPingSamples.max);
    pingSamples_->setValue(values.pingSamples);
    pingSamples_->setToolTip(QStringLiteral("The shown ping is the median of the samples that "
                                            "came back; 1 takes the query's reply alone."));

    auto* general = new QGroupBox(QStringLiteral("General "), this);
    auto* generalLayout = new QVBoxLayout(general);
    for (QCheckBox* box :
         {minimiseToSysTray_, minimiseOnStartup_, minimiseOnConnect_, closeOnConnect_}) {
        generalLayout->addWidget(box);
    }
    // Takes the spare height, so the boxes stay together at the top when the group beside this one
    // is taller.
    generalLayout->addStretch();

    auto* appearance = new QGroupBox(QStringLiteral("Appearance "), this);
    auto* appearanceLayout = new QGridLayout(appearance);
    appearanceLayout->addWidget(
        MakeBuddyLabel(QStringLiteral("Favourites colour:"), favouritesColour_), 0, 0);
    appearanceLayout->addWidget(favouritesColour_, 0, 1);
    appearanceLayout->addWidget(MakeBuddyLabel(QStringLiteral("Full colour:"), fullColour_), 1, 0);
    appearanceLayout->addWidget(fullColour_, 1, 1);
    appearanceLayout->addWidget(shadeAlternateRows_, 2, 0, 1, 2);
    appearanceLayout->setRowStretch(3, 1);

    auto* query = new QGroupBox(QStringLiteral("Server Query "), this);
    auto* queryLayout = new QGridLayout(query);
    // The grid has four columns: caption, "1", slider and "20". Check boxes span all four, and the
    // spin boxes span columns 1 and 2 so that they do not widen the narrow column of the "1".
    queryLayout->addWidget(fastRefresh_, 0, 0, 1, 4);
    queryLayout->addWidget(queryCountLabel_, 1, 0);
    queryLayout->addWidget(lowest_, 1, 1);
    queryLayout->addWidget(queryCount_, 1, 2);
    queryLayout->addWidget(highest_, 1, 3);
    queryLayout->addWidget(useICMPPing_, 2, 0, 1, 4);
    queryLayout->addWidget(liveRefresh_, 3, 0, 1, 4);
    queryLayout->addWidget(
        MakeBuddyLabel(QStringLiteral("Query watched servers every:"), watchInterval_), 4, 0);
    queryLayout->addWidget(watchInterval_, 4, 1, 1, 2, Qt::AlignLeft);
    queryLayout->addWidget(MakeBuddyLabel(QStringLiteral("Ping samples per server:"), pingSamples_),
                           5, 0);
    queryLayout->addWidget(pingSamples_, 5, 1, 1, 2, Qt::AlignLeft);
    // Only the slider's column stretches, so it gets the extra width when the dialog grows.
    queryLayout->setColumnStretch(2, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(general, 0, 0);
    layout->addWidget(appearance, 0, 1);
    layout->addWidget(query, 1, 0, 1, 2);
    layout->addWidget(buttons, 2, 0, 1, 2);

    connect(fastRefresh_, &QCheckBox::toggled, this, &CSettingsDlg::UpdateEnabling);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The boxes were ticked before the signal was connected, so the first state has to be applied
    // by hand.
    UpdateEnabling();
    ResizeToDialogUnits(this, 246, 146);
}

// Disabling the slider leaves its value alone, and accept still stores it, so the chosen count is
// there again when fast refresh is turned off.
void CSettingsDlg::UpdateEnabling() {
    const bool counted = !fastRefresh_->isChecked();
    // The casts give the list a single element type; labels and a slider would not deduce to a
    // common one.
    for (QWidget* part : {static_cast<QWidget*>(queryCountLabel_), static_cast<QWidget*>(lowest_),
                          static_cast<QWidget*>(queryCount_), static_cast<QWidget*>(highest_)}) {
        part->setEnabled(counted);
    }
}

// The values are written before QDialog::accept, so they are complete by the time exec returns or
// the accepted signal arrives.
void CSettingsDlg::accept() {
    values_.minimiseToSysTray = minimiseToSysTray_->isChecked();
    values_.minimiseOnStartup = minimiseOnStartup_->isChecked();
    values_.minimiseOnConnect = minimiseOnConnect_->isChecked();
    values_.closeOnConnect = closeOnConnect_->isChecked();
    // Converts back to the 0x00BBGGRR number, in which the default 0xFF0000 is blue and not red.
    values_.favouritesColour = ValueFromColour(favouritesColour_->Colour());
    values_.fullColour = ValueFromColour(fullColour_->Colour());
    values_.shadeAlternateRows = shadeAlternateRows_->isChecked();
    values_.fastRefresh = fastRefresh_->isChecked();
    values_.queryServerCount = queryCount_->value();
    values_.useICMPPing = useICMPPing_->isChecked();
    values_.liveRefresh = liveRefresh_->isChecked();
    values_.pingSamples = pingSamples_->value();
    // Applies the gap rule again, so it holds even if accept runs before editingFinished: 0 stays
    // 0, a value between 0 and kMinWatchInterval becomes kMinWatchInterval, and larger ones pass
    // unchanged.
    values_.watchInterval =
        watchInterval_->value() == 0 ? 0 : std::max(watchInterval_->value(), kMinWatchInterval);
    QDialog::accept();
}

} // namespace tarnwick::ui
