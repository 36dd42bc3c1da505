#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

class QDBusMessage;

// Whether the balloons of Qt's tray icon are read as markup. Where a
// StatusNotifierWatcher answers on the bus, Qt puts the icon there and hands
// each balloon's text as it is to the notification server, which reads
// markup when its capabilities list "body-markup"; elsewhere Qt draws the
// balloon itself, as plain text. Both questions are asked at construction
// and answered later: the GUI thread never waits on the bus. Until then,
// and without a bus, the balloon is plain.
class BalloonMarkup : public QObject {
public:
    explicit BalloonMarkup(QDBusConnection bus = QDBusConnection::sessionBus());

    bool readsMarkup() const { return m_readsMarkup; }

private:
    void ask(const QDBusMessage& question, std::function<void(const QDBusMessage&)> then);

    QDBusConnection m_bus;
    bool m_readsMarkup = false;
};
