#include "app/WindowProgram.h"

#include "shell/declarations/PITWindow.h"
#include "shell/declarations/SendCommand.h"
#include "efiling/gui/SelectFormulToSendForm.h"
#include "shell/app/Startup.h"
#ifdef TAVO_TEST_PROBE
#include "shell/app/TestProbe.h"
#endif

namespace {

// the build's stamp as a note, which the linker places at the start of the file
struct TStampNote {
    quint32 OwnerSize = sizeof(WindowStampNoteOwner);
    quint32 StampSize = sizeof(TAVO_BUILD_STAMP);
    quint32 Type = WindowStampNoteType;
    char Owner[(sizeof(WindowStampNoteOwner) + 3) / 4 * 4];
    char Stamp[(sizeof(TAVO_BUILD_STAMP) + 3) / 4 * 4];
};
[[gnu::used, gnu::section(".note.tavo-build"), gnu::aligned(4)]] constexpr TStampNote StampNote = {
    .Owner = {'T', 'a', 'v', 'o', '\0'}, .Stamp = TAVO_BUILD_STAMP};

} // namespace

extern "C" [[gnu::visibility("default")]] int TavoRunWindowProgram(int* argc, char** argv, const QStringList* Arguments)
{
    // every document window is a window of declaration sets
    RegisterDeclarationSetWindows();
    // the send command's selection dialog is the electronic filing's
    InstallSelectFormulToSendFactory([](TForm_PITWindow* Window) -> std::unique_ptr<TSelectFormulToSend> {
        return std::make_unique<TSelectFormulToSend_Form>(Window);
    });
#ifdef TAVO_TEST_PROBE
    // the desktop walks' questions: a test tree's program only
    InstallTestProbeStart([]() -> std::shared_ptr<void> { return TTestProbe::StartFromEnvironment(); });
#endif
    return RunProgram(*argc, argv, *Arguments);
}
