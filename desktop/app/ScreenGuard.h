#pragma once

// Held around the application object's construction. Where Qt finds no
// platform to open (no display, say) it would abort the program; with this
// in place the program says so in one line on standard error instead and
// ends with status 1. What Qt said meanwhile is passed on once the
// application object is made, in order.
class ScreenGuard {
public:
    ScreenGuard();
    ~ScreenGuard();
    ScreenGuard(const ScreenGuard&) = delete;
    ScreenGuard& operator=(const ScreenGuard&) = delete;

    static constexpr int kNoScreenStatus = 1;
};
