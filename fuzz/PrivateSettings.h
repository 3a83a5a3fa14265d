#pragma once

// Points every settings and data folder of a fuzz target at one private temporary folder, made
// on first use: the readers take defaults from the program's settings, never the user's.

#include <QTemporaryDir>
#include <QtGlobal>

inline void UsePrivateSettings()
{
    static QTemporaryDir settings;
    static const bool isolated = [] {
        const QByteArray path = settings.path().toLocal8Bit();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
            qputenv(name, path);
        return true;
    }();
    (void)isolated;
}
