/*
 * Sets up a test fixture for the events settings window. Each test gets a fresh program folder
 * with default settings, a generated translation, two empty sound files and the recorded pop-up
 * wired into the desktop state. reload() destroys any previous window with bExiting set, then
 * builds a new frmEvents from the store. TearDown does the same destruction, closes any balloon
 * tip left open, unhooks the pop-up and resets the translation. store(), stored() and everything()
 * read and write the product's registry groups directly, so tests can set values up before a load
 * and inspect what OK wrote.
 */
#pragma once

#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/settings/CallerPopUp.h"
#include "desktop/settings/frmEvents.h"
#include "platform/widgets/BalloonTip.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/desktop/settings/RecordedPopUp.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// A program folder with the shipped settings keys, two sounds, a translation
// whose line n reads "#n", a link without a service, a recorded main window
// and pop-up, and the events window loaded as the main window loads it.
class frmEventsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installDefaults();
        loadTranslation(QStringLiteral("LTR"));
        QDir().mkpath(env.programFolder() + QStringLiteral("/Sound"));
        // The sound files only need to exist, so they are created empty. a.wav sorts first, and
        // the window shows it when no sound is stored.
        for (const char* name : {"a.wav", "b.wav"}) {
            QFile sound(env.programFolder() + QStringLiteral("/Sound/") + QLatin1String(name));
            ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
        }
        // The window's state refers to this pop-up for its whole life; TearDown sets it back to
        // null.
        state.services.popUp = &popUp;
        state.bExiting = false;
    }
    void TearDown() override
    {
        // bExiting is raised only around the destruction, as reload() does it, and cleared again
        // before the next step.
        state.bExiting = true;
        m_window.reset();
        state.bExiting = false;
        // A balloon tip left open by a test, such as a rejected keystroke, is closed so it cannot
        // leak into the next test.
        if (BalloonTip* balloon = BalloonTip::current())
            balloon->close();
        state.services.popUp = nullptr;
        ResetTranslation();
    }

    void loadTranslation(const QString& direction)
    {
        QDir().mkpath(env.programFolder() + QStringLiteral("/Trans"));
        QFile file(env.programFolder() + QStringLiteral("/Trans/Test.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int n = 1; n <= 1000; ++n)
            file.write((n == 10 ? direction : QStringLiteral("#%1").arg(n)).toUtf8() + "\r\n");
        file.close();
        // LoadTranslation returns 0 on success.
        ASSERT_EQ(LoadTranslation(file.fileName()), 0);
    }

    // A window made afresh from the store, as at the program's start.
    frmEvents& reload()
    {
        state.bExiting = true;
        m_window.reset();
        state.bExiting = false;
        // The new window reads every value from the store at construction.
        m_window = std::make_unique<frmEvents>(state, &client);
        return *m_window;
    }

    static QString stored(const QString& subkey, const QString& name)
    {
        return RegistryRoutines::forProduct(subkey).getString(name);
    }
    static void store(const QString& subkey, const QString& name, const QString& value)
    {
        // The ASSERT returns only from this helper, so a failed write is reported but the caller
        // carries on.
        ASSERT_TRUE(RegistryRoutines::forProduct(subkey).setString(name, value)) << name.toStdString();
    }
    // Every value of both groups, to tell whether anything was written.
    static QStringList everything()
    {
        QStringList values;
        // everything() lists each value under both groups as name=value. An empty list means
        // nothing was ever written there.
        for (const QString& group :
            {QStringLiteral("Events\\TabInCommingCall"), QStringLiteral("Events\\Advanced")})
            for (const QString& name : RegistryRoutines::EnumRegistryValues(
                     RegistryRoutines::HKEY_LOCAL_MACHINE, RegistryRoutines::productKey() + u'\\' + group))
                values << name + u'=' + stored(group, name);
        return values;
    }

    TestEnvironment env;
    TestClock clock;
    ServiceClient client;
    RecordedPopUp popUp;
    DesktopState state;
    // services takes state in its initialiser, so it must stay declared after state; mainWindow
    // and dialogs refer into it.
    TestServices services{state};
    RecordedMainWindow& mainWindow = services.mainWindow;
    ScriptedDialogs& dialogs = services.dialogs;
    std::unique_ptr<frmEvents> m_window;
};
