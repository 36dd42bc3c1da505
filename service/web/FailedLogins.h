#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>

#include <list>
#include <utility>

// Failed logins per address and minute: after kLimit of them within a minute
// of its first, the address is refused ("429 Too Many Requests") until that
// minute is over, so nobody can guess a password at the speed of the network.
// An IPv6 peer counts by its /64 (what one subscriber is given, so one
// machine cannot count afresh from each of its addresses), an IPv4 peer and
// the IPv6 loopback by their whole address. Only an address that failed is
// ever refused: when kMaxAddresses counts are running, the one begun first
// makes room for a new one.
class FailedLogins {
public:
    static constexpr int kLimit = 20;
    static constexpr qint64 kMinuteMs = 60 * 1000;
    static constexpr int kMaxAddresses = 4096;

    // Whether address is refused at nowMs (a monotonic clock).
    bool isBlocked(const QHostAddress& address, qint64 nowMs) const;
    // Counts a failed login; true when it is the one that blocks the address
    // (the moment to say so, once per address and minute).
    bool fail(const QHostAddress& address, qint64 nowMs);

    // The addresses that share address's count, as a journal names them:
    // "192.0.2.7", "2001:db8:1:2::/64".
    static QString countedAs(const QHostAddress& address);

private:
    // An IPv6 address's first and last 64 bits, the last zero for a /64; an
    // IPv4 address as IPv4-mapped IPv6, so the two never meet.
    using Key = std::pair<quint64, quint64>;
    struct Minute {
        Key key;
        qint64 startMs = 0;
        int failures = 0;
    };
    static Key keyOf(const QHostAddress& address);
    // Drops the counts whose minute is over by nowMs.
    void forgetOver(qint64 nowMs);

    // Running counts, the one begun first in front: a count is begun at the
    // time of its first failure and the clock only goes forward, so each new
    // one goes to the back and those that are over, or must make room, are
    // taken from the front, however many there are.
    std::list<Minute> m_order;
    QHash<Key, std::list<Minute>::iterator> m_minutes;
};
