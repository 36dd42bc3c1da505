#pragma once

#include "desktop/foundation/WindowRegistry.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

// A window registry that opens nothing: it keeps every load as "load NAME",
// every opening as "show NAME" (and " PAGE" when one is asked for) with its
// request, and every unload as "unload"; loaded() gives what a test put in
// loadedWindows. onShow runs inside the opening, as
// a modal window would be up.
class RecordingWindows final : public WindowRegistry {
public:
    void open(const QString& name, const WindowRequest& request = {}) override
    {
        log << QStringLiteral("show ") + name + (request.page.isEmpty() ? QString() : u' ' + request.page);
        requests << qMakePair(name, request);
        if (onShow)
            onShow();
    }
    void load(const QString& name) override { log << QStringLiteral("load ") + name; }
    QWidget* loaded(const QString& name) const override { return loadedWindows.value(name); }
    void unloadAll() override { log << QStringLiteral("unload"); }

    QStringList shown() const { return log.filter(QStringLiteral("show ")); }

    QStringList log;
    // What loaded() answers: windows a test made itself.
    QHash<QString, QWidget*> loadedWindows;
    QList<QPair<QString, WindowRequest>> requests;
    std::function<void()> onShow;
};
