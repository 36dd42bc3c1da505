#pragma once

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWindow>

// A left click at a point of the screen, as a person's: on an X server it is
// the server's own (xdotool through XTEST, which scripts/bootstrap installs),
// so whichever window lies on top there takes it as the server decides, and
// Qt then lets it through or holds it back (a modal window) as it does a
// person's. Offscreen, where no server stacks windows, it goes to window
// through the platform's input, the way to a window that Qt checks for a
// modal one. False, with why, when the click could not be made.
inline bool clickOnScreen(QWindow* window, const QPoint& global, QString* why = nullptr)
{
    if (QGuiApplication::platformName() != u"xcb") {
        QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(global));
        return true;
    }
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
            QStringLiteral("click"), QStringLiteral("1")});
    if (!xdotool.waitForFinished(60000) || xdotool.exitStatus() != QProcess::NormalExit
        || xdotool.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("xdotool: ") + xdotool.errorString() + u' '
                + QString::fromLocal8Bit(xdotool.readAllStandardError());
        return false;
    }
    return true;
}
