/*
 * Builds the about dialog in code: text labels and link labels in a framed grid, with OK below.
 * Each link is a ClickLabel made by link(). Its address function runs at click time, and the
 * result goes to the services' address opener. A failed open is printed on stderr. The dialog
 * holds services by reference, so services must outlive it.
 */
#include "desktop/settings/frmAbout.h"
#include "common/ProductTitle.h"
#include "desktop/foundation/DesktopServices.h"

#include "desktop/contacts/ClickLabel.h"
#include "desktop/foundation/AddressOpener.h"
#include "desktop/foundation/ProductAddresses.h"

#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

frmAbout::frmAbout(
    const DesktopServices& services, const QIcon& icon, const QString& installationId, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(icon);
    // Fixed English: the box keeps left to right whatever the translation.
    setLayoutDirection(Qt::LeftToRight);

    lblTitle = new QLabel(QStringLiteral("Brask."), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setBold(true);
    // The title font is scaled from the label's own size; for example, 9 pt becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    lblTitle->setFont(big);
    lblInfo = new QLabel(QStringLiteral("Ringvale caller ID"), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblVersion = new QLabel(QStringLiteral("Version:"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersionVal = new QLabel(ProductVersion(), this);
    lblVersionVal->setObjectName(QStringLiteral("lblVersionVal"));

    lblURL = link(QStringLiteral("lblURL"), QString::fromLatin1(kMakerSite), &MakerSiteAddress);
    lblNotice = link(QStringLiteral("lblNotice"), QStringLiteral("Copyright 2026 Brask."), &MakerSiteAddress);
    lblProduct
        = link(QStringLiteral("lblProduct"), QStringLiteral("Ringvale Home Page"), &ProductPageAddress);
    // installationId is captured by value, so the link keeps working after the constructor's
    // arguments are gone.
    lblMailSupport = link(QStringLiteral("lblMailSupport"), QStringLiteral("Support By Mail"),
        [installationId] { return SupportMailAddress(installationId); });
    // ProductVersion is read again at each click, as part of the address.
    lblCheckForNewVersion
        = link(QStringLiteral("lblCheckForNewVersion"), QStringLiteral("Check For New Version"),
            [installationId] { return UpdateCheckAddress(installationId, ProductVersion()); });
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    // OK closes the dialog as accepted; the dialog has nothing to store.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Shape1"));
    frame->setFrameShape(QFrame::Box);
    auto* inner = new QGridLayout(frame);
    // Title, info and links span both columns; the version label and its value share one row.
    // Column 1 stretches, so the value takes the spare width.
    inner->addWidget(lblTitle, 0, 0, 1, 2);
    inner->addWidget(lblInfo, 1, 0, 1, 2);
    inner->addWidget(lblVersion, 2, 0);
    inner->addWidget(lblVersionVal, 2, 1);
    inner->addWidget(lblURL, 3, 0, 1, 2, Qt::AlignLeft);
    inner->addWidget(lblProduct, 4, 0, 1, 2, Qt::AlignLeft);
    inner->addWidget(lblMailSupport, 5, 0, 1, 2, Qt::AlignLeft);
    inner->addWidget(lblCheckForNewVersion, 6, 0, 1, 2, Qt::AlignLeft);
    inner->addWidget(lblNotice, 7, 0, 1, 2, Qt::AlignLeft);
    inner->setColumnStretch(1, 1);
    auto* window = new QVBoxLayout(this);
    window->addWidget(frame);
    window->addWidget(cmdOK, 0, Qt::AlignRight);
}

ClickLabel* frmAbout::link(const QString& name, const QString& text, std::function<QString()> address)
{
    // Parented to the dialog, which owns and deletes it.
    auto* label = new ClickLabel(text, this);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    QFont underlined = label->font();
    underlined.setUnderline(true);
    label->setFont(underlined);
    QPalette palette = label->palette();
    // The link look comes from the palette and an underlined font, not a style sheet.
    palette.setColor(QPalette::WindowText, QColor(0x1a, 0x4f, 0xa0));
    label->setPalette(palette);
    // The address function is moved into the slot and called anew on each click, so its result can
    // differ between clicks.
    connect(label, &ClickLabel::clicked, this, [this, address = std::move(address)] {
        const QString target = address();
        if (!m_services.Addresses().Open(target))
            std::fprintf(stderr, "Ringvale: cannot open %s\n", qPrintable(target));
    });
    return label;
}

#include "moc_frmAbout.cpp"
