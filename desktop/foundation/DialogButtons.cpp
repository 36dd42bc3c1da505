#include "desktop/foundation/DialogButtons.h"

#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* DialogButtons(QWidget* parent, QPushButton* ok, QPushButton* cancel, QPushButton* help)
{
    auto* box = new QDialogButtonBox(parent);
    box->setObjectName(QStringLiteral("buttonBox"));
    box->addButton(ok, QDialogButtonBox::AcceptRole);
    if (cancel)
        box->addButton(cancel, QDialogButtonBox::RejectRole);
    if (help)
        box->addButton(help, QDialogButtonBox::HelpRole);
    return box;
}
