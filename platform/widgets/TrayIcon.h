#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// One icon in the desktop's notification area. The program's is
// QSystemTrayIcon; tests install a recording one (SetTrayIconFactory).
class TrayIcon : public QObject {
    Q_OBJECT
public:
    enum class Activation { Trigger, DoubleClick, Context, Other };
    // The balloon's icons, as the callers number them.
    enum BalloonIcon { NoIcon = 0, Information = 1, Warning = 2 };

    using QObject::QObject;

    // A notification area is there to hold the icon.
    virtual bool isSystemTrayAvailable() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setToolTip(const QString& tip) = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void showMessage(const QString& title, const QString& text, int balloonIcon, int timeoutMs) = 0;
    // The balloon's text is read as markup: the desktop's notification
    // server shows it and says "body-markup" among its capabilities.
    virtual bool readsMarkup() const { return false; }
    // The shown icon is in the notification area. An X11 tray takes the
    // icon's window in a moment after show(); a balloon shown before then
    // has no icon to point at. True at once where nothing takes a window
    // in (a D-Bus tray, no tray at all).
    virtual bool isTaken() const = 0;
    // This icon's balloon may still be up. The program has one balloon for
    // all its icons: another icon's balloon replaces it, and taking any
    // icon away closes it.
    virtual bool showsMessage() const = 0;

signals:
    void activated(TrayIcon::Activation reason);
    void messageClicked();
    // isTaken() has just become true.
    void taken();
};

// A new tray icon of the kind in use, not shown yet.
std::unique_ptr<TrayIcon> CreateTrayIcon();
// Makes factory the maker of tray icons; an empty one gives QSystemTrayIcon back.
void SetTrayIconFactory(std::function<std::unique_ptr<TrayIcon>()> factory);
