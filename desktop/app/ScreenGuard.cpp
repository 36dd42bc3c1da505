#include "desktop/app/ScreenGuard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

std::mutex g_lock;
std::vector<HeldMessage> g_held;
QtMessageHandler g_previous = nullptr;

constexpr qsizetype kMaxReason = 200;

// The platform plugin's own words come before its fatal summary.
QString reasonOf(const QString& fatal)
{
    for (const HeldMessage& held : g_held) {
        if (held.category.startsWith("qt.qpa") && !held.text.trimmed().isEmpty())
            return held.text.simplified().left(kMaxReason);
    }
    return fatal.section(u'\n', 0, 0).simplified().left(kMaxReason);
}

[[noreturn]] void endWithoutAScreen(const QString& fatal)
{
    QString line = QStringLiteral("Ringvale: no screen to show the windows on: ") + reasonOf(fatal);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        line += QStringLiteral(" (DISPLAY is not set)");
    line += QStringLiteral("; -uia, -uis and --screenshot need none.\n");
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    std::fflush(stdout);
    // Nothing half made is torn down: the application object is mid-way
    // through its constructor.
    ::_exit(ScreenGuard::kNoScreenStatus);
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (type == QtFatalMsg)
        endWithoutAScreen(text);
    g_held.push_back({type, QByteArray(context.category), QByteArray(context.file),
        QByteArray(context.function), context.line, text});
}

} // namespace

ScreenGuard::ScreenGuard()
{
    g_previous = qInstallMessageHandler(holdMessage);
}

ScreenGuard::~ScreenGuard()
{
    qInstallMessageHandler(g_previous);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        held.swap(g_held);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.isEmpty() ? nullptr : message.file.constData(),
            message.line, message.function.isEmpty() ? nullptr : message.function.constData(),
            message.category.isEmpty() ? nullptr : message.category.constData());
        g_previous(message.type, context, message.text);
    }
}
