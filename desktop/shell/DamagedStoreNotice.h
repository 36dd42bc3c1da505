#pragma once

class QMessageBox;
class QWidget;

// A settings store that could not be read is kept aside and replaced by the
// defaults before anything reads it (SettingsStoreRepair); the person is told
// once, on standard error and in a message box that does not hold the start
// up. A store that is no regular file or too large is left as it is and said
// the same way at each start. The box, not shown yet, or null when there was
// nothing to say; it deletes itself when closed.
QMessageBox* RepairDamagedStore();

// Shows the box in front of window (the main window, when it is shown) and
// active. Shown before it, the box would end up below it: a window manager
// stacks and focuses the window shown last.
void ShowDamagedStoreNotice(QMessageBox* box, QWidget* window);
