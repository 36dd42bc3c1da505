#include "platform/StoreLeftovers.h"

#include "common/SharedFile.h"
#include "platform/DamagedCopies.h"

#include <QFileInfo>

namespace StoreLeftovers {

void removeKilledWrites(const QString& store)
{
    // The store's temporary is made beside what it replaces (a link's
    // target); the copies' beside the store.
    const QFileInfo beside(store);
    const QFileInfo replaced(SharedFile::replacedPath(store));
    const bool oneFolder = replaced.absolutePath() == beside.absolutePath();
    SharedFile::removeKilledWriteTemporaries(beside.absolutePath(), [&](QStringView name) {
        return DamagedCopies::isCopyName(store, name) || (oneFolder && name == replaced.fileName());
    });
    if (!oneFolder) {
        SharedFile::removeKilledWriteTemporaries(
            replaced.absolutePath(), [&](QStringView name) { return name == replaced.fileName(); });
    }
}

} // namespace StoreLeftovers
