/*
 * Gives tests a main window for a MainWindowHost that records show, hide, minimise and exit
 * requests in a shared log instead of acting on them, while still making a real tray object on
 * load. RecordedFrames holds the log and the options. Its factory() hands the host a maker of
 * Frame objects bound to it, and each Frame registers itself as window while it lives. With
 * withLink set, Load also builds a real CallPresenter and ServiceLink over a shared or frame-owned
 * client, ties the presenter's greetings to the link, and runs the link's Form_Load with a
 * launcher that starts nothing. The panel, progress, menu and balloon calls of MainWindowFrame are
 * passed to RecordedMainWindow's versions.
 */
#pragma once

#include "desktop/foundation/ServiceClient.h"
#include "desktop/shell/CallPresenter.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmSysTray.h"
#include "platform/ProgramLauncher.h"
#include "tests/desktop/foundation/RecordedMainWindow.h"

#include <QStringList>

#include <memory>

// A main window that only keeps what it was asked, with a real tray object
// (give it RecordingTrays). factory() makes them for a MainWindowHost; window
// is the one loaded.
class RecordedFrames {
public:
    class Frame : public RecordedMainWindow, public MainWindowFrame {
    public:
        Frame(RecordedFrames& owner, DesktopState& state)
            : m_owner(owner)
            , m_state(state)
        {
            // The newest frame becomes window, so a second frame made by the same owner replaces
            // the first.
            m_owner.window = this;
        }
        ~Frame() override
        {
            // Clears window only if it still points here, so destroying an older frame after a
            // newer one was made keeps the newer pointer.
            if (m_owner.window == this)
                m_owner.window = nullptr;
        }
        void Load(bool shown) override
        {
            // A new tray is made on every Load, and SysTray() dereferences this pointer, so
            // SysTray() needs Load to have run first.
            m_tray = std::make_unique<frmSysTray>();
            m_owner.log << (shown ? QStringLiteral("load shown") : QStringLiteral("load hidden"));
            // Load(true) makes the frame visible with only a "load shown" entry, not a separate
            // "show".
            m_visible = shown;
            if (m_owner.withLink) {
                // Without a shared client, the frame makes its own. It is declared before
                // m_presenter and m_link, so as a member it is destroyed after both of them.
                if (!m_owner.client)
                    m_ownClient = std::make_unique<ServiceClient>();
                ServiceClient& client = m_owner.client ? *m_owner.client : *m_ownClient;
                m_presenter = std::make_unique<CallPresenter>(client, m_state, this);
                m_link = std::make_unique<ServiceLink>(m_state, client, this);
                // The presenter's greetingDue reaches the link's GreetAgain, so calls the
                // presenter handles can make the link greet the service again.
                QObject::connect(
                    m_presenter.get(), &CallPresenter::greetingDue, m_link.get(), &ServiceLink::GreetAgain);
                // The launcher is replaced before Form_Load, so the plain start of the service
                // that the load makes runs no program.
                m_link->launcher = std::make_unique<NoLaunches>();
                m_link->Form_Load();
            }
        }
        ServiceLink* link() const override { return m_link.get(); }
        void ShowWindow() override
        {
            m_visible = true;
            m_owner.log << QStringLiteral("show");
        }
        void HideWindow() override
        {
            m_visible = false;
            m_owner.log << QStringLiteral("hide");
        }
        // Only logs; unlike ShowWindow and HideWindow, it leaves IsWindowVisible unchanged.
        void ShowMinimized() override { m_owner.log << QStringLiteral("minimised"); }
        bool IsWindowVisible() const override { return m_visible; }
        frmSysTray& SysTray() override { return *m_tray; }
        // Only logs "exit", so tests can count how many times the program was asked to end.
        void ExitApp() override { m_owner.log << QStringLiteral("exit"); }

        void SetPanelText(qint32 n, const QString& text) override
        {
            RecordedMainWindow::SetPanelText(n, text);
        }
        void SetNoItemsVisible(bool v) override { RecordedMainWindow::SetNoItemsVisible(v); }
        qint32 ProgressMinimum() const override { return RecordedMainWindow::ProgressMinimum(); }
        void SetProgressMinimum(qint32 v) override { RecordedMainWindow::SetProgressMinimum(v); }
        qint32 ProgressMaximum() const override { return RecordedMainWindow::ProgressMaximum(); }
        void SetProgressMaximum(qint32 v) override { RecordedMainWindow::SetProgressMaximum(v); }
        qint32 ProgressValue() const override { return RecordedMainWindow::ProgressValue(); }
        void SetProgressValue(qint32 v) override { RecordedMainWindow::SetProgressValue(v); }
        void SetProgressVisible(bool v) override { RecordedMainWindow::SetProgressVisible(v); }
        void MakeEditMenuEna(bool b) override { RecordedMainWindow::MakeEditMenuEna(b); }
        void SetPaneColours(const QColor& back, const QColor& text) override
        {
            RecordedMainWindow::SetPaneColours(back, text);
        }
        void DisplayBallonCallSetails(const QString& title, const QString& msg) override
        {
            RecordedMainWindow::DisplayBallonCallSetails(title, msg);
        }

    private:
        // The link's plain start of the service, not made.
        struct NoLaunches final : ProgramLauncher {
            // Ignores its arguments and returns a default-constructed result.
            LaunchResult Start(const QString&, const QStringList&, WindowStyle) override { return {}; }
        };
        RecordedFrames& m_owner;
        DesktopState& m_state;
        std::unique_ptr<frmSysTray> m_tray;
        std::unique_ptr<ServiceClient> m_ownClient;
        std::unique_ptr<CallPresenter> m_presenter;
        std::unique_ptr<ServiceLink> m_link;
        bool m_visible = false;
    };

    RecordedFrames() = default;
    // Frames keep a reference to their owner and the factory captures this, so a copy would leave
    // them pointing at the original.
    RecordedFrames(const RecordedFrames&) = delete;
    RecordedFrames& operator=(const RecordedFrames&) = delete;

    // The maker of the main window for a MainWindowHost.
    MainWindowHost::Factory factory()
    {
        // Captures this, so the RecordedFrames must outlive every frame the host makes with it.
        return [this](DesktopState& state) { return std::make_unique<Frame>(*this, state); };
    }

    Frame* window = nullptr;
    QStringList log;
    // The frames make a real link (ServiceLink) that starts no program, over
    // this client (the root's, as the program's window does) or their own.
    bool withLink = false;
    // When null, each frame with a link makes and owns its own ServiceClient.
    ServiceClient* client = nullptr;
};
