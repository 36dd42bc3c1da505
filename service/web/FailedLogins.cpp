#include "service/web/FailedLogins.h"

namespace {

const QString kOtherAddresses = QStringLiteral("other addresses");

} // namespace

FailedLogins::Minute& FailedLogins::minuteOf(const QString& address, qint64 nowMs)
{
    if (!m_minutes.contains(address) && m_minutes.size() >= kMaxAddresses) {
        // Minutes that are over make room before addresses share a count.
        m_minutes.removeIf([nowMs](const auto& it) { return nowMs - it.value().startMs >= kMinuteMs; });
    }
    const QString& key
        = m_minutes.contains(address) || m_minutes.size() < kMaxAddresses ? address : kOtherAddresses;
    Minute& minute = m_minutes[key];
    if (minute.failures > 0 && nowMs - minute.startMs >= kMinuteMs)
        minute = Minute();
    return minute;
}

bool FailedLogins::isBlocked(const QString& address, qint64 nowMs) const
{
    // Looked up only: an address that never failed takes no room.
    auto it = m_minutes.constFind(address);
    if (it == m_minutes.cend() && m_minutes.size() >= kMaxAddresses)
        it = m_minutes.constFind(kOtherAddresses);
    return it != m_minutes.cend() && it->failures >= kLimit && nowMs - it->startMs < kMinuteMs;
}

bool FailedLogins::fail(const QString& address, qint64 nowMs)
{
    Minute& minute = minuteOf(address, nowMs);
    if (minute.failures == 0)
        minute.startMs = nowMs;
    return ++minute.failures == kLimit;
}
