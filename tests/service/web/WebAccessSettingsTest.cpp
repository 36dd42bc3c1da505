#include "service/web/WebAccessSettings.h"
#include "common/RegistryRoutines.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(WebAccessSettings, DefaultsTurnRemoteAccessOnAtPort8080WithProtection)
{
    TestEnvironment env;
    env.installShippedDefaults();
    const WebAccessSettings settings = LoadWebAccessSettings();
    EXPECT_TRUE(RemoteAccessAllowed());
    EXPECT_EQ(settings.RCWWWAllow, 1);
    EXPECT_EQ(settings.RCWWWPort, 8080);
    EXPECT_EQ(settings.RCWWWProtect, 1);
    EXPECT_EQ(settings.RCWWWViewCalls, 1);
    EXPECT_EQ(settings.RCWWWViewLog, u"1");
    EXPECT_EQ(settings.RCWWWStartPage, u"Calls");
}

TEST(WebAccessSettings, ValuesThatAreNoNumbersReadAsZero)
{
    TestEnvironment env;
    env.installDefaults();
    const RegistryRoutines reg
        = RegistryRoutines::forProduct(QStringLiteral("RemoteAccess\\TabInternetAccess"));
    struct Case {
        const char* allow;
        const char* port;
        const char* protect;
        qint32 allowNumber;
        qint32 portNumber;
        qint32 protectNumber;
        bool allowed;
    };
    // Protection reads otherwise: see the test below.
    const Case cases[] = {
        {"1", "80", "1", 1, 80, 1, true},
        {"0", "", "0", 0, 0, 0, false},
        {"yes", "http", "on", 0, 0, 1, false},
        {"2", " 8080 ", "-1", 2, 8080, 1, true},
        {"", "99999999999", "1x", 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(reg.setString(QStringLiteral("chkAllowWWWRemoteAccess"), QString::fromLatin1(c.allow)));
        ASSERT_TRUE(reg.setString(QStringLiteral("txtWWWPort"), QString::fromLatin1(c.port)));
        ASSERT_TRUE(reg.setString(QStringLiteral("chkWWWProtect"), QString::fromLatin1(c.protect)));
        ASSERT_TRUE(reg.setString(QStringLiteral("txtWWWUserName"), QStringLiteral("user")));
        ASSERT_TRUE(reg.setString(QStringLiteral("txtWWWPass"), QStringLiteral("pa:ss")));
        const WebAccessSettings settings = LoadWebAccessSettings();
        EXPECT_EQ(settings.RCWWWAllow, c.allowNumber) << c.allow;
        EXPECT_EQ(settings.RCWWWPort, c.portNumber) << c.port;
        EXPECT_EQ(settings.RCWWWProtect, c.protectNumber) << c.protect;
        EXPECT_EQ(settings.RCWWWUserName, u"user");
        EXPECT_EQ(settings.RCWWWPass, u"pa:ss");
        EXPECT_EQ(RemoteAccessAllowed(), c.allowed) << c.allow;
    }
}

// The calls page can delete calls: only the "0" a person stored opens it to
// everyone. What a damaged store leaves (the value missing, or a line that
// cannot be read) asks for the password.
TEST(WebAccessSettings, OnlyAStoredZeroTurnsProtectionOff)
{
    TestEnvironment env;
    env.installDefaults();
    const RegistryRoutines reg
        = RegistryRoutines::forProduct(QStringLiteral("RemoteAccess\\TabInternetAccess"));
    const struct {
        std::optional<QString> stored; // nullopt: missing
        qint32 protect;
    } cases[] = {
        {QStringLiteral("0"), 0},
        {QStringLiteral("1"), 1},
        {std::nullopt, 1},
        {QString(), 1},
        {QStringLiteral(" 0"), 1},
        {QStringLiteral("00"), 1},
        {QStringLiteral("off"), 1},
        {QStringLiteral("2"), 1},
    };
    for (const auto& c : cases) {
        const std::string shown = c.stored ? '"' + c.stored->toStdString() + '"' : "missing";
        if (c.stored)
            ASSERT_TRUE(reg.setString(QStringLiteral("chkWWWProtect"), *c.stored));
        else
            (void)reg.DeleteValue(QStringLiteral("chkWWWProtect"));
        EXPECT_EQ(LoadWebAccessSettings().RCWWWProtect, c.protect) << shown;
    }
}

} // namespace
