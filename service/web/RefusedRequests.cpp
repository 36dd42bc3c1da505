/*
 * Limits journal lines for refused requests with one Minute window per address and one shared
 * window, m_all, for all of them. Refusals past a limit are only counted in left. They become one
 * summary line when that window is over: either on the address's next admit or in takeSummaries.
 */
#include "service/web/RefusedRequests.h"

namespace {

const QString kOthers = QStringLiteral("other addresses");

} // namespace

QString RefusedRequests::summary(const QString& address, qint64 left)
{
    return QString::number(left) + QStringLiteral(" more refused requests from ") + address;
}

bool RefusedRequests::admit(const QString& address, qint64 nowMs, QStringList& summaries)
{
    // The shared window is renewed before the key is chosen, so that once a new minute starts,
    // addresses get entries of their own again.
    if (m_all.lines > 0 && nowMs - m_all.startMs >= kMinuteMs)
        m_all = Minute();
    // An address that would get no line of its own, the minute's lines all
    // spent, is counted with the others: one summary per address would
    // itself be a line per address.
    QString key = address;
    if (!m_minutes.contains(key) && (m_minutes.size() >= kMaxAddresses || m_all.lines >= kLinesPerMinuteAll))
        key = kOthers;
    Minute& minute = m_minutes[key];
    // A window with only counted refusals is still running and gets its summary; one whose lines
    // all went out ends without one.
    const bool running = minute.lines > 0 || minute.left > 0;
    if (running && nowMs - minute.startMs >= kMinuteMs) {
        if (minute.left > 0)
            summaries.append(summary(key, minute.left));
        minute = Minute();
    }
    if (minute.lines == 0 && minute.left == 0)
        minute.startMs = nowMs;
    if (m_all.lines == 0)
        m_all.startMs = nowMs;
    // For example, an address's 21st refusal within its minute finds lines at 20, is counted in
    // left and gets no line.
    if (minute.lines < kLinesPerMinute && m_all.lines < kLinesPerMinuteAll) {
        ++minute.lines;
        ++m_all.lines;
        return true;
    }
    ++minute.left;
    return false;
}

QStringList RefusedRequests::takeSummaries(qint64 nowMs)
{
    QStringList summaries;
    for (auto it = m_minutes.begin(); it != m_minutes.end();) {
        // Only address windows end here; m_all is renewed by admit alone.
        if (nowMs - it->startMs < kMinuteMs) {
            ++it;
            continue;
        }
        if (it->left > 0)
            summaries.append(summary(it.key(), it->left));
        it = m_minutes.erase(it);
    }
    return summaries;
}
