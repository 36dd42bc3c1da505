#pragma once

#include "platform/IniRegistry.h"

#include <QByteArray>

// A store file written again with a tree's keys and values, keeping what a
// person put into it: comment and blank lines stay where they are, a value
// changed in place stays on its line, a new value goes after its key's last
// line, a new key at the end of the file, and a deleted value or key loses
// only its own lines. When a key's values come in another order than the
// file has them (a list replaced whole), its value lines are written in that
// order where the first of them was. A line no program can read is left out,
// and so is a key line that cannot be read with every line under it up to
// the next key line: the writer has kept the file as it was first. The
// byte-order mark and each kept line's end (LF, CR LF or CR) stay; new lines
// end as the file's first line does.
namespace IniLayout {

QByteArray rewrite(const QByteArray& old, const IniRegistry::Tree& tree, qint32 root);

} // namespace IniLayout
