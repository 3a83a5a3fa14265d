// The window part's metafiles: the metafile module, loaded beside this file at the first
// metafile written (see app/EmfModule.h). Without it the export fails with a Polish message and
// writes nothing.

#include "app/EmfModule.h"
#include "app/ModuleBeside.h"

#include <stdexcept>

namespace {

struct TEmfModule {
    TCreateEmfFileEntry CreateEmfFile = nullptr;
    QString Message;  // why it is missing
};

const TEmfModule& emfModule()
{
    static const TEmfModule module = [] {
        TEmfModule m;
        TModuleBeside beside = LoadModuleBeside(EmfModuleFileName);
        m.CreateEmfFile = reinterpret_cast<TCreateEmfFileEntry>(beside.Entry(CreateEmfFileEntryName));
        if (!m.CreateEmfFile)
            m.Message = ModuleMissingMessage(QStringLiteral("Nie można utworzyć metapliku"), beside);
        return m;
    }();
    return module;
}

} // namespace

std::unique_ptr<TEmfFile> CreateEmfFile(QSize Size)
{
    const TEmfModule& module = emfModule();
    if (!module.CreateEmfFile)
        throw std::runtime_error(module.Message.toStdString());
    std::unique_ptr<TEmfFile> file(module.CreateEmfFile(&Size));
    if (!file)
        throw std::runtime_error("metafile");
    return file;
}
