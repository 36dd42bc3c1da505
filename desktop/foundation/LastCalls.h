#pragma once

#include "desktop/model/mdlCallStore.h"
#include "platform/grid/vbalGrid.h"

class MainWindowSurfaces;

// Lists the recent calls in the grid's list (CallGridOf), sorts them by the
// grid's sort and sets the main window's status bar, no-items picture, edit
// menu and, while it loads, its progress bar.
LastCallsLoad LoadLastCalls(vbalGrid& grid, MainWindowSurfaces& window);
