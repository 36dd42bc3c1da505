/*
 * Keeps outside text from being read as markup: labels switch to plain text, and tooltips that Qt
 * would take for rich text are escaped and wrapped. Pictures are scaled to the label's contents,
 * keeping their proportions.
 */
#include "desktop/foundation/OutsideText.h"

#include <QLabel>
#include <QPixmap>
#include <QTextDocument>

void ShowPlainText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString PlainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // pre-wrap keeps the escaped text's spaces and line breaks as they came.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void SetPlainToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(PlainToolTip(text));
}

QString EscapedForMarkup(const QString& text)
{
    return text.toHtmlEscaped();
}

void ShowPictureKeepingAspect(QLabel* label, const QPixmap& picture)
{
    label->setScaledContents(false);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(
        picture.scaled(label->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
