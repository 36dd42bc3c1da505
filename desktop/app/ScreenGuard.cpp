/*
 * Keeps Qt's messages out of sight while the guard lives and ends the process with one line on
 * standard error when a fatal message arrives. The constructor points s_installed at the guard
 * before installing holdMessage, which forwards each message to hold(). hold() stores each message
 * under m_lock, or, for a fatal one, builds the reason from what is held so far and exits. The
 * destructor restores the previous handler, then replays the held messages to it in arrival order.
 */
#include "desktop/app/ScreenGuard.h"

#include <cstdio>

#include <unistd.h>

namespace {

// Longest reason quoted, in characters, so one line stays readable.
constexpr qsizetype kMaxReason = 200;

} // namespace

std::atomic<ScreenGuard*> ScreenGuard::s_installed = nullptr;

ScreenGuard::ScreenGuard()
{
    // Before the handler: its first message may come at once, from any thread.
    s_installed.store(this);
    // The returned handler is kept both to restore it and to pass the held messages to.
    m_previous = qInstallMessageHandler(holdMessage);
}

ScreenGuard::~ScreenGuard()
{
    // Restored first, so new messages go straight to the previous handler while the held ones are
    // drained.
    qInstallMessageHandler(m_previous);
    s_installed.store(nullptr);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Swapped out under the lock, so the replay below runs without holding it.
        held.swap(m_held);
    }
    for (const HeldMessage& message : held) {
        // An empty field becomes a null pointer again, as a context without that field had it.
        const QMessageLogContext context(message.file.isEmpty() ? nullptr : message.file.constData(),
            message.line, message.function.isEmpty() ? nullptr : message.function.constData(),
            message.category.isEmpty() ? nullptr : message.category.constData());
        m_previous(message.type, context, message.text);
    }
}

void ScreenGuard::holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (ScreenGuard* guard = s_installed.load())
        guard->hold(type, context, text);
}

void ScreenGuard::hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    // Checked under the lock, so reasonOf reads m_held without another thread adding to it.
    if (type == QtFatalMsg)
        endWithoutAScreen(text);
    m_held.push_back({type, QByteArray(context.category), QByteArray(context.file),
        QByteArray(context.function), context.line, text});
}

// The platform plugin's own words come before its fatal summary.
QString ScreenGuard::reasonOf(const QString& fatal) const
{
    for (const HeldMessage& held : m_held) {
        // The first platform-plugin (qt.qpa) message with any text wins, even over the fatal text.
        if (held.category.startsWith("qt.qpa") && !held.text.trimmed().isEmpty())
            return held.text.simplified().left(kMaxReason);
    }
    return fatal.section(u'\n', 0, 0).simplified().left(kMaxReason);
}

void ScreenGuard::endWithoutAScreen(const QString& fatal) const
{
    QString line = QStringLiteral("Ringvale: no screen to show the windows on: ") + reasonOf(fatal);
    // Named only when neither an X nor a Wayland display is set.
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
