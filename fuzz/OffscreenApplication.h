#pragma once

// The one QApplication of a fuzz target that draws or shows widgets, made on first use on the
// offscreen platform, so that the fuzzer needs no display.

#include <QApplication>

inline QApplication& OffscreenApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}
