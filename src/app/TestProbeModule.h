#pragma once

// The desktop walks' test probe in a test tree's program (TAVO_TEST_PROBE): its socket
// (QtNetwork) is an entry of the network module, which the window part calls by this name;
// the shipped program's modules hold neither.

#include <QString>

class QObject;

inline constexpr char ListenTestProbeEntryName[] = "TavoListenTestProbe";

// ListenTestProbe (shell/app/TestProbe.h) with its result in Result.
extern "C" void TavoListenTestProbe(const QString* Path, QString (*Answer)(const QString& Request), QObject** Result);
