#include "service/web/FailedLogins.h"

#include <gtest/gtest.h>

namespace {

QHostAddress v4(int i)
{
    return QHostAddress(quint32(0x0a000000 + i)); // 10.x.y.z
}

// Fails address until it is blocked; true when that took exactly the limit.
bool block(FailedLogins& logins, const QHostAddress& address, qint64 nowMs)
{
    for (int i = 1; i < FailedLogins::kLimit; ++i) {
        if (logins.fail(address, nowMs))
            return false;
    }
    return logins.fail(address, nowMs) && logins.isBlocked(address, nowMs);
}

TEST(FailedLogins, AnAddressIsHeldBackFromItsTwentiethFailureUntilItsMinuteIsOver)
{
    FailedLogins logins;
    const QHostAddress address(QStringLiteral("192.0.2.7"));
    for (int i = 1; i < FailedLogins::kLimit; ++i) {
        EXPECT_FALSE(logins.fail(address, 1000 + i));
        EXPECT_FALSE(logins.isBlocked(address, 1000 + i));
    }
    EXPECT_TRUE(logins.fail(address, 2000)) << "the one that blocks";
    EXPECT_FALSE(logins.fail(address, 2001)) << "said once a minute";
    EXPECT_TRUE(logins.isBlocked(address, 1001 + FailedLogins::kMinuteMs - 1));
    EXPECT_FALSE(logins.isBlocked(address, 1001 + FailedLogins::kMinuteMs));
    // A new minute counts from nothing.
    EXPECT_FALSE(logins.fail(address, 1001 + FailedLogins::kMinuteMs));
    EXPECT_FALSE(logins.isBlocked(address, 1001 + FailedLogins::kMinuteMs));
    EXPECT_FALSE(logins.isBlocked(QHostAddress(QStringLiteral("192.0.2.8")), 2000));
}

// Which addresses share a count: IPv6 by its /64, IPv4 whole, however it
// came (an IPv4-mapped peer of the dual-stack listener is the same address).
TEST(FailedLogins, AddressesShareACountOnlyWithinTheirKey)
{
    struct Case {
        const char* failing; // blocked by its 20 failures, each from this
        const char* other;
        bool shared;
        const char* countedAs; // the failing address's, as journaled
    };
    const Case cases[] = {
        {"192.0.2.7", "192.0.2.8", false, "192.0.2.7"},
        {"192.0.2.7", "::ffff:192.0.2.7", true, "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7", true, "192.0.2.7"},
        {"::ffff:192.0.2.7", "::ffff:192.0.2.8", false, "192.0.2.7"},
        {"2001:db8:1:2::5", "2001:db8:1:2:ffff:ffff:ffff:ffff", true, "2001:db8:1:2::/64"},
        {"2001:db8:1:2::5", "2001:db8:1:3::5", false, "2001:db8:1:2::/64"},
        {"2001:db8:1:2::5", "2001:db9:1:2::5", false, "2001:db8:1:2::/64"},
        {"::1", "::2", false, "::1"},
        {"::1", "127.0.0.1", false, "::1"},
        {"127.0.0.1", "::1", false, "127.0.0.1"},
        {"::2", "::1", false, "::/64"},
    };
    for (const Case& c : cases) {
        FailedLogins logins;
        const QHostAddress failing(QString::fromLatin1(c.failing));
        EXPECT_TRUE(block(logins, failing, 0)) << c.failing;
        EXPECT_EQ(logins.isBlocked(QHostAddress(QString::fromLatin1(c.other)), 1), c.shared)
            << c.failing << " and " << c.other;
        EXPECT_EQ(FailedLogins::countedAs(failing), QString::fromLatin1(c.countedAs));
    }
}

// One machine with a /64 has 2^64 addresses: each of them counts for it.
TEST(FailedLogins, ManyAddressesOfOneSlash64AreHeldBackAsOne)
{
    FailedLogins logins;
    const QString prefix = QStringLiteral("2001:db8:7:9:");
    int blocking = 0;
    for (int i = 1; i <= FailedLogins::kLimit; ++i) {
        const QHostAddress address(prefix + QString::number(i * 3001, 16) + QStringLiteral("::1"));
        ASSERT_FALSE(logins.isBlocked(address, i)) << i;
        blocking += logins.fail(address, i) ? i : 0;
    }
    EXPECT_EQ(blocking, FailedLogins::kLimit);
    EXPECT_TRUE(logins.isBlocked(QHostAddress(prefix + QStringLiteral("abcd::99")), 100));
    EXPECT_FALSE(logins.isBlocked(QHostAddress(QStringLiteral("2001:db8:7:a::1")), 100));
}

// More addresses than the table holds fail in one minute: none of them
// makes an address that never failed wait, and the count begun first is
// the one that makes room.
TEST(FailedLogins, AFullTableNeverHoldsBackAnAddressThatDidNotFail)
{
    FailedLogins logins;
    const int many = FailedLogins::kMaxAddresses + 100;
    ASSERT_TRUE(block(logins, v4(0), 0));
    for (int i = 1; i < many; ++i)
        ASSERT_FALSE(logins.fail(v4(i), 1000 + i)) << i;
    for (const char* fresh : {"192.0.2.1", "::1", "127.0.0.1", "2001:db8::1"})
        EXPECT_FALSE(logins.isBlocked(QHostAddress(QString::fromLatin1(fresh)), 20000)) << fresh;
    // v4(0)'s count was begun first and made room; v4(1)'s went later, so
    // v4(101)'s, one of the last 4,096, is still held.
    EXPECT_FALSE(logins.isBlocked(v4(0), 20000));
    for (int i = 1; i < FailedLogins::kLimit; ++i) {
        EXPECT_FALSE(logins.fail(v4(0), 20000)) << "counted afresh " << i;
        EXPECT_EQ(logins.fail(v4(101), 20000), i == FailedLogins::kLimit - 1) << i;
    }
    EXPECT_TRUE(logins.isBlocked(v4(101), 20000));
    // A blocked address whose count is among the newest is still held.
    EXPECT_TRUE(block(logins, v4(many), 30000));
    for (int i = 0; i < 2 * FailedLogins::kMaxAddresses; ++i)
        logins.fail(v4(many + 1 + i % 1000), 30001);
    EXPECT_TRUE(logins.isBlocked(v4(many), 30002));
}

// Counts whose minute is over go without a full table to push them.
TEST(FailedLogins, CountsWhoseMinuteIsOverMakeRoomFirst)
{
    FailedLogins logins;
    for (int i = 0; i < FailedLogins::kMaxAddresses - 1; ++i)
        logins.fail(v4(i), 0);
    const QHostAddress late(QStringLiteral("192.0.2.9"));
    ASSERT_TRUE(block(logins, late, 100));
    // The others' minute is over: room for thousands of new counts, and
    // the late one's count is not the one that goes.
    for (int i = 0; i < FailedLogins::kMaxAddresses - 1; ++i)
        logins.fail(v4(10000 + i), FailedLogins::kMinuteMs);
    EXPECT_TRUE(logins.isBlocked(late, FailedLogins::kMinuteMs));
    EXPECT_FALSE(logins.isBlocked(late, 100 + FailedLogins::kMinuteMs));
}

} // namespace
