#pragma once

#include "platform/widgets/TrayIcon.h"
#include "tests/support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QIcon>
#include <QPixmap>

#include <memory>

// Whether the X server's tray host takes icons in yet. A host owns the tray
// (QSystemTrayIcon::isSystemTrayAvailable) a moment before it listens for
// icons, and an icon that asks in between is never taken: a probe icon is
// shown until one is.
inline bool trayTakesIcons(int timeoutMs = 15000)
{
    const QDeadlineTimer deadline(testTimeout(timeoutMs));
    while (!deadline.hasExpired()) {
        const std::unique_ptr<TrayIcon> probe = CreateTrayIcon();
        QPixmap picture(22, 22);
        picture.fill(Qt::gray);
        probe->setIcon(QIcon(picture));
        probe->show();
        if (waitUntil([&] { return probe->isTaken(); }, 500))
            return true;
    }
    return false;
}
