/*
 * Base for the settings-window tests. SetUp installs the shipped defaults, a generated
 * translation, two fake telephony lines and two fake sound devices into the DesktopState services,
 * and TearDown undoes these after destroying the properties window. The fake classes answer the
 * platform interfaces with fixed results, so windows can list lines and devices without hardware,
 * while FakeService records service requests and answers them through the event loop. Windows come
 * from loaded(), which keeps one frmProperties, or reload(), which rebuilds it from the store;
 * store() and stored() write and read the product's settings keys.
 */
#pragma once

#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/settings/MainDevices.h"
#include "desktop/settings/ServiceSwitch.h"
#include "desktop/settings/frmProperties.h"
#include "platform/TelephonyControl.h"
#include "platform/WaveControlBase.h"
#include "platform/widgets/BalloonTip.h"
#include "tests/desktop/foundation/RecordingWindows.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

// Lines with the capabilities a test gives them.
class FakeLines final : public TelephonyControl {
public:
    QList<DeviceCaps> lines;

    qint32 Initialize() override { return 0; }
    QString ErrorText(qint32) const override { return {}; }
    qint32 DeviceCount() const override { return qint32(lines.size()); }
    // caps is emptied first, so an out-of-range CurrentLine(), negative or at least the list's
    // size, returns BadDevice with empty caps.
    qint32 GetDeviceCaps(DeviceCaps& caps) const override
    {
        caps = DeviceCaps();
        if (CurrentLine() < 0 || CurrentLine() >= lines.size())
            return LineResult::BadDevice;
        caps = lines.at(CurrentLine());
        return LineResult::Ok;
    }
    bool IsLineOpen() const override { return false; }
    // No line ever opens: LineOpen refuses, and the other line calls report NotOpen.
    qint32 LineOpen(qint32, qint32) override { return LineResult::Refused; }
    qint32 LineClose() override { return LineResult::NotOpen; }
    qint32 LineShutdown() override { return 0; }
    QString GetDeviceID(qint32) const override { return {}; }
    qint32 LineDial(const QString&) override { return LineResult::NotOpen; }
    qint32 LineAnswer() override { return LineResult::NotOpen; }
    qint32 LineDrop() override { return LineResult::NotOpen; }
    bool IsCallConnected() const override { return false; }

    // Every line made here has the telephony capability; recommended sets only the caller-ID
    // capability.
    static DeviceCaps line(const QString& name, bool recommended)
    {
        DeviceCaps caps;
        caps.DeviceName = name;
        caps.TapiCapability = true;
        caps.CallerIdCapability = recommended;
        return caps;
    }
};

// Sound devices by name; nothing plays.
class FakeWave final : public WaveControlBase {
public:
    QStringList devices;

    void InitDevices() override { }
    qint32 OutDeviceCount() const override { return qint32(devices.size()); }
    // Same pattern by index: out of range gives false and empty caps, any listed device is
    // playable.
    bool GetOutDeviceCaps(qint32 index, OutDeviceCaps& caps) const override
    {
        caps = OutDeviceCaps();
        if (index < 0 || index >= devices.size())
            return false;
        caps.DeviceName = devices.at(index);
        caps.Playable = true;
        return true;
    }

protected:
    // Playback always fails with NoDevice, so no sound is made.
    qint32 startPlayback(const WavePlayback&, QString*) override { return WaveResult::NoDevice; }
    void stopPlayback() override { }
};

struct FakeDevices final : MainDevices {
    TelephonyControl& Tapi1() override { return *tapi; }
    WaveControl& Wave1() override { return wave; }
    FakeLines lines;
    // Points at lines by default; a test can redirect it to another TelephonyControl, and Tapi1
    // dereferences it, so it must not be null.
    TelephonyControl* tapi = &lines;
    FakeWave wave;
};

// Records what the window asked of the service.
struct FakeService final : ServiceSwitch {
    bool CanRunAsService() override { return canRun; }
    // Counts the request and delivers managerWhyNot on a later event-loop turn. Because context is
    // given, the answer is dropped if context is destroyed first.
    void AskServiceManager(QObject* context, std::function<void(const QString&)> answer) override
    {
        ++managerAsked;
        QTimer::singleShot(0, context, [this, answer = std::move(answer)] { answer(managerWhyNot); });
    }
    bool ServiceMode() const override { return mode; }
    // As the link does, the answer comes from the event loop, and the mode
    // changes with it; with holdAnswers it waits for answer().
    void InstallRunServ(std::function<void()> done) override
    {
        // The call is recorded at once, while mode changes only when the queued report runs.
        calls << QStringLiteral("install");
        later([this, done] {
            mode = true;
            done();
        });
    }
    void UnInstallRunServ(std::function<void()> done) override
    {
        calls << QStringLiteral("uninstall");
        later([this, done] {
            mode = false;
            done();
        });
    }
    void answer()
    {
        // pending is cleared before it runs, so a report that calls later() again can leave a new
        // pending answer.
        if (pending)
            std::exchange(pending, {})();
    }
    void later(std::function<void()> report)
    {
        // With holdAnswers only one answer is kept; a second request replaces the first.
        if (holdAnswers)
            pending = std::move(report);
        else
            QTimer::singleShot(0, std::move(report));
    }
    // Answers at once: running only when mode is on and runsAfterInstall is set.
    void ReadServiceRunning(std::function<void(bool)> answer) override { answer(runsAfterInstall && mode); }
    void StartServiceProcess() override { calls << QStringLiteral("start -gc"); }
    void ShowServiceManager(QWidget*) override { calls << QStringLiteral("manager"); }

    bool canRun = true;
    // Empty: the service manager answers.
    QString managerWhyNot;
    int managerAsked = 0;
    bool mode = false;
    bool runsAfterInstall = true;
    bool holdAnswers = false;
    std::function<void()> pending;
    QStringList calls;
};

// A program folder with the shipped settings keys, a translation whose line n
// reads "#n", two lines and two sound devices, a link without a service, and
// the properties window loaded as the main window loads it.
class PropertiesFixture : public ::testing::Test {
protected:
    // installDefaults runs before the translation is written into the program folder.
    void SetUp() override
    {
        env.installDefaults();
        loadTranslation(QStringLiteral("LTR"));
        // Both lines are recommended, and their indices follow the list order.
        devices.lines.lines = {
            FakeLines::line(QStringLiteral("Line A"), true), FakeLines::line(QStringLiteral("Line B"), true)};
        devices.wave.devices = {QStringLiteral("Card 1"), QStringLiteral("Card 2")};
        state.services.devices = &devices;
        state.services.serviceSwitch = &service;
        state.bLineOff = false;
        state.bAutoMode = false;
        state.bExiting = false;
    }
    void TearDown() override
    {
        // The window is destroyed with bExiting set; the service pointers are cleared only after
        // it is gone.
        state.bExiting = true;
        m_window.reset();
        state.bExiting = false;
        if (BalloonTip* balloon = BalloonTip::current())
            balloon->close();
        state.services.serviceSwitch = nullptr;
        state.services.devices = nullptr;
        ResetTranslation();
    }

    void loadTranslation(const QString& direction)
    {
        QDir().mkpath(env.programFolder() + QStringLiteral("/Trans"));
        QFile file(env.programFolder() + QStringLiteral("/Trans/Test.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes 1000 entries with CRLF ends. Each reads "#" and its number, except entry 10,
        // which holds the layout direction, "LTR" or "RTL".
        for (int n = 1; n <= 1000; ++n)
            file.write((n == 10 ? direction : QStringLiteral("#%1").arg(n)).toUtf8() + "\r\n");
        file.close();
        ASSERT_EQ(LoadTranslation(file.fileName()), 0);
    }

    // A window made afresh from the store, as at the program's start.
    frmProperties& reload()
    {
        // bExiting is set for the destruction of the old window only, so the new one is built with
        // the normal state.
        state.bExiting = true;
        m_window.reset();
        state.bExiting = false;
        return loaded();
    }

    // The program's one window: made at the first use and kept, as the
    // registry keeps it.
    frmProperties& loaded()
    {
        if (!m_window)
            m_window = std::make_unique<frmProperties>(state, &client, openers);
        return *m_window;
    }

    // OK and its steps to the end: the test clock moves through the pauses.
    static void pressOk(frmProperties& form)
    {
        form.cmdOK_Click();
        // Returns once the OK sequence has finished.
        ASSERT_TRUE(waitUntil([&] { return !form.IsOkRunning(); }));
    }

    // Each call makes a fresh accessor for the subkey, so nothing is cached between a store and a
    // read.
    static RegistryRoutines settings(const QString& subkey) { return RegistryRoutines::forProduct(subkey); }
    static QString stored(const QString& subkey, const QString& name)
    {
        return settings(subkey).getString(name);
    }
    static void store(const QString& subkey, const QString& name, const QString& value)
    {
        // Fails the test, naming the value, when the write does not succeed.
        ASSERT_TRUE(settings(subkey).setString(name, value)) << name.toStdString();
    }

    TestEnvironment env;
    TestClock clock;
    ServiceClient client;
    FakeDevices devices;
    FakeService service;
    RecordingWindows openers;
    DesktopState state;
    // Built from state, which is declared before it; members initialise in declaration order, so
    // moving these lines would hand it an unconstructed state.
    TestServices services{state};
    RecordedMainWindow& mainWindow = services.mainWindow;
    std::unique_ptr<frmProperties> m_window;
};
