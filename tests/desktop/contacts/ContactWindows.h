/*
 * Window registry for the contact tests: each open call appends a text describing the request to
 * opened, using "New", "Edit|name|record", "Dialer|number", "Search|name|number" or the bare
 * window name. When realEditor is set and the window is frmContact, it also prepares a single
 * lazily created editor as a new or edited contact and runs it modally. Because exec blocks,
 * callers must arrange to act on the modal before calling open. loaded reports that editor, and
 * unloadAll or the destructor deletes it.
 */
#pragma once

#include "desktop/contacts/frmContact.h"
#include "desktop/contacts/mdlContactList.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/WindowRegistry.h"

#include <QPointer>
#include <QStringList>

// The contact windows' registry in these tests: every opening is kept as
// "New", "Edit|name|record", "Dialer|number" or "Search|name|number"; with
// realEditor the contact editor also opens for real, one for the test, as
// the program's registry opens it.
class ContactWindows final : public WindowRegistry {
public:
    explicit ContactWindows(DesktopState& state, bool realEditor = false)
        : realEditor(realEditor)
        , m_state(state)
    {
    }
    ~ContactWindows() override { unloadAll(); }

    void open(const QString& name, const WindowRequest& request = {}) override
    {
        if (name == u"frmContact") {
            // An edit request is recognised by its record number; without one the request counts
            // as a new contact.
            opened << (request.contactRecord
                    ? QStringLiteral("Edit|%1|%2").arg(request.contactName).arg(*request.contactRecord)
                    : QStringLiteral("New"));
        } else if (name == u"frmDialer") {
            opened << QStringLiteral("Dialer|") + request.callerNumber.value_or(QString());
        } else if (name == u"frmSearch") {
            opened << QStringLiteral("Search|%1|%2")
                          .arg(request.callerName, request.callerNumber.value_or(QString()));
        } else {
            opened << name;
        }
        if (!realEditor || name != u"frmContact")
            return;
        frmContact& form = editorWindow();
        // For an edit, the editor is shown only if PrepareContactEdit returns true; the comma
        // operator discards PrepareNewContact's result, so a new contact is always shown.
        const bool show = request.contactRecord
            ? PrepareContactEdit(
                form, m_state.services.Dialogs(), request.contactName, *request.contactRecord)
            : (PrepareNewContact(
                   form, request.callerName, request.callerNumber.value_or(QString()), request.contactName),
                true);
        if (show)
            form.exec();
    }
    void load(const QString&) override { }
    // The QPointer reads null once the editor is deleted, so a deleted editor is never handed out.
    QWidget* loaded(const QString& name) const override { return name == u"frmContact" ? editor : nullptr; }
    // Deleting through a null pointer does nothing, so repeated calls are harmless.
    void unloadAll() override { delete editor.data(); }

    // Reuses the same editor for every open until it is deleted.
    frmContact& editorWindow()
    {
        if (!editor)
            editor = new frmContact(m_state);
        return *editor;
    }

    bool realEditor;
    QStringList opened;
    QPointer<frmContact> editor;

private:
    DesktopState& m_state;
};
