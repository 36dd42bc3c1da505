#include "desktop/shell/DamagedStoreNotice.h"

#include "common/ProductTitle.h"
#include "desktop/foundation/StandardErrorNote.h"
#include "platform/SettingsStoreRepair.h"

#include <QMessageBox>

QMessageBox* RepairDamagedStore()
{
    const SettingsStoreRepair::Outcome outcome = SettingsStoreRepair::repairIfDamaged();
    const QString text = outcome.message();
    if (text.isEmpty())
        return nullptr;
    SayOnStandardError(text);
    auto* box = new QMessageBox(QMessageBox::Warning, ProductTitle(), text, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("DamagedStoreNotice"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    return box;
}

void ShowDamagedStoreNotice(QMessageBox* box, QWidget* window)
{
    if (!box)
        return;
    // The main window's own dialog: the window manager keeps it above it.
    if (window && window->isVisible() && box->parentWidget() != window)
        box->setParent(window, box->windowFlags());
    box->show();
    box->raise();
    box->activateWindow();
}
