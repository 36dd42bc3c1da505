#pragma once

#include <QString>

class DialogProvider;
class frmContact;

// Readies the editor for the stored contact named contactName, to be saved
// back at record recordNumber, the cursor in the contact name. A name that
// no record bears any more is said through dialogs, the editor is emptied,
// and false tells the opener not to show it.
bool PrepareContactEdit(
    frmContact& form, DialogProvider& dialogs, const QString& contactName, qint32 recordNumber);

// Readies the editor for a new contact, each text that is not empty filling
// its box, the cursor in the contact name.
void PrepareNewContact(
    frmContact& form, const QString& callerName, const QString& callerNumber, const QString& contactName);
