#pragma once

#include "platform/widgets/TrayIcon.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One icon in the notification area, from construction (shown) to
// destruction (removed). Texts are cut as the tray's fields hold them; the
// icon's clicks come out as the events below (1 left button, 2 right).
class frmSysTray : public QObject {
    Q_OBJECT
public:
    // Neither Qt's own tooltip nor a StatusNotifierItem host has a field of
    // fixed length; the bound keeps a tip to one line on a common screen
    // while it still holds a status notice whole after the product title.
    static constexpr qsizetype kTipLength = 255;
    static constexpr qsizetype kBalloonTextLength = 255;
    static constexpr qsizetype kBalloonTitleLength = 63;
    // How long a balloon waits for the tray to take the icon before it is
    // shown all the same.
    static constexpr qint64 kIconTakenWaitMs = 10000;

    explicit frmSysTray(QObject* parent = nullptr);
    ~frmSysTray() override;

    // The program's own picture and description, which a new icon shows.
    static QIcon DefaultIcon();
    static QString FileDescription();

    void ToolTip(const QString& sTip);
    // Sent only when it differs from the picture shown.
    void IconHandle(const QIcon& hIcon);
    // eIcon 1 information, 2 warning; a new balloon replaces the one shown.
    // One asked before the tray has taken the icon is held until it has.
    void ShowBalloonTip(const QString& sMessage, const QString& sTitle, qint32 eIcon, qint32 lTimeOutMs);
    // Removes this icon's open balloon by taking the icon away and putting
    // it back; the picture and description go back to the defaults.
    void CloseBalloone();

    bool isSystemTrayAvailable() const { return m_icon->isSystemTrayAvailable(); }
    // True too once the wait below ran out for this showing of the icon.
    bool isIconTaken() const { return m_waitedOut || m_icon->isTaken(); }
    // Runs then once the tray has taken the icon (at once when it has, or
    // where nothing takes it), or after kIconTakenWaitMs regardless.
    void WhenIconTaken(std::function<void()> then);
    TrayIcon& icon() { return *m_icon; }

signals:
    void SysTrayMouseDown(qint32 eButton);
    void SysTrayMouseUp(qint32 eButton);
    void SysTrayDoubleClick(qint32 eButton);
    void BalloonClicked();

private:
    struct Balloon {
        QString message;
        QString title;
        qint32 icon;
        qint32 timeOutMs;
    };
    void Register();
    void PutBackDefaults();
    void Send(const Balloon& balloon);
    void iconTaken();
    void activated(TrayIcon::Activation reason);

    std::unique_ptr<TrayIcon> m_icon;
    qint64 m_iconKey = 0;
    std::optional<Balloon> m_heldBalloon;
    std::vector<std::function<void()>> m_onceTaken;
    QPointer<QObject> m_takeWait;
    // The tray did not take this showing of the icon in time: nothing waits again.
    bool m_waitedOut = false;
};

// text cut to at most length UTF-16 units, never inside a character.
QString CutTrayText(const QString& text, qsizetype length);
// A balloon's text as the tray is sent it: cut to kBalloonTextLength, then
// escaped where the balloon reads markup, so it shows as it came.
QString BalloonText(const QString& text, bool readsMarkup);
