/*
 * Supplies the contact list's window openers. A recording base appends one line per opening to
 * opened. An editor variant opens the real contact editor over DesktopState and records the other
 * openings. A fallback records each opening and writes a one-time notice to stderr. installed()
 * holds the single installed pointer: SetContactListOpeners sets it, and CurrentContactListOpeners
 * reads it on every call, so a change takes effect at the next opening.
 */
#include "desktop/contacts/ContactListOpeners.h"

#include "desktop/contacts/mdlContactList.h"

#include <cstdio>

namespace {

// said lives in the calling object, so each message is written at most once per flag for the life
// of that object.
void sayOnce(bool& said, const char* what)
{
    if (said)
        return;
    said = true;
    // Flushed at once, so the line shows even if the program ends soon after.
    std::fprintf(stderr, "Ringvale: %s is not part of this program yet\n", what);
    std::fflush(stderr);
}

// Nothing installed: every opening is kept and said once.
class MissingOpeners final : public RecordedContactListOpeners {
public:
    // Records first, through the base, then warns. NewContact and OpenContactForEdit share
    // m_editorSaid, so the editor gets one notice between them.
    void NewContact(QWidget* owner) override
    {
        RecordedContactListOpeners::NewContact(owner);
        sayOnce(m_editorSaid, "the contact editor");
    }
    void OpenContactForEdit(QWidget* owner, const QString& contactName, qint32 recordNumber,
        const QString& callerName, const QString& callerNumber) override
    {
        RecordedContactListOpeners::OpenContactForEdit(
            owner, contactName, recordNumber, callerName, callerNumber);
        sayOnce(m_editorSaid, "the contact editor");
    }
    void ShowDialer(QWidget* owner, ServiceClient* client, const QString& number) override
    {
        RecordedContactListOpeners::ShowDialer(owner, client, number);
        sayOnce(m_dialerSaid, "the dialer");
    }
    void ShowSearch(QWidget* owner, const QString& callerName, const QString& callerNumber) override
    {
        RecordedContactListOpeners::ShowSearch(owner, callerName, callerNumber);
        sayOnce(m_searchSaid, "the call search window");
    }

private:
    bool m_editorSaid = false;
    bool m_dialerSaid = false;
    bool m_searchSaid = false;
};

// A function-local static, so the pointer is null until something installs openers; returning a
// reference lets SetContactListOpeners assign it.
ContactListOpeners*& installed()
{
    static ContactListOpeners* openers = nullptr;
    return openers;
}

} // namespace

ContactEditorOpeners::ContactEditorOpeners(DesktopState& state)
    : m_state(state)
{
}

// Editor openings are not added to opened here, only the dialer and the search are; the owner is
// not used.
void ContactEditorOpeners::NewContact(QWidget*)
{
    ::NewContact(m_state, QString(), QString(), QString());
}

void ContactEditorOpeners::OpenContactForEdit(QWidget*, const QString& contactName, qint32 recordNumber,
    const QString& callerName, const QString& callerNumber)
{
    ::OpenContactForEdit(m_state, contactName, recordNumber, callerName, callerNumber);
}

void ContactEditorOpeners::ShowDialer(QWidget* owner, ServiceClient* client, const QString& number)
{
    RecordedContactListOpeners::ShowDialer(owner, client, number);
    sayOnce(m_dialerSaid, "the dialer");
}

void ContactEditorOpeners::ShowSearch(QWidget* owner, const QString& callerName, const QString& callerNumber)
{
    RecordedContactListOpeners::ShowSearch(owner, callerName, callerNumber);
    sayOnce(m_searchSaid, "the call search window");
}

void RecordedContactListOpeners::NewContact(QWidget*)
{
    opened << QStringLiteral("New");
}

void RecordedContactListOpeners::OpenContactForEdit(QWidget*, const QString& contactName, qint32 recordNumber,
    const QString& callerName, const QString& callerNumber)
{
    // Fields joined with '|': contact "Home", record 7, caller "Desk" and number 555 give
    // "Edit|Home|7|Desk|555".
    opened << QStringList{QStringLiteral("Edit"), contactName, QString::number(recordNumber), callerName,
        callerNumber}
                  .join(u'|');
}

void RecordedContactListOpeners::ShowDialer(QWidget*, ServiceClient*, const QString& number)
{
    opened << QStringLiteral("Dialer|") + number;
}

void RecordedContactListOpeners::ShowSearch(QWidget*, const QString& callerName, const QString& callerNumber)
{
    opened << QStringList{QStringLiteral("Search"), callerName, callerNumber}.join(u'|');
}

ContactListOpeners& CurrentContactListOpeners()
{
    // One fallback for the whole run, so its said flags and its opened list carry over from call
    // to call.
    static MissingOpeners missing;
    ContactListOpeners* openers = installed();
    return openers ? *openers : missing;
}

void SetContactListOpeners(ContactListOpeners* openers)
{
    // Not owned: the caller keeps the object alive while it is installed, and null brings back the
    // fallback.
    installed() = openers;
}
