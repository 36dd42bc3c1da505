/*
 * Builds an information dialog with an icon, a bold title, a read-only scrolled text, a hidden
 * "don't show again" box and OK, mirrored for right-to-left languages and captioned from the
 * translation table. Callers fill the title and text, set sReg and show the box before running it.
 * OK writes the box's state under the product key value named by sReg when sReg is not empty, and
 * keeps the window open if that store fails. ShowServiceExitNote is one such caller, running the
 * window modally on the stack.
 */
#include "desktop/settings/frmInfo.h"
#include "common/ProductTitle.h"
#include "desktop/foundation/DesktopServices.h"

#include "common/SettingsTransaction.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/settings/SettingsControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

frmInfo::frmInfo(const DesktopServices& services, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Info"));
    // Windows made on the stack, as ShowServiceExitNote makes one, must not delete themselves on
    // close, or the stack object would be freed twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Image1 = named(new QLabel(this), "Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    lblTitle = named(new QLabel(QStringLiteral("Title"), this), "lblTitle");
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    txtDetails = named(new QPlainTextEdit(this), "txtDetails");
    txtDetails->setReadOnly(true);
    txtDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    chkDontShowAgain
        = named(new QCheckBox(QStringLiteral("Don't show this message again"), this), "chkDontShowAgain");
    // Hidden unless a caller wants the answer kept; ShowServiceExitNote shows it.
    chkDontShowAgain->setVisible(false);
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(lblTitle, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkDontShowAgain);
    bottom->addStretch(1);
    bottom->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(txtDetails, 1);
    layout->addLayout(bottom);
    resize(380, 260);

    // 1
    setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute keeps "right" as the physical right edge, so the title is not flipped back to
    // the left by the mirrored direction.
    if (g_bRTL()) {
        setLayoutDirection(Qt::RightToLeft);
        chkDontShowAgain->setLayoutDirection(Qt::RightToLeft);
        lblTitle->setLayoutDirection(Qt::RightToLeft);
        lblTitle->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    }
    // 2: the answer goes to the product key, under sReg.
    // 3
    SetTranslatedText(cmdOK, 11);
    SetTranslatedText(chkDontShowAgain, 431);

    connect(cmdOK, &QPushButton::clicked, this, &frmInfo::cmdOK_Click);
}

void frmInfo::cmdOK_Click()
{
    // With sReg empty, OK just closes and nothing is written.
    if (!sReg.isEmpty()) {
        // A ticked box gives "1"; unticked, or any other state, gives "0".
        const QString answer
            = chkDontShowAgain->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
        SettingsTransaction change;
        change.set(Setting::Product, sReg, answer);
        // Not stored: the window stays, its box as it was ticked.
        if (!StoreSettings(m_services.Dialogs(), change))
            return;
    }
    accept();
}

void ShowServiceExitNote(const DesktopServices& services, QWidget* owner)
{
    // exec below blocks until the window closes, so the stack object outlives its use.
    frmInfo info(services, owner);
    info.lblTitle->setText(g_sTrans(14));
    info.txtDetails->setPlainText(ReplacePlaceholder(g_sTrans(430), ProductTitle()));
    info.sReg = Setting::ServiceMSG.valueName();
    info.chkDontShowAgain->setVisible(true);
    info.exec();
}

#include "moc_frmInfo.cpp"
