#pragma once

#include "desktop/contacts/ContactListOpeners.h"
#include "desktop/settings/SettingsOpeners.h"

#include <QString>

#include <optional>

class QWidget;
class ServiceClient;
class vbalGrid;
struct DesktopServices;
struct DesktopState;

// How the calls windows are opened: each made for one opening over state,
// shown modally over owner, and gone when it closes.

// The call details of grid's selected row (the main list's or a search's).
void ShowCallDetails(DesktopState& state, vbalGrid& grid, QWidget* owner);
// The dialer, sending through client; the contact list gives the number its
// box shows instead of the last one dialled.
void ShowDialer(DesktopState& state, ServiceClient* client, QWidget* owner,
    const std::optional<QString>& number = std::nullopt);
// The call search, its name and number boxes filled; no search runs.
void ShowSearch(
    DesktopState& state, QWidget* owner, const QString& callerName = {}, const QString& callerNumber = {});
void ShowJournalViewer(const DesktopServices& services, QWidget* owner);

// While it lives, the contact list's editor, Dialer and Search and the
// properties window's journal and caller-ID buttons open these windows.
class CallsWindowOpeners {
public:
    explicit CallsWindowOpeners(DesktopState& state);
    ~CallsWindowOpeners();
    CallsWindowOpeners(const CallsWindowOpeners&) = delete;
    CallsWindowOpeners& operator=(const CallsWindowOpeners&) = delete;

private:
    class ContactList final : public ContactListOpeners {
    public:
        explicit ContactList(DesktopState& state)
            : m_state(state)
        {
        }
        void NewContact(QWidget* owner) override;
        void OpenContactForEdit(QWidget* owner, const QString& contactName, qint32 recordNumber,
            const QString& callerName, const QString& callerNumber) override;
        void ShowDialer(QWidget* owner, ServiceClient* client, const QString& number) override;
        void ShowSearch(QWidget* owner, const QString& callerName, const QString& callerNumber) override;

    private:
        DesktopState& m_state;
    };
    class Settings final : public SettingsOpeners {
    public:
        explicit Settings(DesktopState& state)
            : m_state(state)
        {
        }
        void ShowJournal(QWidget* owner) override;
        void ShowCallerIdSetup(QWidget* owner, ServiceClient* client) override;

    private:
        DesktopState& m_state;
    };

    ContactList m_contactList;
    Settings m_settings;
};
