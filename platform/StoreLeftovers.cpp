#include "platform/StoreLeftovers.h"

#include "common/SharedFile.h"
#include "platform/DamagedCopies.h"

#include <QFileInfo>

namespace StoreLeftovers {

void removeKilledWrites(const QString& store)
{
    // The temporaries are made beside the name they replace: the store's
    // and its copies' alike.
    const QFileInfo beside(store);
    SharedFile::removeKilledWriteTemporaries(beside.absolutePath(), [&](QStringView name) {
        return DamagedCopies::isCopyName(store, name) || name == beside.fileName();
    });
}

} // namespace StoreLeftovers
