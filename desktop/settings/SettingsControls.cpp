/*
 * Shared helpers for settings windows. They fill controls from stored values and compute what OK
 * writes back, so a value the person did not edit is written back byte for byte. A line box
 * records its fill in a FilledFrom child, which ShowsStoredText, SettleStoredText and
 * StoredLineText compare against the box's current text. StoreValue adds values to a
 * SettingsTransaction, and StoreSettings commits it in one step.
 */
#include "desktop/settings/SettingsControls.h"

#include "common/SettingsTransaction.h"
#include "common/SharedFile.h"
#include "desktop/foundation/TypingLimit.h"
#include "desktop/foundation/WindowUtilities.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

QPushButton* LinkButton(const QString& text, QWidget* parent)
{
    auto* link = new QPushButton(text, parent);
    link->setFlat(true);
    link->setAutoDefault(false);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { color: #1a4fa0; text-decoration: underline; "
                                       "text-align: left; border: none; padding: 2px; }"
                                       "QPushButton:disabled { color: palette(mid); }"));
    return link;
}

QString ShownLines(const QString& stored)
{
    // The copy is needed because replace works in place. For example, "a\r\nb" becomes "a\nb",
    // while a lone "\r" is left as it is.
    return QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void ShowStoredLines(QPlainTextEdit* box, const QString& stored)
{
    box->setPlainText(ShownLines(stored));
}

QString StoredLines(const QPlainTextEdit* box, const QString& stored)
{
    // Unchanged, the stored bytes go back as they were, lone line feeds too.
    // The box turns a lone CR into a line break of its own.
    const auto breaks = [](QString text) {
        // Both sides are normalised the same way before comparing. Stored "a\rb" against shown
        // "a\nb" compare equal, so the stored text is returned unchanged.
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    };
    const QString shown = box->toPlainText();
    if (breaks(shown) == breaks(stored))
        return stored;
    return TypingLimit::withCrLf(shown);
}

std::optional<QString> StoredLines(const QPlainTextEdit* box, const std::optional<QString>& stored)
{
    // A missing value with an empty box stays missing. Once anything is typed, the missing value
    // is compared as an empty string.
    if (!stored && box->toPlainText().isEmpty())
        return std::nullopt;
    return StoredLines(box, stored.value_or(QString()));
}

namespace {

// What a line box was filled with: the stored value and the text the box
// made of it (a box may cut or change what it is given).
class FilledFrom : public QObject {
public:
    // Parented to the box, so it dies with it. shown is read after the box has already taken the
    // new text.
    FilledFrom(QLineEdit* box, const std::optional<QString>& stored)
        : QObject(box)
        , stored(stored)
        , shown(box->text())
    {
    }
    std::optional<QString> stored;
    QString shown;
};

} // namespace

void ShowStoredText(QLineEdit* box, const std::optional<QString>& stored)
{
    ShowStoredText(box, stored, stored.value_or(QString()));
}

void ShowStoredText(QLineEdit* box, const std::optional<QString>& stored, const QString& shown)
{
    box->setText(shown);
    // The old record is removed first because HelperOf returns the first FilledFrom it finds.
    delete HelperOf<FilledFrom>(box);
    // Created after setText, so shown holds what the box really kept (for instance text cut by a
    // length limit), not what it was given.
    new FilledFrom(box, stored);
}

bool ShowsStoredText(const QLineEdit* box)
{
    const FilledFrom* filled = HelperOf<FilledFrom>(box);
    // A box that was never filled has no record and reads as not showing its stored text.
    return filled && box->text() == filled->shown;
}

void SettleStoredText(QLineEdit* box)
{
    // Refilling with the current text makes that text the new stored value for later OKs.
    if (!ShowsStoredText(box))
        ShowStoredText(box, box->text());
}

std::optional<QString> StoredLineText(const QLineEdit* box)
{
    const FilledFrom* filled = HelperOf<FilledFrom>(box);
    // Example: filled from nullopt, with the box still empty, this gives nullopt; after the person
    // types "x" it gives "x".
    if (filled && box->text() == filled->shown)
        return filled->stored;
    return box->text();
}

void StoreValue(
    SettingsTransaction& changes, const StoredSetting& setting, const std::optional<QString>& value)
{
    if (value)
        changes.set(setting, *value);
}

std::optional<int> StoredNumber(const QString& text)
{
    // Empty reads as 0, but whitespace alone is trimmed to "" and then fails toInt. So " 42 "
    // gives 42, while "4x" and "  " give nullopt.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

bool StoreSettings(DialogProvider& dialogs, SettingsTransaction& changes)
{
    if (changes.commit())
        return true;
    // The failure is recorded with SharedFile before the message is shown.
    SharedFile::setWriteFailure(changes.failure());
    ShowWriteFailure(dialogs, QStringLiteral("The settings could not be saved"));
    return false;
}

bool IsTicked(const QCheckBox* box)
{
    // A grey (PartiallyChecked) box counts as not ticked.
    return box->checkState() == Qt::Checked;
}
