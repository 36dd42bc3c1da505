#pragma once

#include "platform/widgets/TrayIcon.h"

#include <QList>
#include <QString>

#include <functional>

// A tray icon that keeps every request in order, as "show", "hide",
// "tip <text>", "icon", "balloon <icon> <ms> <title>|<text>"; installed as the
// maker of tray icons for its lifetime. last is the newest icon made. As
// Qt's, the icons share one balloon: a balloon replaces another icon's,
// and hiding any icon closes it.
class RecordingTrays {
public:
    class Icon : public TrayIcon {
    public:
        explicit Icon(RecordingTrays& owner)
            : m_owner(owner)
        {
        }
        bool isSystemTrayAvailable() const override { return m_owner.available; }
        bool readsMarkup() const override { return m_owner.markup; }
        bool isTaken() const override { return m_taken; }
        bool showsMessage() const override { return m_owner.balloonOf == this; }
        void show() override
        {
            m_taken = m_owner.takenAtOnce;
            record(QStringLiteral("show"));
        }
        void hide() override
        {
            m_taken = false;
            m_owner.balloonOf = nullptr;
            record(QStringLiteral("hide"));
        }
        // The tray takes the shown icon in.
        void take()
        {
            m_taken = true;
            emit taken();
        }
        void setToolTip(const QString& tip) override { record(QStringLiteral("tip ") + tip); }
        void setIcon(const QIcon&) override { record(QStringLiteral("icon")); }
        void showMessage(const QString& title, const QString& text, int balloonIcon, int timeoutMs) override
        {
            m_owner.balloonOf = this;
            record(QStringLiteral("balloon %1 %2 %3|%4").arg(balloonIcon).arg(timeoutMs).arg(title, text));
        }
        ~Icon() override
        {
            if (m_owner.last == this)
                m_owner.last = nullptr;
            if (m_owner.balloonOf == this)
                m_owner.balloonOf = nullptr;
        }

        QStringList requests;

    private:
        void record(const QString& request)
        {
            requests << request;
            m_owner.all << request;
            if (m_owner.onRequest)
                m_owner.onRequest(request);
        }
        RecordingTrays& m_owner;
        bool m_taken = false;
    };

    RecordingTrays()
    {
        SetTrayIconFactory([this] {
            auto icon = std::make_unique<Icon>(*this);
            last = icon.get();
            ++made;
            return icon;
        });
    }
    ~RecordingTrays() { SetTrayIconFactory({}); }
    RecordingTrays(const RecordingTrays&) = delete;
    RecordingTrays& operator=(const RecordingTrays&) = delete;

    // The balloons of every icon, in order.
    QStringList balloons() const { return all.filter(QStringLiteral("balloon ")); }

    // Called after each request is kept.
    std::function<void(const QString&)> onRequest;
    bool available = true;
    // Its balloons read markup, as a notification server with "body-markup".
    bool markup = false;
    // A shown icon is in the tray at once; false: only at its take().
    bool takenAtOnce = true;
    // The icon whose balloon is up.
    const Icon* balloonOf = nullptr;
    Icon* last = nullptr;
    int made = 0;
    QStringList all;
};
