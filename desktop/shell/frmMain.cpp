/*
 * The main window of the desktop. The constructor builds its regions and timers. Load then brings
 * up, in order, the tray icon, the menus, the calls list, the windows loaded by name through the
 * registry, the call presenter, the service link and its panel, and finally shows the window or
 * leaves it hidden in the tray. The line-status panel shows either a notice or the line text, and
 * a held line text keeps later routine text waiting until its hold ends. Form_Unload runs only
 * once: it saves the window's place and options, tears the parts down and ends the running event
 * loops.
 */
#include "desktop/shell/frmMain.h"
#include "common/ProductTitle.h"

#include "common/DataPaths.h"
#include "common/DateTimeText.h"
#include "common/SettingsTable.h"
#include "common/SharedFile.h"
#include "common/SharedUtilities.h"
#include "common/Waits.h"
#include "common/WaveFormats.h"
#include "desktop/calls/CallsList.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowRegistry.h"
#include "desktop/settings/MainDevices.h"
#include "desktop/shell/CallPresenter.h"
#include "desktop/shell/MainMenus.h"
#include "desktop/shell/ProcServiceSwitch.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/ShellLog.h"
#include "desktop/shell/frmProc.h"
#include "desktop/shell/frmSysTray.h"
#include "platform/DeviceLookups.h"
#include "platform/ProgramLauncher.h"
#include "platform/TelephonyControl.h"
#include "platform/WaveControl.h"
#include "platform/grid/vbalGrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStringList>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// A stored option as the program converts it: missing or empty is False,
// "True"/"False" or a number read as such, anything else keeps the value.
void convertBool(const QString& text, bool& value)
{
    // Examples: " true " gives true, "0" gives false, "2.5" gives true, and "yes" leaves value as
    // it was.
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = false;
        return;
    }
    if (t.compare(u"True", Qt::CaseInsensitive) == 0 || t.compare(u"False", Qt::CaseInsensitive) == 0) {
        value = t.compare(u"True", Qt::CaseInsensitive) == 0;
        return;
    }
    bool ok = false;
    const double number = t.toDouble(&ok);
    if (ok)
        value = number != 0;
}

// Missing or empty is 0; a number is rounded; anything else keeps the value.
void convertLong(const QString& text, qint32& value)
{
    // Examples: "" gives 0, and "abc" leaves value unchanged.
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return;
    }
    bool ok = false;
    const double number = t.toDouble(&ok);
    // The bound keeps the cast from overflowing, so "3e9" leaves value unchanged. lrint rounds
    // half to even under the default rounding mode: "2.5" gives 2 and "3.5" gives 4.
    if (ok && std::abs(number) < 2147483647.0)
        value = static_cast<qint32>(std::lrint(number));
}

bool readBool(const StoredSetting& setting, bool& value)
{
    // The result can be the caller's earlier value when the stored text is neither empty, a
    // boolean word nor a number.
    convertBool(SettingText(setting), value);
    return value;
}

// Written by the program on its own: what failed is said once on standard
// error.
class OwnSettingWrites {
public:
    // Failed writes are only collected here, by value name, so that sayFailures can report all of
    // them in one warning.
    void write(const StoredSetting& setting, const QString& value)
    {
        if (!WriteSetting(setting, value))
            m_unsaved << setting.valueName();
    }
    void sayFailures() const
    {
        if (!m_unsaved.isEmpty())
            qWarning(
                "Ringvale: %s cannot be written in the settings store.", qPrintable(m_unsaved.join(u", ")));
    }

private:
    QStringList m_unsaved;
};

} // namespace

frmMain::frmMain(DesktopState& state, ServiceClient& client, ProcServiceSwitch& serviceSwitch,
    WindowRegistry& windows, bool linkReportsHere)
    : m_state(state)
    , m_windows(windows)
    , m_client(&client)
    , m_serviceSwitch(serviceSwitch)
    , m_linkReportsHere(linkReportsHere)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(frmSysTray::DefaultIcon());
    BuildRegions();
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    tmrBlink.setInterval(kBlinkMs);
    tmrStatus.setInterval(kClockMs);
    connect(&tmrBlink, &QTimer::timeout, this, &frmMain::tmrBlink_Timer);
    connect(&tmrStatus, &QTimer::timeout, this, &frmMain::tmrStatus_Timer);
    connect(&m_cMenu, &KeyedPopupMenu::Click, this, &frmMain::m_cMenu_Click);
}

frmMain::~frmMain()
{
    // A window that went through Form_Unload has already unloaded the registry's windows.
    if (!m_bExited)
        m_windows.unloadAll();
    // The switch is detached before the link and the panel are destroyed, so it never keeps
    // pointers to them.
    m_serviceSwitch.attach(nullptr, nullptr);
    m_callsList.reset();
    // The panel and the link go first: the link must not outlive the window
    // it reports to.
    m_panel.reset();
    m_link.reset();
    m_presenter.reset();
}

void frmMain::Load(bool shown)
{
    m_state.sToday = DateTimeText::currentDate();
    OwnSettingWrites running;
    // bRun is "1" while the program runs, and Form_Unload writes "0" at its end.
    running.write(Setting::bRun, QStringLiteral("1"));
    running.sayFailures();
    setWindowTitle(ProductTitle());
    // bStartingUp stays true through the whole load and is cleared only after the window's place
    // is restored.
    m_state.bStartingUp = true;
    InitWaveFormats();
    // The window mirrors as a whole; its hand-placed regions follow it.
    if (g_bRTL()) {
        setLayoutDirection(Qt::RightToLeft);
        lblNoItems->setLayoutDirection(Qt::RightToLeft);
        // A change of direction moves the hand-placed regions, so they are laid out again at once.
        Form_Resize();
    }
    lblNoItems->setText(g_sTrans(140));
    m_frmSysTray = std::make_unique<frmSysTray>();
    connect(m_frmSysTray.get(), &frmSysTray::SysTrayMouseDown, this, &frmMain::m_frmSysTray_SysTrayMouseDown);
    connect(m_frmSysTray.get(), &frmSysTray::SysTrayMouseUp, this, &frmMain::m_frmSysTray_SysTrayMouseUp);
    connect(m_frmSysTray.get(), &frmSysTray::BalloonClicked, this, &frmMain::m_frmSysTray_BalloonClicked);
    m_frmSysTray->ToolTip(ProductTitle());
    m_state.lSoundDeviceIndex = FindSoundDeviceIndex(Wave1(), SettingText(Setting::cmbSoundDev));
    m_state.sTimeOn = SettingText(Setting::txtTimeOn);
    m_state.sTimeOff = SettingText(Setting::txtTimeOff);
    // An unreadable stored value keeps whatever bServiceMode already held.
    readBool(Setting::ChkRunAsProc, m_state.bServiceMode);
    Tapi1(); // initialised once; what it answers is the devices lists' matter
    BuildMenus(m_cMenu);
    m_cMenu.AttachMenuBar(tbrMenu);
    // A fresh program folder may not have the log folder yet.
    static_cast<void>(SharedFile::makeFolder(DataPaths::native(QStringLiteral("\\Data\\Log\\"))));
    EnsureDatedFolders(QStringLiteral("\\Data\\Log"));
    BuildBars();
    // The list's open-details callback goes through the registry, with this window as the owner
    // and its grid as the calls.
    m_callsList = std::make_unique<CallsList>(m_state, *this, *vbalGrid1, toolbar2Buttons, m_cMenu, [this] {
        WindowRequest details;
        details.owner = this;
        details.calls = vbalGrid1;
        m_windows.open(QStringLiteral("frmCallDetails"), details);
    });
    m_callsList->SetCallsHeaders();
    BuildPanels();
    tmrStatus.start();
    // The handler runs once at once, so the status shows before the first tick.
    tmrStatus_Timer();
    // The events and contact windows load before any link exists; the properties window loads only
    // after the link is attached to the switch.
    m_windows.load(QStringLiteral("frmEvents"));
    m_windows.load(QStringLiteral("frmContact"));
    ReadOptions();
    RestoreSort();
    // Every load makes the link afresh (no earlier link is ever kept).
    MainWindowFrame* reportTo = m_linkReportsHere ? this : nullptr;
    m_presenter = std::make_unique<CallPresenter>(*m_client, m_state, reportTo);
    m_link = std::make_unique<ServiceLink>(m_state, *m_client, reportTo);
    // Each greetingDue from the presenter makes the link greet the service again.
    connect(m_presenter.get(), &CallPresenter::greetingDue, m_link.get(), &ServiceLink::GreetAgain);
    m_panel = std::make_unique<frmProc>(m_state, *m_link);
    m_link->Form_Load();
    // The switch gets the link and the panel only after the link's Form_Load has run.
    m_serviceSwitch.attach(m_link.get(), m_panel.get());
    m_windows.load(QStringLiteral("frmProperties"));
    vbalGrid1->move(0, vbalGrid1->y());
    PicCallDetails->resize(width(), PicCallDetails->height());
    cToolbar2_ButtonClick(0);
    RestoreWindowPlacement();
    m_state.bStartingUp = false;
    m_frmSysTray->ToolTip(ProductTitle());
    ApplyPaneColours();
    readBool(Setting::chkOpenAppOnCall, m_state.bOpenAppOnCall);
    if (shown) {
        ShowWindow();
    } else {
        // Loaded into the tray: a call that ends unseen must blink.
        m_state.bMainHidden = true;
    }
}

void frmMain::ReadOptions()
{
    readBool(Setting::chkMarkAsReadInPlay, m_state.bMarkAsReadInPlay);
    readBool(Setting::chkDelFromDiaryWhenDelLast, m_state.bDelFromDiaryWhenDelLast);
    readBool(Setting::chkICViewCD, m_state.bDisplayIC);
    convertLong(SettingText(Setting::cmbCallDisplayStyleIncomming), m_state.sCallDisplay);
    readBool(Setting::chkWhenCallerID, m_state.bWhenCallerID);
    convertLong(SettingText(Setting::sldAnimateVal), m_state.lAnimateFaster);
    readBool(Setting::chkAnimate, m_state.bAnimate);
    readBool(Setting::chkClosePersonalAfrter, m_state.bClosePersonal);
    convertLong(SettingText(Setting::txtCLosePersonalAfter), m_state.lClosePersonalAfter);
}

TelephonyControl& frmMain::Tapi1()
{
    return m_state.services.Devices().Tapi1();
}

WaveControl& frmMain::Wave1()
{
    return m_state.services.Devices().Wave1();
}

void frmMain::ShowWindow()
{
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void frmMain::HideWindow()
{
    hide();
}

void frmMain::ShowMinimized()
{
    showMinimized();
}

void frmMain::ExitApp()
{
    m_bExitRequested = true;
    Form_Unload();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Only ExitApp lets a close through; any other close hides the window or minimizes it.
    if (m_bExitRequested) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_frmSysTray && !m_frmSysTray->isSystemTrayAvailable()) {
        // Without a tray, a hidden window could never come back.
        showMinimized();
        return;
    }
    hide();
    m_state.bMainHidden = true;
}

void frmMain::Form_Unload()
{
    // ExitApp, the destructor and repeated calls all end here after the first unload.
    if (m_bExited)
        return;
    m_bExited = true;
    m_state.bExiting = true;
    // The service is unloaded before anything is saved or torn down.
    if (m_link)
        m_link->UnloadService();
    OwnSettingWrites place;
    place.write(Setting::lCol, QString::number(m_state.lCol));
    place.write(Setting::g_sColOrder, m_state.sColOrder);
    // 0 is normal, 1 minimized and 2 maximized; the geometry is saved only in the normal state, so
    // a minimized or maximized size never replaces the restored place.
    const qint32 state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    if (state == 0) {
        place.write(Setting::lLeft, QString::number(TwipsFromPixels(x())));
        place.write(Setting::lTop, QString::number(TwipsFromPixels(y())));
        place.write(Setting::lWidth, QString::number(TwipsFromPixels(width())));
        place.write(Setting::lHeight, QString::number(TwipsFromPixels(height())));
    }
    place.write(Setting::lState, QString::number(state));
    tmrBlink.stop();
    tmrStatus.stop();
    // The icon is hidden before the tray object is destroyed.
    if (m_frmSysTray)
        m_frmSysTray->icon().hide();
    m_frmSysTray.reset();
    if (m_link) {
        // The link's greetings, polling and mail form stop before the registry's windows unload.
        m_link->tmrHello.stop();
        m_link->service.SetPolling(false);
        m_link->mail.UnloadMailForm();
    }
    m_windows.unloadAll();
    // The write failures of the whole unload are reported together in one warning line.
    place.write(Setting::bRun, QStringLiteral("0"));
    place.sayFailures();
    hide();
    // Ends the running event loops; outside any (a test's direct call) there
    // is nothing to end, and Qt would refuse every later loop.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

QString frmMain::PanelText(qint32 n) const
{
    // n counts from 1: n = 1 reads the first panel, and 0 or anything past the last panel gives an
    // empty string.
    return n >= 1 && n <= m_panels.size() ? m_panels.at(n - 1)->text() : QString();
}

void frmMain::SetPanelText(qint32 n, const QString& text)
{
    // An explicit line text ends any hold and drops the routine text waiting behind it.
    if (n == kLineStatusPanel) {
        EndLineTextHold();
        m_lineText = text;
        FitStatusPanel();
        return;
    }
    if (n >= 1 && n <= m_panels.size())
        ShowPlainText(m_panels.at(n - 1), text);
}

void frmMain::SetStatusNotice(const QString& shortText, const QString& wholeText)
{
    m_noticeShort = shortText;
    m_noticeWhole = wholeText;
    FitStatusPanel();
    // The tray tip carries the whole notice, even when the panel shows only its short form.
    if (m_frmSysTray)
        m_frmSysTray->ToolTip(ProductTitle() + QStringLiteral(" - ") + wholeText);
}

void frmMain::ClearStatusNotice()
{
    const bool held = !m_noticeWhole.isEmpty();
    m_noticeShort.clear();
    m_noticeWhole.clear();
    FitStatusPanel();
    // The tray tip is reset only when a notice was there to clear.
    if (held && m_frmSysTray)
        m_frmSysTray->ToolTip(ProductTitle());
}

void frmMain::HoldLineText(const QString& text, qint64 holdMs)
{
    // SetPanelText first ends any earlier hold, so only the newest hold runs; EndLineTextHold
    // deletes this pending run.
    SetPanelText(kLineStatusPanel, text);
    m_lineTextHold = RunAfter(holdMs, this, [this] {
        m_lineTextHold = nullptr;
        // When the hold ends, the latest routine text takes the panel; with none waiting, the held
        // text stays.
        if (std::optional<QString> routine = std::exchange(m_lineTextAfterHold, std::nullopt)) {
            m_lineText = *std::move(routine);
            FitStatusPanel();
        }
    });
}

void frmMain::SetRoutineLineText(const QString& text)
{
    if (m_lineTextHold) {
        qCDebug(lcShell).noquote() << "status bar after the hold:" << text;
        // Only the latest routine text sent during the hold is kept.
        m_lineTextAfterHold = text;
        return;
    }
    SetPanelText(kLineStatusPanel, text);
}

void frmMain::EndLineTextHold()
{
    delete m_lineTextHold.data();
    m_lineTextAfterHold.reset();
}

void frmMain::FitStatusPanel()
{
    // The panels may not be built yet, as when the direction is set early in Load.
    if (m_panels.size() < kLineStatusPanel)
        return;
    QLabel* panel = m_panels.at(kLineStatusPanel - 1);
    const bool notice = !m_noticeWhole.isEmpty();
    // A notice takes the panel over the line text until ClearStatusNotice.
    const QString text = notice ? m_noticeShort : m_lineText;
    const QString whole = notice ? m_noticeWhole : m_lineText;
    // Before the window is shown the panel has no width of its own yet.
    const QString shown = panel->isVisible()
        ? panel->fontMetrics().elidedText(text, Qt::ElideRight, panel->contentsRect().width())
        : text;
    // Said once per text, however often a relayout cuts it anew.
    if (text != m_statusTextSaid) {
        m_statusTextSaid = text;
        qCDebug(lcShell).noquote() << "status bar:" << text;
    }
    ShowPlainText(panel, shown);
    // The tooltip appears only when the text was cut; a text that fits has none.
    SetPlainToolTip(panel, shown == whole ? QString() : whole);
}

void frmMain::SetNoItemsVisible(bool visible)
{
    picNoItems->setVisible(visible);
    // Raised so it lies over the grid it covers.
    if (visible)
        picNoItems->raise();
}

qint32 frmMain::ProgressMinimum() const
{
    return vbalProgressBar1->minimum();
}

void frmMain::SetProgressMinimum(qint32 value)
{
    vbalProgressBar1->setMinimum(value);
}

qint32 frmMain::ProgressMaximum() const
{
    return vbalProgressBar1->maximum();
}

void frmMain::SetProgressMaximum(qint32 value)
{
    vbalProgressBar1->setMaximum(value);
}

qint32 frmMain::ProgressValue() const
{
    return vbalProgressBar1->value();
}

void frmMain::SetProgressValue(qint32 value)
{
    vbalProgressBar1->setValue(value);
}

void frmMain::SetProgressVisible(bool visible)
{
    vbalProgressBar1->setVisible(visible);
}

void frmMain::MakeEditMenuEna(bool bEna)
{
    ::MakeEditMenuEna(m_cMenu, bEna);
}

#include "moc_frmMain.cpp"
