#pragma once

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

// The text a person reads in a label or a tooltip, decided as Qt decides it:
// a text taken for rich text is shown as its markup renders. Only the
// document's plain text is asked for, so no image a text names is loaded.
inline QString RenderedText(const QString& text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString SeenText(const QLabel* label)
{
    return RenderedText(label->text(), label->textFormat());
}

// Tooltips are read as Qt::AutoText.
inline QString SeenToolTip(const QWidget* widget)
{
    return RenderedText(widget->toolTip(), Qt::AutoText);
}

// A label's whole text as a person can read it: its tooltip where the label
// shows it cut short.
inline QString SeenWholeText(const QLabel* label)
{
    return label->toolTip().isEmpty() ? SeenText(label) : SeenToolTip(label);
}
