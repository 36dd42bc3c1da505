#include "desktop/foundation/DialogButtons.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPointer>
#include <QPushButton>

namespace {

// A shown button box makes its accept button the window's default when no
// other button is; a window that has none (Enter is no OK there) keeps it so.
class PlacingButtonBox : public QDialogButtonBox {
public:
    PlacingButtonBox(QWidget* parent, QPushButton* ok)
        : QDialogButtonBox(parent)
        , m_ok(ok)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        const bool wasDefault = m_ok && m_ok->isDefault();
        const bool handled = QDialogButtonBox::event(event);
        if (event->type() == QEvent::Show && m_ok && !wasDefault)
            m_ok->setDefault(false);
        return handled;
    }

private:
    QPointer<QPushButton> m_ok;
};

} // namespace

QDialogButtonBox* DialogButtons(QWidget* parent, QPushButton* ok, QPushButton* cancel, QPushButton* help)
{
    auto* box = new PlacingButtonBox(parent, ok);
    box->setObjectName(QStringLiteral("buttonBox"));
    box->addButton(ok, QDialogButtonBox::AcceptRole);
    if (cancel)
        box->addButton(cancel, QDialogButtonBox::RejectRole);
    if (help)
        box->addButton(help, QDialogButtonBox::HelpRole);
    return box;
}
