#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What bytes a line of text holds, for the readers of files a person may
// edit (the settings store, import files). No program writes a control byte
// into such a line and nobody types one but a tab: a NUL run is what a
// damaged disk block leaves, and it may have taken line ends with it. A
// byte-order mark stands only at a file's start, or a line's where two files
// were put together; one further in is the joint of such files, where a line
// end went missing.
namespace TextLineBytes {

inline const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// A control byte other than a tab (C0 or DEL).
bool holdsControlBytes(QByteArrayView line);

// Bytes of text only: no control byte but a tab, no byte-order mark (the
// caller takes off one at the line's start), UTF-8.
bool holdsOnlyText(QByteArrayView line);

} // namespace TextLineBytes
