/*
 * Builds a fixed dialog entirely in its constructor: a bold version line and two credit texts
 * beside the icon, with an OK button below. Every widget is a child of the dialog and is destroyed
 * with it, and OK goes straight to QDialog's own accept, so no state is kept.
 */
#include "ui/dialogs/about_dialog.h"

#include "ui/icons/app_icon.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

namespace tarnwick::ui {

namespace {

// Our own fixed texts, with links to the licences.
QLabel* Credit(const QString& html, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setWordWrap(true);
    // QLabel opens a clicked link itself through the desktop; without this it would only emit
    // linkActivated, which nothing here listens to.
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Tarnwick"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    auto* version = new QLabel(QStringLiteral("Tarnwick Version 1.2"), this);
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    QLabel* database = Credit(
        QStringLiteral("IP database: geo-whois-asn-country of ip-location-db (WHOIS and ASN data "
                       "of the Number Resource Organization), "
                       "<a href=\"https://creativecommons.org/licenses/by/4.0/\">CC BY 4.0</a>"),
        this);
    QLabel* flags = Credit(QStringLiteral("Flag pictures: the famfamfam flag icons by Mark James "
                                          "(famfamfam.com), public domain"),
                           this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);

    auto* layout = new QGridLayout(this);
    // The icon spans rows 0 to 2, beside the three texts; the buttons take row 3 across both
    // columns.
    layout->addWidget(icon, 0, 0, 3, 1);
    layout->addWidget(version, 0, 1);
    layout->addWidget(database, 1, 1);
    layout->addWidget(flags, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setHorizontalSpacing(16);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Word-wrapped labels can shrink to a narrow column, so the least width comes from the font:
    // at 7 pixels per average character it is 560.
    setMinimumWidth(fontMetrics().averageCharWidth() * 80);
}

} // namespace tarnwick::ui
