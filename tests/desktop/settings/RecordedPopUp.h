/*
 * Test double for the caller pop-up: each request appends one text line to log, and loaded is true
 * from Load until Unload, so tests compare the log with the lines they expect.
 */
#pragma once

#include "desktop/settings/CallerPopUp.h"

#include <QStringList>

// Keeps a line per request: "load", "unload", "title TEXT", "name TEXT",
// "number TEXT", "contact TEXT", "picture PATH" and, for Display, "display"
// with the members as they were. Loaded from Load to Unload.
class RecordedPopUp : public CallerPopUp {
public:
    void Load() override;
    void Unload() override;
    void SetTitle(const QString& title) override;
    void Display() override;
    // The owner is only stored, never logged.
    void SetPreviewOwner(QWidget* owner) override { previewOwner = owner; }
    bool IsLoaded() const override { return loaded; }
    void SetCallerName(const QString& text) override;
    void SetCallerNumber(const QString& text) override;
    void SetContact(const QString& text) override;
    void SetPicture(const QString& path) override;

    QStringList log;
    bool loaded = false;
    QWidget* previewOwner = nullptr;
};

inline void RecordedPopUp::Load()
{
    log << QStringLiteral("load");
    loaded = true;
}

inline void RecordedPopUp::Unload()
{
    log << QStringLiteral("unload");
    loaded = false;
}

inline void RecordedPopUp::SetCallerName(const QString& text)
{
    log << QStringLiteral("name ") + text;
}

inline void RecordedPopUp::SetCallerNumber(const QString& text)
{
    log << QStringLiteral("number ") + text;
}

inline void RecordedPopUp::SetContact(const QString& text)
{
    log << QStringLiteral("contact ") + text;
}

inline void RecordedPopUp::SetPicture(const QString& path)
{
    log << QStringLiteral("picture ") + path;
}

inline void RecordedPopUp::SetTitle(const QString& title)
{
    log << QStringLiteral("title ") + title;
}

inline void RecordedPopUp::Display()
{
    // Logs the inherited display members as they are at the moment of the call, with each bool
    // written as 0 or 1, so a test sees exactly which options Display ran with.
    log << QStringLiteral("display faster=%1 animate=%2 close=%3 after=%4 test=%5")
               .arg(lAnimateFaster)
               .arg(int(bAnimate))
               .arg(int(bClose))
               .arg(lCloseAfter)
               .arg(int(bTest));
}
