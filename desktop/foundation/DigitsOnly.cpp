#include "desktop/foundation/DigitsOnly.h"

#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/cTextBoxXP.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int kDigitsBalloonTitle = 15;
constexpr int kDigitsBalloonText = 16;

// Whether the box would put the key's text in, as a line box judges it:
// Ctrl (with or without Shift) only makes shortcuts, and control
// characters (Enter, Escape, Tab, Backspace) type nothing.
bool typesText(const QKeyEvent* key)
{
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format)
        return true;
    if (key->modifiers() == Qt::ControlModifier
        || key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse || first.isHighSurrogate();
}

} // namespace

DigitsOnly::DigitsOnly(QLineEdit* box, cTextBoxXP& balloon)
    : QObject(box)
    , m_box(box)
    , m_balloon(balloon)
{
    box->installEventFilter(this);
}

bool DigitsOnly::isDigits(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void DigitsOnly::showBalloon()
{
    m_balloon.setTextBox(m_box);
    ShowTextBoxBalloon(m_balloon, g_sTrans(kDigitsBalloonTitle), g_sTrans(kDigitsBalloonText));
}

bool DigitsOnly::refuse(const QString& text)
{
    if (isDigits(text))
        return false;
    showBalloon();
    return true;
}

void DigitsOnly::pasteChecked()
{
    if (!refuse(QGuiApplication::clipboard()->text()))
        m_box->paste();
}

bool DigitsOnly::contextMenu(const QPoint& globalPos)
{
    // The box's own menu, its Paste judged as the keys' is.
    QMenu* menu = m_box->createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // Qt connects it by name (6.4) or, in later versions, by pointer.
        const bool paste = QObject::disconnect(action, SIGNAL(triggered()), m_box, SLOT(paste()))
            || QObject::disconnect(action, &QAction::triggered, m_box, &QLineEdit::paste);
        if (paste)
            connect(action, &QAction::triggered, this, &DigitsOnly::pasteChecked);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    return true;
}

bool DigitsOnly::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box || m_box->isReadOnly())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste))
            return refuse(clipboard->text());
        return typesText(key) && refuse(key->text());
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasText() || !refuse(drop->mimeData()->text()))
            return false;
        drop->ignore();
        // The box stops showing where the text would have gone.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(m_box, &leave);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // X11's middle button pastes the selection.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::MiddleButton && clipboard->supportsSelection()
            && refuse(clipboard->text(QClipboard::Selection));
    }
    case QEvent::InputMethod: {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        if (!refuse(input->commitString()))
            return false;
        // What was being composed goes with the refused text.
        QInputMethodEvent cleared;
        QCoreApplication::sendEvent(m_box, &cleared);
        return true;
    }
    case QEvent::ContextMenu:
        return m_box->contextMenuPolicy() == Qt::DefaultContextMenu
            && contextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    default:
        return false;
    }
}

#include "moc_DigitsOnly.cpp"
