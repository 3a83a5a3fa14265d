/*
 * Hands ApliParams the default anti-aliasing levels for screen and print on the first call; a
 * static flag stops repeats.
 */
#include "pages/view/PageView.h"

#include "base/ApliParams.h"
#include "pages/view/TextFit.h"

void RegisterPageViewDefaults()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ApliParams()->SetDefaultParam(QStringLiteral("AALevel"), DefaultAALevel);
    ApliParams()->SetDefaultParam(QStringLiteral("AALevelPrint"), DefaultAALevelPrint);
}
