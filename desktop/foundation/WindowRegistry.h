#pragma once

#include <QString>

#include <optional>

class QWidget;
class vbalGrid;

// What a window is opened with beyond its name. Windows read only the fields
// their entry names; the rest stay as they are.
struct WindowRequest {
    // The window it opens over; none: it stands on its own.
    QWidget* owner = nullptr;
    // The page to show first: a tab's key, or the properties tree's node
    // number; empty: the entry's own first page.
    QString page;
    // What its boxes start with: the search's and the new contact's caller,
    // the dialer's number (none: the last one dialled).
    QString callerName;
    std::optional<QString> callerNumber;
    // The contact editor: the stored contact named contactName, saved back at
    // contactRecord; none: a new contact named contactName (when not empty).
    QString contactName;
    std::optional<qint32> contactRecord;
    // The call details: the list whose selected call they show; none: the
    // recent calls, read for the window.
    vbalGrid* calls = nullptr;
};

// How the desktop's windows open one another by name ("frmProperties",
// "frmContact", ...), without knowing each other's classes. One registry per
// program, made where the window classes are known and handed down.
class WindowRegistry {
public:
    virtual ~WindowRegistry() = default;
    // Opens the window as its entry says: a new one, or the one instance of
    // a single-instance entry; a modal one returns when it closes. A name no
    // entry carries is said on standard error and nothing opens.
    virtual void open(const QString& name, const WindowRequest& request = {}) = 0;
    // Makes the one instance of a single-instance window, hidden, if it is
    // not there yet.
    virtual void load(const QString& name) = 0;
    // The one instance of a single-instance window while it is loaded, else null.
    virtual QWidget* loaded(const QString& name) const = 0;
    // Closes every loaded window for good (the program ends).
    virtual void unloadAll() = 0;
};
