/*
 * Writes "Ringvale: " plus the text and a newline to standard error as UTF-8, flushed at once.
 */
#include "desktop/foundation/StandardErrorNote.h"

#include <cstdio>

void SayOnStandardError(const QString& text)
{
    const QByteArray line = (QStringLiteral("Ringvale: ") + text + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}
