#pragma once

#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "tests/desktop/foundation/RecordedMainWindow.h"
#include "tests/support/widgets/TestTranslation.h"

#include <gtest/gtest.h>

// What the windows' commands go through, for one test: a service client with
// its own endpoints, a main window that records what it was shown, a desktop
// state pointing at it, and the English text table; all taken away again at
// the end.
struct StandInDesktop {
    StandInDesktop()
    {
        EXPECT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
        state.services.mainWindow = &window;
    }
    ~StandInDesktop() { ResetTranslation(); }
    StandInDesktop(const StandInDesktop&) = delete;
    StandInDesktop& operator=(const StandInDesktop&) = delete;

    ServiceClient client;
    RecordedMainWindow window;
    DesktopState state;
};
