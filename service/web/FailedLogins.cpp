/*
 * Keeps one failure count per address key in a list ordered by start time, with a hash from key to
 * list node for lookup. fail first drops the counts whose minute is over from the front, then
 * finds or begins the key's count, evicting the front one when the table is full. isBlocked only
 * reads, so it checks the minute itself.
 */
#include "service/web/FailedLogins.h"

#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace {

// The loopback is one machine: its /64 holds nobody else.
bool countedWhole(const QHostAddress& address, bool isV4)
{
    return isV4 || address.isLoopback();
}

} // namespace

FailedLogins::Key FailedLogins::keyOf(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    // IPv4 keys take the high half zero and the low half ::ffff:a.b.c.d, a form no /64-zeroed IPv6
    // key has.
    if (isV4)
        return {0, (quint64(0xffff) << 32) | v4};
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    const quint64 high = qFromBigEndian<quint64>(bytes.c);
    const quint64 low = qFromBigEndian<quint64>(bytes.c + 8);
    return {high, countedWhole(address, false) ? low : 0};
}

QString FailedLogins::countedAs(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (countedWhole(address, isV4))
        return isV4 ? QHostAddress(v4).toString() : address.toString();
    Q_IPV6ADDR prefix = address.toIPv6Address();
    // The last 8 bytes are zeroed, so 2001:db8:1:2:a:b:c:d reads as 2001:db8:1:2::/64.
    std::fill(std::begin(prefix.c) + 8, std::end(prefix.c), quint8(0));
    return QHostAddress(prefix).toString() + QStringLiteral("/64");
}

void FailedLogins::forgetOver(qint64 nowMs)
{
    // The front is the oldest count, so the loop stops at the first one still running.
    while (!m_order.empty() && nowMs - m_order.front().startMs >= kMinuteMs) {
        m_minutes.remove(m_order.front().key);
        m_order.pop_front();
    }
}

bool FailedLogins::isBlocked(const QHostAddress& address, qint64 nowMs) const
{
    // Looked up only: an address that never failed takes no room.
    const auto it = m_minutes.constFind(keyOf(address));
    // A count past its minute may still be stored here, since this const method cannot drop it;
    // the time check keeps it from blocking.
    return it != m_minutes.cend() && (*it)->failures >= kLimit && nowMs - (*it)->startMs < kMinuteMs;
}

bool FailedLogins::fail(const QHostAddress& address, qint64 nowMs)
{
    forgetOver(nowMs);
    const Key key = keyOf(address);
    auto it = m_minutes.find(key);
    if (it == m_minutes.end()) {
        // The front count is the earliest begun, whether or not its minute is over.
        if (m_minutes.size() >= kMaxAddresses) {
            m_minutes.remove(m_order.front().key);
            m_order.pop_front();
        }
        m_order.push_back(Minute{key, nowMs, 0});
        it = m_minutes.insert(key, std::prev(m_order.end()));
    }
    // Equality makes only the kLimit-th failure return true; later ones keep counting but return
    // false.
    return ++(*it)->failures == kLimit;
}
