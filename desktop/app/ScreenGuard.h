#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <vector>

// Held around the application object's construction. Where Qt finds no
// platform to open (no display, say) it would abort the program; with this
// in place the program says so in one line on standard error instead and
// ends with status 1. What Qt said meanwhile is passed on once the
// application object is made, in order, to the message handler that was
// there before, which is then back.
class ScreenGuard {
public:
    ScreenGuard();
    ~ScreenGuard();
    ScreenGuard(const ScreenGuard&) = delete;
    ScreenGuard& operator=(const ScreenGuard&) = delete;

    static constexpr int kNoScreenStatus = 1;

private:
    struct HeldMessage {
        QtMsgType type;
        QByteArray category;
        QByteArray file;
        QByteArray function;
        int line;
        QString text;
    };

    // Qt's message handler is a plain function: it reaches the guard through
    // s_installed, set for as long as the handler is installed.
    static void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
    void hold(QtMsgType type, const QMessageLogContext& context, const QString& text);
    QString reasonOf(const QString& fatal) const;
    [[noreturn]] void endWithoutAScreen(const QString& fatal) const;

    static std::atomic<ScreenGuard*> s_installed;

    std::mutex m_lock;
    std::vector<HeldMessage> m_held;
    QtMessageHandler m_previous = nullptr;
};
