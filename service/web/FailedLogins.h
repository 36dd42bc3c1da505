#pragma once

#include <QHash>
#include <QString>

// Failed logins per address and minute: after kLimit of them within a minute
// of its first, the address is refused ("429 Too Many Requests") until that
// minute is over, so nobody can guess a password at the speed of the network.
// Addresses past kMaxAddresses in one minute share one count.
class FailedLogins {
public:
    static constexpr int kLimit = 20;
    static constexpr qint64 kMinuteMs = 60 * 1000;
    static constexpr int kMaxAddresses = 4096;

    // Whether address is refused at nowMs (a monotonic clock).
    bool isBlocked(const QString& address, qint64 nowMs) const;
    // Counts a failed login; true when it is the one that blocks the address
    // (the moment to say so, once per address and minute).
    bool fail(const QString& address, qint64 nowMs);

private:
    struct Minute {
        qint64 startMs = 0;
        int failures = 0;
    };
    // The address's count, a new minute begun when its last is over; the
    // shared count when the table is full.
    Minute& minuteOf(const QString& address, qint64 nowMs);

    QHash<QString, Minute> m_minutes;
};
