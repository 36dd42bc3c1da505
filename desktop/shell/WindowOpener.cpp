#include "desktop/shell/WindowOpener.h"

#include "common/SharedUtilities.h"
#include "desktop/calls/CallsOpeners.h"
#include "desktop/contacts/frmContact.h"
#include "desktop/contacts/frmContactList.h"
#include "desktop/contacts/mdlContactList.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/settings/frmAbout.h"
#include "desktop/settings/frmAccess.h"
#include "desktop/settings/frmEvents.h"
#include "desktop/settings/frmForward.h"
#include "desktop/settings/frmProperties.h"
#include "desktop/settings/frmTranser.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmMAPI.h"
#include "desktop/shell/frmMain.h"
#include "desktop/shell/frmSysTray.h"

#include <QTreeWidget>

#include <cstdio>

namespace {

// A name no window carries is a fault of the caller: said, not hidden.
void SayUnknownWindow(const QString& name)
{
    std::fprintf(stderr, "Ringvale: there is no window named %s\n", qPrintable(name));
    std::fflush(stderr);
}

// The windows that talk to the service get the main window's client, which
// is there from its making on (the events window loads before the link);
// without a main window they send nothing.
ServiceClient* serviceClient()
{
    // The cast gives null when no main window is loaded or the loaded one is not a frmMain; the
    // windows then get no client.
    auto* main = dynamic_cast<frmMain*>(LoadedMainWindow());
    return main ? &main->client() : nullptr;
}

MailQueue* mailQueue()
{
    MainWindowFrame* main = LoadedMainWindow();
    // Null unless a main window is loaded, it has a link, and that link's mail part has a form.
    return main && main->link() ? main->link()->mail.MailForm() : nullptr;
}

// Nothing installed: every name is said, nothing opens.
class MissingWindowOpener final : public WindowOpener {
public:
    void Load(const QString& name) override { sayMissing(name); }
    void ShowModal(const QString& name, int, QWidget*) override { sayMissing(name); }

private:
    static void sayMissing(const QString& name)
    {
        std::fprintf(stderr, "Ringvale: no window opener is installed to open %s\n", qPrintable(name));
        std::fflush(stderr);
    }
};

// Returned by reference so SetWindowOpener can write it; being function-local, it is null from its
// first use on, whatever the order of static initialisation.
WindowOpener*& installed()
{
    static WindowOpener* opener = nullptr;
    return opener;
}

} // namespace

DesktopWindowOpener::DesktopWindowOpener(DesktopState& state)
    : m_state(state)
{
}

// Only these three names load; any other name does nothing and prints nothing.
void DesktopWindowOpener::Load(const QString& name)
{
    if (name == u"frmProperties")
        LoadPropertiesWindow(m_state, serviceClient());
    else if (name == u"frmContact")
        LoadContactEditor(m_state);
    else if (name == u"frmEvents")
        LoadEventsWindow(m_state, serviceClient());
}

void DesktopWindowOpener::ShowModal(const QString& name, int page, QWidget* owner)
{
    if (name == u"frmProperties") {
        frmProperties& window = LoadPropertiesWindow(m_state, serviceClient());
        // page counts from 1: page 3 clicks the top-level node at index 2; 0 or less keeps the
        // node the load chose.
        if (page > 0)
            window.vbalTreeView1_NodeClick(window.vbalTreeView1->topLevelItem(page - 1));
        window.exec();
    } else if (name == u"frmEvents") {
        frmEvents& window = LoadEventsWindow(m_state, serviceClient());
        // Page 1 is the incoming-call tab and 2 the advanced one; any other page keeps the tab the
        // load chose.
        if (page == 1 || page == 2)
            window.TabControl1->SelectTab(
                page == 1 ? QStringLiteral("IncommingCallEvents") : QStringLiteral("Advanced"));
        window.exec();
    } else if (name == u"frmContact") {
        LoadContactEditor(m_state).exec();
    } else if (name == u"frmContactList") {
        ShowContactList(m_state.stores, owner, serviceClient());
    } else if (name == u"frmAccess") {
        // Made at each opening, from what is stored.
        frmAccess window(serviceClient(), owner);
        window.exec();
    } else if (name == u"frmForward") {
        frmForward window(mailQueue(), owner);
        window.exec();
    } else if (name == u"frmAbout") {
        frmAbout window(frmSysTray::DefaultIcon(), m_state.sInstallationId, owner);
        window.exec();
    } else if (name == u"frmCallDetails") {
        // The main window's list: the one whose call is opened.
        auto* main = qobject_cast<frmMain*>(owner);
        // An owner that is not the main window, or null, falls back to the loaded main window.
        if (!main)
            main = dynamic_cast<frmMain*>(LoadedMainWindow());
        // Without a frmMain or its grid, nothing opens and nothing is printed.
        if (main && main->vbalGrid1)
            ShowCallDetails(m_state, *main->vbalGrid1, owner);
    } else if (name == u"frmDialer") {
        ShowDialer(m_state, serviceClient(), owner);
    } else if (name == u"frmSearch") {
        ShowSearch(m_state, owner);
    } else if (name == u"frmLog") {
        ShowJournalViewer(owner);
    } else if (name == u"frmTranser") {
        frmTranser window(owner);
        window.exec();
    } else {
        SayUnknownWindow(name);
    }
}

WindowOpener& CurrentWindowOpener()
{
    static MissingWindowOpener missing;
    return installed() ? *installed() : missing;
}

void SetWindowOpener(WindowOpener* opener)
{
    installed() = opener;
}
