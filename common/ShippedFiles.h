#pragma once

#include <QByteArray>

// Files of data/ built into the programs, for when the installed copies are
// damaged or gone: the default settings an installation imports, and the
// English text table.
namespace ShippedFiles {

// data/Defaults.reg: "[HKLM\Key]" lines and "Name=text" lines.
QByteArray defaultSettings();
// data/Trans/English.txt.
QByteArray englishTranslation();

} // namespace ShippedFiles
