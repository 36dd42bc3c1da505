/*
 * Base fixture for the forwarding settings window tests. SetUp installs a default installation,
 * loads a generated translation whose line n reads "#n", so every shown text gives away its line
 * number, and copies the English help pages from the source tree. TearDown resets the translation.
 * RecordedMailQueue keeps each mail as a list of recipient, subject, content and file path instead
 * of queueing it. store, stored and isStored reach a named group under the product's settings.
 * Tests reach the scripted dialogs and recorded addresses through references into services.
 */
#pragma once

#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/MailQueue.h"
#include "tests/desktop/foundation/RecordedAddresses.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"
#include "tests/support/widgets/WidgetState.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

// Keeps the mails handed to it instead of queueing them for the mail program.
class RecordedMailQueue final : public MailQueue {
public:
    RecordedMailQueue() = default;
    RecordedMailQueue(const RecordedMailQueue&) = delete;
    RecordedMailQueue& operator=(const RecordedMailQueue&) = delete;
    void SendByQ(
        const QString& to, const QString& subject, const QString& content, const QString& filePath) override
    {
        // Each mail is appended as [to, subject, content, filePath].
        mails << QStringList{to, subject, content, filePath};
    }
    QList<QStringList> mails;
};

// An installation with empty forwarding groups, a translation whose line n
// reads "#n", the help pages, and the dialogs, addresses and mail queue
// recorded.
class ForwardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installDefaults();
        loadTranslation();
        const QDir home(env.programFolder());
        ASSERT_TRUE(home.mkpath(QStringLiteral("Help/HelpEng/Pages")));
        // RINGVALE_SOURCE_DIR is a string macro joined to the literal at compile time, so the
        // pages come from the source tree.
        const QDir pages(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Help/HelpEng/Pages"));
        for (const QString& page : pages.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(
                pages.filePath(page), home.filePath(QStringLiteral("Help/HelpEng/Pages/") + page)));
    }
    // Resetting here keeps the translation from carrying into the next test.
    void TearDown() override { ResetTranslation(); }

    void loadTranslation(const QString& direction = QStringLiteral("LTR"))
    {
        QDir().mkpath(env.programFolder() + QStringLiteral("/Trans"));
        QFile file(env.programFolder() + QStringLiteral("/Trans/Test.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int n = 1; n <= 1000; ++n)
            file.write((n == 10 ? direction : QStringLiteral("#%1").arg(n)).toUtf8() + "\r\n");
        file.close();
        // The assert expects 0 from a successful load.
        ASSERT_EQ(LoadTranslation(file.fileName()), 0);
    }

    // The shipped English texts, for screenshots.
    void loadEnglish()
    {
        // Resets before loading so nothing of the "#n" texts remains.
        ResetTranslation();
        const QString english = env.programFolder() + QStringLiteral("/Trans/English.txt");
        ASSERT_TRUE(QFile::copy(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt"), english));
        ASSERT_EQ(LoadTranslation(english), 0);
    }

    static void store(const QString& group, const QString& name, const QString& value)
    {
        // On failure the message names the value that could not be stored.
        ASSERT_TRUE(RegistryRoutines::forProduct(group).setString(name, value)) << name.toStdString();
    }
    static QString stored(const QString& group, const QString& name)
    {
        return RegistryRoutines::forProduct(group).getString(name);
    }
    static bool isStored(const QString& group, const QString& name)
    {
        return RegistryRoutines::forProduct(group).hasValue(name);
    }

    TestEnvironment env;
    RecordedMailQueue queue;
    DesktopState state;
    // Declared after state because services is built from it, and members are constructed in
    // declaration order.
    TestServices services{state};
    // Both references point into services, so they are only valid as long as the fixture lives.
    ScriptedDialogs& dialogs = services.dialogs;
    RecordedAddresses& addresses = services.addresses;
};
