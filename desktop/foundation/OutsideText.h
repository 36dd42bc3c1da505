#pragma once

#include <QString>

class QLabel;
class QWidget;

// Texts that come from outside (a caller's name and number, a contact's
// fields, a note, a journal line, a mail server's answer, a file name) are
// shown as they are, never read as markup. (WithOwnDirection keeps one from
// turning the order of the texts around it.)

// Sets the label's text and keeps it from being read as rich text.
void ShowPlainText(QLabel* label, const QString& text);

// A tooltip that shows the text as it is. Qt reads a tooltip as rich text
// when it looks like markup; such a text is escaped inside markup of our own.
QString PlainToolTip(const QString& text);
void SetPlainToolTip(QWidget* widget, const QString& text);

// The text for a place that reads markup (some notification areas do).
QString EscapedForMarkup(const QString& text);

class QPixmap;

// A contact's picture in its label: as large as the label allows, with its
// own proportions, centred.
void ShowPictureKeepingAspect(QLabel* label, const QPixmap& picture);
