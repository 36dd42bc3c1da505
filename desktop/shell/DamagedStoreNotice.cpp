#include "desktop/shell/DamagedStoreNotice.h"

#include "common/ProductTitle.h"
#include "desktop/foundation/StandardErrorNote.h"
#include "platform/SettingsStoreCheck.h"
#include "platform/SettingsStoreRepair.h"

#include <QMessageBox>

QMessageBox* RepairDamagedStore()
{
    const SettingsStoreRepair::Outcome outcome = SettingsStoreRepair::repairIfDamaged();
    QString text = outcome.message();
    // One that is no file of settings (a FIFO, a folder) is left alone and
    // read as empty: the person learns why every setting is missing.
    if (text.isEmpty()) {
        const SettingsStoreCheck::Result store = SettingsStoreCheck::check();
        if (store.state == SettingsStoreCheck::Result::State::Unreadable)
            text = store.problem;
    }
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
