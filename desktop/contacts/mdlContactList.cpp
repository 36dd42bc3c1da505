#include "desktop/contacts/mdlContactList.h"

#include "desktop/contacts/frmContact.h"
#include "desktop/foundation/ContactStore.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlFunctions.h"

#include <QLineEdit>

bool PrepareContactEdit(
    frmContact& form, DialogProvider& dialogs, const QString& contactName, qint32 recordNumber)
{
    form.NewOrEdit = QStringLiteral("EDIT");
    form.OriginalContact = contactName;
    form.ContactListIndex = recordNumber;
    ContactRecord record;
    if (GetContactRecordByName(contactName, record) < 0) {
        // The file changed since the caller read it: showing whatever record
        // was read last would save one contact over another.
        ShowMessage(dialogs, ReplacePlaceholder(g_sTrans(846), contactName), false);
        form.ResetContactForm();
        return false;
    }
    form.LoadContact(record);
    // The first letters typed land in the name, and Space ticks nothing unseen.
    form.txtContactName->setFocus();
    return true;
}

void PrepareNewContact(
    frmContact& form, const QString& callerName, const QString& callerNumber, const QString& contactName)
{
    form.NewOrEdit = QStringLiteral("NEW");
    if (!callerName.isEmpty())
        form.txtCallerName->setText(callerName);
    if (!callerNumber.isEmpty())
        form.txtCallerNumber->setText(callerNumber);
    if (!contactName.isEmpty())
        form.txtContactName->setText(contactName);
    form.txtContactName->setFocus();
}
