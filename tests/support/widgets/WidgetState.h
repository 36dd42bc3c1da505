#pragma once

#include <QWidget>

// Whether a control can be used as its window stands, whether or not the
// window is shown.
inline bool enabled(const QWidget* widget)
{
    return widget->isEnabledTo(widget->window());
}
