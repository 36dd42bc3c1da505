#pragma once

class DialogProvider;

#include "desktop/foundation/Translation.h"

#include <QObject>
#include <QString>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class SettingsTransaction;
struct StoredSetting;

// Small pieces the settings windows share.

// The message that an SMTP server must be chosen first.
inline constexpr int kChooseServerText = 381;

// Sets the control's text from the translation's entry; an empty entry
// leaves the English text the window was built with.
template<class W>
void SetTranslatedText(W* widget, int entry)
{
    const QString text = g_sTrans(entry);
    if (!text.isEmpty())
        widget->setText(text);
}

bool IsTicked(const QCheckBox* box);

// The helper of type T that a control holds as a direct child; null when it
// holds none. By the C++ type, as the helpers carry no meta-object of their
// own (findChild would take any QObject child for one).
template<class T>
T* HelperOf(const QObject* control)
{
    for (QObject* child : control->children())
        if (auto* helper = dynamic_cast<T*>(child))
            return helper;
    return nullptr;
}

// A label that acts as a link: a flat button drawn as underlined text.
QPushButton* LinkButton(const QString& text, QWidget* parent);

// A multi-line box shows lines ended by LF; the store keeps CR LF.
QString ShownLines(const QString& stored);
// Fills the box from a stored value.
void ShowStoredLines(QPlainTextEdit* box, const QString& stored);
// What to store for the box: stored, byte for byte, while the box shows it
// unchanged; else the box's text with every line break as CR LF.
QString StoredLines(const QPlainTextEdit* box, const QString& stored);
// The same for a value that may be missing (nullopt): while the box shows it
// unchanged (empty), nothing is stored and it stays missing.
std::optional<QString> StoredLines(const QPlainTextEdit* box, const std::optional<QString>& stored);

// Fills a line box from a stored value (nullopt: missing), or with shown in
// its place, and keeps the value for StoredLineText.
void ShowStoredText(QLineEdit* box, const std::optional<QString>& stored);
void ShowStoredText(QLineEdit* box, const std::optional<QString>& stored, const QString& shown);
// Whether the box shows what it was filled with.
bool ShowsStoredText(const QLineEdit* box);
// After OK stored the box: the text it shows is the stored value now.
void SettleStoredText(QLineEdit* box);
// What OK stores for the box: the value it was filled with, byte for byte (a
// missing one stays missing: nullopt), while it shows what it was filled
// with; else its text.
std::optional<QString> StoredLineText(const QLineEdit* box);

// Sets the value in changes; nothing for nullopt (a kept missing value).
void StoreValue(
    SettingsTransaction& changes, const StoredSetting& setting, const std::optional<QString>& value);

// A stored number; a missing or empty value reads as 0, text that is not a
// whole number as nothing.
std::optional<int> StoredNumber(const QString& text);

// Writes what a window's OK collected, all in one replace; a failure is shown
// with its reason, and then nothing was written. True when stored.
bool StoreSettings(DialogProvider& dialogs, SettingsTransaction& changes);
