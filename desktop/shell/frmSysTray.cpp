#include "desktop/shell/frmSysTray.h"

#include "common/Waits.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/foundation/StandardErrorNote.h"
#include "desktop/shell/ShellLog.h"

#include <QPainter>
#include <QPixmap>

QString CutTrayText(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    qsizetype cut = length;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

QString BalloonText(const QString& text, bool readsMarkup)
{
    // Cut first: a cut after escaping could leave half an "&amp;".
    const QString cut = CutTrayText(text, frmSysTray::kBalloonTextLength);
    return readsMarkup ? EscapedForMarkup(cut) : cut;
}

frmSysTray::frmSysTray(QObject* parent)
    : QObject(parent)
    , m_icon(CreateTrayIcon())
{
    connect(m_icon.get(), &TrayIcon::activated, this, &frmSysTray::activated);
    connect(m_icon.get(), &TrayIcon::messageClicked, this, &frmSysTray::BalloonClicked);
    connect(m_icon.get(), &TrayIcon::taken, this, &frmSysTray::iconTaken);
    Register();
}

frmSysTray::~frmSysTray()
{
    m_icon->hide();
}

QIcon frmSysTray::DefaultIcon()
{
    // A constant drawn on first use (it needs the application object): one
    // icon, so IconHandle can tell it by its cache key.
    static const QIcon icon = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x2e, 0x7d, 0x32));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(1, 1, 30, 30));
        painter.setPen(QPen(Qt::white, 3));
        painter.drawArc(QRectF(8, 8, 16, 16), 30 * 16, 120 * 16);
        painter.drawArc(QRectF(12, 12, 8, 8), 30 * 16, 120 * 16);
        return QIcon(pixmap);
    }();
    return icon;
}

QString frmSysTray::FileDescription()
{
    return QStringLiteral("Ringvale caller ID");
}

void frmSysTray::Register()
{
    PutBackDefaults();
    m_waitedOut = false;
    m_icon->show();
}

void frmSysTray::PutBackDefaults()
{
    const QIcon icon = DefaultIcon();
    m_iconKey = icon.cacheKey();
    m_icon->setIcon(icon);
    m_icon->setToolTip(CutTrayText(FileDescription(), kTipLength));
}

void frmSysTray::WhenIconTaken(std::function<void()> then)
{
    if (isIconTaken()) {
        then();
        return;
    }
    m_onceTaken.push_back(std::move(then));
    if (m_takeWait)
        return;
    m_takeWait = RunAfter(kIconTakenWaitMs, this, [this] {
        SayOnStandardError(QStringLiteral("the system tray did not take the icon within %1 s; its balloons "
                                          "show without it.")
                               .arg(kIconTakenWaitMs / 1000));
        m_waitedOut = true;
        iconTaken();
    });
}

void frmSysTray::iconTaken()
{
    qCDebug(lcShell) << "tray took the icon";
    delete m_takeWait;
    // A step may end this tray (the greeting's last balloon does).
    const QPointer<frmSysTray> alive(this);
    for (const std::function<void()>& step : std::exchange(m_onceTaken, {})) {
        if (!alive)
            return;
        step();
    }
}

void frmSysTray::ToolTip(const QString& sTip)
{
    qCDebug(lcShell).noquote() << "tray tip:" << sTip;
    // Qt's tray shows a tip that looks like markup as markup; the tip holds
    // a storage failure's reason, which names a path.
    m_icon->setToolTip(PlainToolTip(CutTrayText(sTip, kTipLength)));
}

void frmSysTray::IconHandle(const QIcon& hIcon)
{
    if (hIcon.cacheKey() == m_iconKey)
        return;
    m_iconKey = hIcon.cacheKey();
    m_icon->setIcon(hIcon);
}

void frmSysTray::ShowBalloonTip(
    const QString& sMessage, const QString& sTitle, qint32 eIcon, qint32 lTimeOutMs)
{
    const Balloon balloon{sMessage, sTitle, eIcon, lTimeOutMs};
    if (isIconTaken()) {
        Send(balloon);
        return;
    }
    // Shown now, it would point at no icon and stand in a corner of the
    // screen; the newest one waits.
    const bool waiting = m_heldBalloon.has_value();
    m_heldBalloon = balloon;
    if (!waiting)
        WhenIconTaken([this] {
            if (const std::optional<Balloon> held = std::exchange(m_heldBalloon, std::nullopt))
                Send(*held);
        });
}

void frmSysTray::Send(const Balloon& balloon)
{
    qCDebug(lcShell).noquote() << "balloon:" << balloon.title << "|" << balloon.message;
    // A title is plain text everywhere; only the body may be read as markup.
    m_icon->showMessage(CutTrayText(balloon.title, kBalloonTitleLength),
        BalloonText(balloon.message, m_icon->readsMarkup()), balloon.icon, balloon.timeOutMs);
}

void frmSysTray::CloseBalloone()
{
    m_heldBalloon.reset();
    // The program has one balloon for all its icons: when it is another
    // icon's now (the start-up's greeting), taking this icon away would
    // close that one.
    if (!m_icon->showsMessage()) {
        PutBackDefaults();
        return;
    }
    m_icon->hide();
    Register();
}

void frmSysTray::activated(TrayIcon::Activation reason)
{
    switch (reason) {
    case TrayIcon::Activation::Trigger:
        emit SysTrayMouseDown(1);
        break;
    case TrayIcon::Activation::DoubleClick:
        emit SysTrayDoubleClick(1);
        break;
    case TrayIcon::Activation::Context:
        emit SysTrayMouseDown(2);
        emit SysTrayMouseUp(2);
        break;
    case TrayIcon::Activation::Other:
        break;
    }
}

#include "moc_frmSysTray.cpp"
