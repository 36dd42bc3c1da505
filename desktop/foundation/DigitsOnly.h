#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class cTextBoxXP;

// Keeps a number box to the digits 0 to 9. A typed character that is no
// digit is refused, and so is a paste (keys, the box's menu, the middle
// button) or a drop whose text holds one: nothing changes and the balloon
// says "only digits". Keys that type nothing (Enter, Escape, Tab, arrows,
// Backspace) and shortcuts (Ctrl+A, C, X, Z) do what they do in any box, so
// Enter still presses the window's OK and Escape cancels.
class DigitsOnly : public QObject {
    Q_OBJECT
public:
    // Lives as long as the box; balloon is the window's, pointed at the box
    // before each showing.
    DigitsOnly(QLineEdit* box, cTextBoxXP& balloon);

    // Nothing but 0 to 9 (the empty text too).
    static bool isDigits(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the text was refused (and the balloon shown).
    bool refuse(const QString& text);
    void showBalloon();
    bool contextMenu(const QPoint& globalPos);
    void pasteChecked();

    QLineEdit* m_box;
    cTextBoxXP& m_balloon;
};
