#pragma once

#include <QObject>
#include <QString>

class QWidget;
class cTextBoxXP;

// Stops typing into a text box (line or multi-line) where the text would
// then hold more than limit bytes of UTF-8, line breaks counted as CR LF as
// they are stored: a key that would add a character, control characters
// included, is judged on the text with the selection it types over
// replaced, and when that is too long it is dropped and the balloon says
// why; Backspace always passes. Pasted text is not limited here, unless
// the box is full without its selection: the window's own check refuses it.
class TypingLimit : public QObject {
    Q_OBJECT
public:
    TypingLimit(QWidget* box, int limit, cTextBoxXP& balloon, const QString& title, const QString& text);

    // The text with every line break as CR LF, as text files and records hold it.
    static QString withCrLf(QString text);
    // The box's text (line or multi-line) with its line breaks as CR LF.
    static QString storedText(const QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_box;
    int m_limit;
    cTextBoxXP& m_balloon;
    QString m_title;
    QString m_text;
};
