#include "desktop/foundation/TypingLimit.h"

#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/cTextBoxXP.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

TypingLimit::TypingLimit(
    QWidget* box, int limit, cTextBoxXP& balloon, const QString& title, const QString& text)
    : QObject(box)
    , m_box(box)
    , m_limit(limit)
    , m_balloon(balloon)
    , m_title(title)
    , m_text(text)
{
    box->installEventFilter(this);
}

QString TypingLimit::withCrLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

QString TypingLimit::storedText(const QWidget* box)
{
    QString text;
    if (const auto* line = qobject_cast<const QLineEdit*>(box))
        text = line->text();
    else if (const auto* lines = qobject_cast<const QPlainTextEdit*>(box))
        text = lines->toPlainText();
    return withCrLf(text);
}

namespace {

// Whether the key would add text to the box. Keys that deliver no character
// (arrows, Delete, Home), shortcuts and the keys that move on or answer the
// window (Tab, Return in a line box, Escape) never lengthen the text, so
// they keep working at the limit.
bool typesInto(const QWidget* box, const QKeyEvent* key)
{
    if (key->matches(QKeySequence::Paste))
        return true;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return false;
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    if (text.front().unicode() >= 0x20 && text.front().unicode() != 0x7F)
        return true;
    // Only a multi-line box takes a line break, or a tab that does not move on.
    const auto* lines = qobject_cast<const QPlainTextEdit*>(box);
    if (!lines)
        return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return true;
    return key->key() == Qt::Key_Tab && !lines->tabChangesFocus();
}

// What the key puts in place of the selection, as stored: Return in a
// multi-line box is a line break, stored as CR LF.
QString insertedText(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return QStringLiteral("\r\n");
    return key->text();
}

// The box's text without its selection, which typing replaces, as stored.
QString keptText(const QWidget* box)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(box)) {
        QString text = line->text();
        if (line->hasSelectedText())
            text.remove(line->selectionStart(), line->selectionLength());
        return text;
    }
    if (const auto* lines = qobject_cast<const QPlainTextEdit*>(box)) {
        QString text = lines->toPlainText();
        const QTextCursor cursor = lines->textCursor();
        text.remove(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
        return TypingLimit::withCrLf(text);
    }
    return {};
}

} // namespace

bool TypingLimit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!typesInto(m_box, key))
        return false;
    // Judged on the text that would result: a full box takes a key over its
    // selection. A paste is the window's own check's to refuse, unless the
    // box is full without it.
    const qsizetype kept = keptText(m_box).toUtf8().size();
    const qsizetype added = key->matches(QKeySequence::Paste) ? 1 : insertedText(key).toUtf8().size();
    if (kept + added <= m_limit)
        return false;
    m_balloon.setTextBox(m_box);
    ShowTextBoxBalloon(m_balloon, m_title, m_text);
    return true;
}

#include "moc_TypingLimit.cpp"
