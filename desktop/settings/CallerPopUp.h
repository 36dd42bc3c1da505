#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The caller pop-up (frmMessenger) as the events window's previews use it:
// one object for the program whose window is made by Load and closed by
// Unload; its members keep their values from one showing to the next.
// DesktopRoot makes the program's one (frmMessenger).
class CallerPopUp {
public:
    virtual ~CallerPopUp() = default;
    // Makes the window when there is none; a new window reads the stored
    // style and colours.
    virtual void Load() = 0;
    // Closes a window on screen.
    virtual void Unload() = 0;
    virtual void SetTitle(const QString& title) = 0;
    // Shows the window with the members below.
    virtual void Display() = 0;
    // The window whose preview the next Display (with bTest) shows: the
    // pop-up then takes clicks while that window is modal, and closes when
    // it closes. A Display that is no preview frees the pop-up from it.
    virtual void SetPreviewOwner(QWidget* owner) = 0;
    // A window is there: made and not closed since.
    virtual bool IsLoaded() const = 0;
    // The caller's texts on a window that is there, shown as they are (plain
    // text); the picture from a file, kept as it was when the file cannot be
    // read.
    virtual void SetCallerName(const QString& text) = 0;
    virtual void SetCallerNumber(const QString& text) = 0;
    virtual void SetContact(const QString& text) = 0;
    virtual void SetPicture(const QString& path) = 0;

    qint32 lAnimateFaster = 0;
    bool bAnimate = false;
    bool bClose = false;
    qint32 lCloseAfter = 0;
    // The next Display shows sample texts instead of a caller.
    bool bTest = false;
};
