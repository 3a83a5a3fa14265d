// The stored settings the properties pages read back, as a settings file may hold anything:
// every line of the input is given to each reader. Never a crash, and every answer within its
// range: the zoom list never empty and every entry a zoom from 10 to 1000, the anti-aliasing
// level 0 to 4, the update switch one of its three states.

#include "pages/settings/FormFontManager.h"
#include "pages/settings/SettingsValues.h"

#include "OffscreenApplication.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OffscreenApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QVariant value(line);
        (void)ReadIntParam(value, 0);
        (void)ReadBoolParam(value, true);
        const double d = ReadNumberParam(value, 0);
        if (d != d)
            abort();
        for (const QString& entry : ScaleDefsList(line)) {
            const double scale = ReadNumberParam(entry, -1);
            if (scale < MinScale || scale > MaxScale)
                abort();
        }
        if (ScaleDefsList(line).isEmpty())
            abort();
        const double stored = StoredScale(value);
        if (stored < MinScale || stored > MaxScale)
            abort();
        const int level = ClampAALevel(value, 1);
        if (level < 0 || level > 4)
            abort();
        const int state = AutoUpdateCheckState(value);
        if (state < 0 || state > 2)
            abort();
        (void)FormatScale(ClampScale(d));
        (void)TFormFontManager::FontOf(line.left(64), ReadIntParam(value, 8), ReadIntParam(value, 0));
    }
    return 0;
}
