/*
 * Exports metafile creation under a C name; the caller owns the returned raw pointer.
 */
#include "app/EmfModule.h"

#include <exception>

extern "C" [[gnu::visibility("default")]] TEmfFile* TavoCreateEmfFile(const QSize* Size)
{
    try {
        return CreateEmfFile(*Size).release();
    } catch (const std::exception&) {
        return nullptr;
    }
}
