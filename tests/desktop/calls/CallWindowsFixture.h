#pragma once

#include "desktop/calls/frmCallDetails.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/WindowRegistry.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Loads a translation written to path whose line n is "#n" (161 keeps its
// placeholder: "#161 <%S>"); line 10 is "RTL" when asked.
inline void loadNumberedTranslation(const QString& path, bool rightToLeft)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (int n = 1; n <= 1000; ++n)
        file.write(n == 10 && rightToLeft ? QByteArray("RTL\r\n")
                                          : "#" + QByteArray::number(n) + (n == 161 ? " <%S>\r\n" : "\r\n"));
    file.close();
    ASSERT_EQ(LoadTranslation(path), 0);
}

// The calls windows' registry in these tests: the call details open for
// real (the search's double click), everything else is only kept.
class CallWindows final : public WindowRegistry {
public:
    explicit CallWindows(DesktopState& state)
        : m_state(state)
    {
    }
    void open(const QString& name, const WindowRequest& request = {}) override
    {
        requests << qMakePair(name, request);
        if (name != u"frmCallDetails" || !request.calls)
            return;
        frmCallDetails details(m_state, *this, request.owner);
        details.SetGrid(request.calls);
        details.exec();
    }
    void load(const QString&) override { }
    QWidget* loaded(const QString&) const override { return nullptr; }
    void unloadAll() override { }

    QList<QPair<QString, WindowRequest>> requests;

private:
    DesktopState& m_state;
};

// A program folder of its own and a translation whose line n is "#n", so
// each caption and message names its entry; line 10 can make it read right
// to left.
class CallWindowsFixture : public ::testing::Test {
protected:
    void SetUp() override { loadNumberedTranslation(false); }
    void TearDown() override { ResetTranslation(); }

    void loadNumberedTranslation(bool rightToLeft)
    {
        ::loadNumberedTranslation(m_texts.filePath(QStringLiteral("Numbers.txt")), rightToLeft);
    }

    static QString entry(int n) { return QStringLiteral("#") + QString::number(n); }

    TestEnvironment env;
    QTemporaryDir m_texts;
    DesktopState state;
    TestServices services{state};
    CallWindows windows{state};
};
