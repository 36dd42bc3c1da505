#include "service/web/CachedLocalTime.h"

#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// TZ set for the test's time, as a user's zone would be.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~ZoneForTest()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    bool m_had;
    QByteArray m_previous;
};

TEST(CachedLocalTime, ShowsTheSystemsLocalDateAndTimeInEveryZone)
{
    // Whole hours, half and three-quarter hours, both sides of UTC, and a
    // zone that keeps summer time.
    for (const char* zone :
        {"UTC", "America/New_York", "Asia/Kolkata", "Pacific/Chatham", "America/St_Johns", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        const ZoneForTest inZone(zone);
        CachedLocalTime cached;
        for (int i = 0; i < 3; ++i) { // the second and third from the cache
            const qint64 before = QDateTime::currentMSecsSinceEpoch();
            const QDateTime now = cached.now();
            const qint64 after = QDateTime::currentMSecsSinceEpoch();
            ASSERT_GE(now.toMSecsSinceEpoch(), before);
            ASSERT_LE(now.toMSecsSinceEpoch(), after);
            const QDateTime system = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch());
            EXPECT_EQ(now.date(), system.date());
            EXPECT_EQ(now.time(), system.time());
        }
    }
}

TEST(CachedLocalTime, ATestsClockIsAskedEveryTime)
{
    TestClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 900)));
    CachedLocalTime cached;
    EXPECT_EQ(cached.now(), clock.now());
    clock.advance(200);
    EXPECT_EQ(cached.now().date(), QDate(2027, 1, 1));
    EXPECT_EQ(cached.now().time(), QTime(0, 0, 0, 100));
}

} // namespace
