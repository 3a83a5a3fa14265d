// The network module's entry of the test probe's socket (a test tree's program only).

#include "app/TestProbeModule.h"

#include "shell/app/TestProbe.h"

extern "C" [[gnu::visibility("default")]] void TavoListenTestProbe(const QString* Path,
                                                                   QString (*Answer)(const QString& Request), QObject** Result)
{
    *Result = ListenTestProbe(*Path, Answer);
}
