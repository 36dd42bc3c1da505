#pragma once

class QDialogButtonBox;
class QPushButton;
class QWidget;

// A window's OK, Cancel and Help buttons as one button box, so they stand in
// the platform's order and mirror with the window under a right-to-left
// translation. The buttons keep their names, captions, slots and which of
// them is the default (none stays none); the box only places them. cancel
// and help may be null.
QDialogButtonBox* DialogButtons(
    QWidget* parent, QPushButton* ok, QPushButton* cancel, QPushButton* help = nullptr);
