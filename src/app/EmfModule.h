#pragma once

// The metafile library (the export of pages as enhanced metafiles) is a module of its own beside
// the window part: its library is loaded at the first metafile written, not at every start. The
// window part calls its entry by this name.

#include "printing/gui/export/EmfFile.h"

inline constexpr char EmfModuleFileName[] = "libtavo_emf.so";
inline constexpr char CreateEmfFileEntryName[] = "TavoCreateEmfFile";

// CreateEmfFile, or nullptr where it raises.
extern "C" TEmfFile* TavoCreateEmfFile(const QSize* Size);
using TCreateEmfFileEntry = decltype(&TavoCreateEmfFile);
