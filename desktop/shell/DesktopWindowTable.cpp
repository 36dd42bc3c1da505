// The desktop's windows by name: what makes each, whether it runs modally,
// whether the program keeps one of it, and the page it opens on.
#include "desktop/shell/DesktopWindows.h"

#include "common/SettingsTable.h"
#include "desktop/calls/frmCallDetails.h"
#include "desktop/calls/frmDialer.h"
#include "desktop/calls/frmLog.h"
#include "desktop/calls/frmSearch.h"
#include "desktop/contacts/frmContact.h"
#include "desktop/contacts/frmContactList.h"
#include "desktop/contacts/mdlContactList.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/foundation/LastCalls.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/foundation/Translation.h"
#include "desktop/settings/MainDevices.h"
#include "desktop/settings/frmAbout.h"
#include "desktop/settings/frmAccess.h"
#include "desktop/settings/frmCallerID.h"
#include "desktop/settings/frmEvents.h"
#include "desktop/settings/frmForward.h"
#include "desktop/settings/frmInfo.h"
#include "desktop/settings/frmMailDetails.h"
#include "desktop/settings/frmProperties.h"
#include "desktop/settings/frmSmtp.h"
#include "desktop/settings/frmTranser.h"
#include "desktop/shell/ControlGallery.h"
#include "desktop/shell/frmMessenger.h"
#include "desktop/shell/frmSysTray.h"
#include "platform/grid/vbalGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// A window with a tab strip shows the asked tab.
template<typename Window>
std::function<bool(QWidget&, const WindowRequest&)> tabPage()
{
    // The returned prepare casts to Window, so it may be used only by entries whose make builds
    // that type. It never refuses, so the window is always shown. An empty page leaves the tab as
    // it was.
    return [](QWidget& window, const WindowRequest& request) {
        if (!request.page.isEmpty())
            static_cast<Window&>(window).TabControl1->SelectTab(request.page);
        return true;
    };
}

} // namespace

// Builds the entry list once, from the constructor. Every make, prepare and release lambda that
// captures this reaches the registry's state and links, so the entries must not outlive it.
// entry() returns the first entry with a given name, so a repeated name would hide the later one.
std::vector<WindowEntry> DesktopWindows::table()
{
    std::vector<WindowEntry> entries;
    const auto add = [&entries](WindowEntry entry) { entries.push_back(std::move(entry)); };

    // The settings windows the program keeps loaded from its start.
    add({.name = QStringLiteral("frmProperties"),
        .singleInstance = true,
        .firstPage = QStringLiteral("1"),
        .make = [this](const WindowRequest&) { return new frmProperties(m_state, client(), *this); },
        .reload = [](QWidget& window) { static_cast<frmProperties&>(window).LoadProperties(); },
        .prepare =
            [](QWidget& window, const WindowRequest& request) {
                // The tree's node by number; anything else shows no page.
                bool ok = false;
                // When no page is asked, prepare in DesktopWindows passes firstPage "1", so node
                // is 1 and OpenPage(0) runs. "3" gives OpenPage(2). A text that is not a number
                // gives ok false and OpenPage(-1).
                const int node = request.page.toInt(&ok);
                static_cast<frmProperties&>(window).OpenPage(ok ? node - 1 : -1);
                return true;
            }});
    // A kept window. With no page asked, prepare receives "IncommingCallEvents" and selects that
    // tab.
    add({.name = QStringLiteral("frmEvents"),
        .singleInstance = true,
        .firstPage = QStringLiteral("IncommingCallEvents"),
        .make = [this](const WindowRequest&) { return new frmEvents(m_state, client()); },
        .reload = [](QWidget& window) { static_cast<frmEvents&>(window).ReloadStored(); },
        .prepare = tabPage<frmEvents>()});
    // A kept window with no firstPage, so unless a page is asked its tab stays where it was left.
    add({.name = QStringLiteral("frmContact"),
        .singleInstance = true,
        .make = [this](const WindowRequest&) { return new frmContact(m_state); },
        // The event and forwarding defaults a new contact starts with.
        .reload = [](QWidget& window) { static_cast<frmContact&>(window).ResetContactForm(); },
        .prepare =
            [this](QWidget& window, const WindowRequest& request) {
                auto& form = static_cast<frmContact&>(window);
                // A request carrying a contact record edits that contact, and PrepareContactEdit
                // may refuse. Returning false then makes open leave the window hidden. Without a
                // record a new contact is started from the caller's name and number, with a
                // missing number passed as empty text.
                if (request.contactRecord) {
                    if (!PrepareContactEdit(
                            form, m_state.services.Dialogs(), request.contactName, *request.contactRecord))
                        return false;
                } else {
                    PrepareNewContact(form, request.callerName, request.callerNumber.value_or(QString()),
                        request.contactName);
                }
                // The tab is selected after the form is filled, whichever branch ran.
                if (!request.page.isEmpty())
                    form.TabControl1->SelectTab(request.page);
                return true;
            }});

    // Made at each opening.
    add({.name = QStringLiteral("frmContactList"), .make = [this](const WindowRequest& request) {
             // A new window is made at each opening, parented to the opener.
             return new frmContactList(m_state.services, m_state.stores, *this, request.owner);
         }});
    add({.name = QStringLiteral("frmAccess"), .make = [this](const WindowRequest& request) {
             // From what is stored.
             return new frmAccess(m_state.services, client(), request.owner);
         }});
    add({.name = QStringLiteral("frmForward"),
        .make =
            [this](const WindowRequest& request) {
                // mailQueue() answers null under --window, so the window then gets no mail queue.
                return new frmForward(m_state.services, m_state.stores, mailQueue(), request.owner);
            },
        .prepare = tabPage<frmForward>()});
    add({.name = QStringLiteral("frmAbout"), .make = [this](const WindowRequest& request) {
             // The icon comes from the tray's default and the installation id from the shared
             // state.
             return new frmAbout(
                 m_state.services, frmSysTray::DefaultIcon(), m_state.sInstallationId, request.owner);
         }});
    add({.name = QStringLiteral("frmTranser"), .make = [this](const WindowRequest& request) {
             return new frmTranser(m_state.services, request.owner);
         }});
    add({.name = QStringLiteral("frmCallDetails"), .make = [this](const WindowRequest& request) {
             // A caller can hand its own grid, and the window then reads the call from that grid.
             vbalGrid* calls = request.calls;
             // Without a grid, the registry's own grid is used. recentCalls makes it once and
             // unloadAll frees it. Its headers and last calls are loaded again at each such
             // opening, so it reflects the calls as they are now.
             if (!calls) {
                 // The recent calls' first one, from a list of its own.
                 calls = &recentCalls();
                 SetCallsHeaders(*calls, CallGrid::Main);
                 LoadLastCalls(*calls, m_state.services.MainWindow());
             }
             // The grid is handed over after construction, before prepare and show.
             auto* window = new frmCallDetails(m_state, *this, request.owner);
             window->SetGrid(calls);
             return window;
         }});
    add({.name = QStringLiteral("frmDialer"),
        .make
        = [this](const WindowRequest& request) { return new frmDialer(m_state, client(), request.owner); },
        .prepare =
            [](QWidget& window, const WindowRequest& request) {
                // The contact list's number instead of the last one dialled.
                if (request.callerNumber)
                    static_cast<frmDialer&>(window).SetNumber(*request.callerNumber);
                // With no number in the request, the dialler keeps what its constructor put in.
                return true;
            }});
    add({.name = QStringLiteral("frmSearch"),
        .make = [this](const WindowRequest& request) { return new frmSearch(m_state, *this, request.owner); },
        .prepare =
            [](QWidget& window, const WindowRequest& request) {
                // Boxes filled; no search runs.
                auto& search = static_cast<frmSearch&>(window);
                // A missing number leaves the number box empty.
                search.txtCallerName->setText(request.callerName);
                search.txtCallerNumber->setText(request.callerNumber.value_or(QString()));
                return true;
            }});
    add({.name = QStringLiteral("frmLog"), .make = [this](const WindowRequest& request) {
             return new frmLog(m_state.services, request.owner);
         }});
    add({.name = QStringLiteral("frmCallerID"),
        .make =
            [this](const WindowRequest& request) {
                ServiceClient* link = client();
                // This block runs only under --window while no own link exists yet. client()
                // answers m_ownLink then, so once linkOfTheWindowAlone has made it, later openings
                // skip the block and do not reread the stored settings.
                if (m_runningAlone && !link) {
                    // Alone, it still takes the line from the service while it
                    // is open; the line state it gives back is the stored one.
                    link = linkOfTheWindowAlone();
                    const QString stored = SettingText(Setting::cmbLineStat);
                    // Stored "2" sets bAutoMode and leaves bLineOff false. Stored "0" clears both.
                    // Any other stored value sets bLineOff with bAutoMode false.
                    m_state.bAutoMode = stored == u"2";
                    m_state.bLineOff = stored != u"0" && stored != u"2";
                    m_state.sTimeOn = SettingText(Setting::txtTimeOn);
                    m_state.sTimeOff = SettingText(Setting::txtTimeOff);
                }
                // Opened from the properties window, over it.
                QWidget* owner = request.owner;
                // With no owner given, the kept frmProperties is used, made hidden first if it is
                // not loaded yet. That is what lets the prepare below find a frmProperties parent.
                if (!owner)
                    owner = single(*entry(QStringLiteral("frmProperties")), {});
                return new frmCallerID(m_state, link, owner);
            },
        .prepare =
            [](QWidget& window, const WindowRequest&) {
                auto& setup = static_cast<frmCallerID&>(window);
                auto* properties = qobject_cast<frmProperties*>(setup.parentWidget());
                // The set-up opens on the modem device chosen in the properties' combo box. When
                // the parent is some other widget, qobject_cast gives null and an empty name is
                // passed.
                setup.Open(properties ? properties->cmbModemDev->currentText() : QString());
                return true;
            },
        .release =
            [](QWidget* window) {
                // The line state goes back as at any closing (once, if it closed).
                if (window)
                    static_cast<frmCallerID*>(window)->cmdCancel_Click();
            }});

    // Opened by other windows of their own folder; here for --window.
    add({.name = QStringLiteral("frmInfo"), .make = [this](const WindowRequest& request) {
             // As the device details show the line chosen on the devices page.
             auto* properties
                 = static_cast<frmProperties*>(single(*entry(QStringLiteral("frmProperties")), {}));
             // frmInfo is made anew at each opening, while the properties window is the kept one,
             // made hidden if needed.
             auto* info = new frmInfo(m_state.services, request.owner);
             QString line = properties->cmbModemDev->currentText();
             // When no device is chosen, the combo box's first item is used.
             if (line.isEmpty())
                 line = properties->cmbModemDev->itemText(0);
             ShowPlainText(info->lblTitle, line);
             // The details text is built for that same line from the Tapi1 device list, so it
             // matches the title.
             info->txtDetails->setPlainText(ModemDeviceDetails(m_state.services.Devices().Tapi1(), line));
             return info;
         }});
    add({.name = QStringLiteral("frmMailDetails"), .make = [this](const WindowRequest& request) {
             return new frmMailDetails(m_state.services, request.owner);
         }});
    add({.name = QStringLiteral("frmSmtp"), .make = [this](const WindowRequest& request) {
             return new frmSmtp(m_state.services, request.owner);
         }});
    // This entry is not modal, so open appends it to the windows shown beside. It reuses the
    // program's pop-up rather than making one. With no pop-up, make returns null and open shows
    // nothing.
    add({.name = QStringLiteral("frmMessenger"),
        .modal = false,
        .make = [this](const WindowRequest&) -> QWidget* {
            // The pop-up as the events window's preview shows it, placed at once.
            if (!m_popUp)
                return nullptr;
            m_popUp->Load();
            m_popUp->SetTitle(g_sTrans(802));
            // The three flags are set after Load and before Display, which places the pop-up. The
            // widget returned is the pop-up's own window.
            m_popUp->bAnimate = false;
            m_popUp->bClose = false;
            m_popUp->bTest = true;
            m_popUp->Display();
            return m_popUp->window();
        },
        .release =
            [this](QWidget*) {
                // Unload runs only when a pop-up was given.
                if (m_popUp)
                    m_popUp->Unload();
            }});
    // Not modal. Each opening makes a new gallery, and it is held in the windows shown beside
    // until unloadAll.
    add({.name = QStringLiteral("ControlGallery"),
        .modal = false,
        .make = [this](const WindowRequest& request) {
            return new ControlGallery(m_state.services, request.owner);
        }});
    return entries;
}
