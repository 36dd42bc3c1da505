/*
 * Opens the calls windows. Each free function builds one modal dialog on the stack, fills it and
 * runs exec, so the window is destroyed when exec returns. CallsWindowOpeners registers its two
 * nested openers as the contact list's and the settings' hooks while it lives. It unsets both
 * hooks when it is destroyed.
 */
#include "desktop/calls/CallsOpeners.h"

#include "desktop/calls/frmCallDetails.h"
#include "desktop/calls/frmDialer.h"
#include "desktop/calls/frmLog.h"
#include "desktop/calls/frmSearch.h"
#include "desktop/contacts/ContactListOpeners.h"
#include "desktop/contacts/mdlContactList.h"
#include "desktop/settings/SettingsOpeners.h"
#include "desktop/settings/frmCallerID.h"

#include <QLineEdit>

// The new contact starts with empty fields, and owner is not used.
void CallsWindowOpeners::ContactList::NewContact(QWidget*)
{
    ::NewContact(m_state, QString(), QString(), QString());
}

void CallsWindowOpeners::ContactList::OpenContactForEdit(QWidget*, const QString& contactName,
    qint32 recordNumber, const QString& callerName, const QString& callerNumber)
{
    ::OpenContactForEdit(m_state, contactName, recordNumber, callerName, callerNumber);
}

// owner and client are passed on in the free function's argument order.
void CallsWindowOpeners::ContactList::ShowDialer(QWidget* owner, ServiceClient* client, const QString& number)
{
    ::ShowDialer(m_state, client, owner, number);
}

void CallsWindowOpeners::ContactList::ShowSearch(
    QWidget* owner, const QString& callerName, const QString& callerNumber)
{
    ::ShowSearch(m_state, owner, callerName, callerNumber);
}

void CallsWindowOpeners::Settings::ShowJournal(QWidget* owner)
{
    ShowJournalViewer(m_state.services, owner);
}

void CallsWindowOpeners::Settings::ShowCallerIdSetup(QWidget* owner, ServiceClient* client)
{
    ShowCallerIDSetup(m_state, owner, client);
}

CallsWindowOpeners::CallsWindowOpeners(DesktopState& state)
    : m_contactList(state)
    , m_settings(state)
{
    // Members are constructed before this body runs, so the registered objects are complete.
    SetContactListOpeners(&m_contactList);
    SetSettingsOpeners(&m_settings);
}

CallsWindowOpeners::~CallsWindowOpeners()
{
    SetContactListOpeners(nullptr);
    SetSettingsOpeners(nullptr);
}

void ShowCallDetails(DesktopState& state, vbalGrid& grid, QWidget* owner)
{
    // A local dialog: it is destroyed when this function returns after exec.
    frmCallDetails window(state, owner);
    window.SetGrid(&grid);
    window.exec();
}

void ShowDialer(
    DesktopState& state, ServiceClient* client, QWidget* owner, const std::optional<QString>& number)
{
    frmDialer window(state, client, owner);
    // A number is written into the dialer only when one is given; otherwise the dialer keeps what
    // it shows by itself.
    if (number)
        window.SetNumber(*number);
    window.exec();
}

void ShowSearch(DesktopState& state, QWidget* owner, const QString& callerName, const QString& callerNumber)
{
    frmSearch window(state, owner);
    // The boxes are filled before exec, and no search is started here.
    window.txtCallerName->setText(callerName);
    window.txtCallerNumber->setText(callerNumber);
    window.exec();
}

void ShowJournalViewer(const DesktopServices& services, QWidget* owner)
{
    frmLog window(services, owner);
    window.exec();
}
