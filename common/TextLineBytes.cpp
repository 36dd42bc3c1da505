/*
 * Checks a line's raw bytes: any C0 byte but tab, or DEL, counts as control; text also needs no
 * byte-order mark and valid UTF-8.
 */
#include "common/TextLineBytes.h"

namespace TextLineBytes {

bool holdsControlBytes(QByteArrayView line)
{
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return true;
    }
    return false;
}

bool holdsOnlyText(QByteArrayView line)
{
    return !holdsControlBytes(line) && !line.contains(kByteOrderMark) && line.isValidUtf8();
}

} // namespace TextLineBytes
