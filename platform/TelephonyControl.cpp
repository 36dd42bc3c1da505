/*
 * Accepts a number that is not blank and whose every character is in the fixed set of digits, dial
 * symbols, letters and separators.
 */
#include "platform/TelephonyControl.h"

#include <algorithm>

bool IsDialable(const QString& number)
{
    static const QString allowed = QStringLiteral("0123456789*#+,!@$WwPpTt ()-.ABCDabcd");
    if (number.trimmed().isEmpty())
        return false;
    return std::all_of(number.cbegin(), number.cend(), [](QChar c) { return allowed.contains(c); });
}

#include "moc_TelephonyControl.cpp"
