#pragma once

#include "desktop/model/CallColumns.h"

#include <QList>
#include <QPixmap>

// frmMain.imgCallType: the call grids' eleven images, 16 by 16, in the order
// of CallImage, drawn anew (a grid keeps its own copy; nothing outlives the
// application).
QList<QPixmap> CallTypeImages();
