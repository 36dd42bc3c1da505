#pragma once

class QMessageBox;

// A settings store that could not be read is kept aside and replaced by the
// defaults before anything reads it (SettingsStoreRepair); the person is told
// once, on standard error and in a message box that does not hold the start
// up. The box, or null when there was nothing to say; it deletes itself when
// closed.
QMessageBox* RepairDamagedStore();
