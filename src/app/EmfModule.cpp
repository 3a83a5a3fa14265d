#include "app/EmfModule.h"

#include <exception>

extern "C" [[gnu::visibility("default")]] TEmfFile* TavoCreateEmfFile(const QString* Temp, const QSize* Size)
{
    try {
        return CreateEmfFile(*Temp, *Size).release();
    } catch (const std::exception&) {
        return nullptr;
    }
}
