#pragma once

#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The X server of the run made a person's desktop: a window manager
// (openbox) and, when asked, a tray host (trayer, at the bottom right),
// both ended with the object. What the server shows is asked through the
// X tools (x11-utils), as a person's own tools would see it.
class XDesktop {
public:
    XDesktop() = default;
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Empty once the window manager (and the tray host) run and have taken
    // the screen; otherwise what is missing. The caller sees the tray itself
    // (QSystemTrayIcon::isSystemTrayAvailable) where it needs it.
    QString start(bool withTray);

    // One window as "xwininfo -root -tree" lists it; the geometry is the
    // screen's.
    struct Window {
        QString id;
        QString name;
        QRect geometry;
    };
    static QList<Window> windows();
    static bool viewable(const QString& id);
    // What one xprop call prints; empty when it failed.
    static QString xprop(const QStringList& arguments);
    // The window ids of a root window property: "NAME(WINDOW): window id # 0x1, 0x2".
    static QStringList rootWindowIds(const QString& property);

private:
    // Their home: openbox keeps a log in its cache folder, which must not be
    // the real home's.
    QTemporaryDir m_home;
    QProcess m_windowManager;
    QProcess m_tray;
};
