#include "app/WindowProgram.h"

#include "shell/declarations/PITWindow.h"
#include "shell/declarations/SendCommand.h"
#include "efiling/gui/SelectFormulToSendForm.h"
#include "shell/app/Startup.h"

extern "C" [[gnu::visibility("default")]] int TavoRunWindowProgram(int* argc, char** argv, const QStringList* Arguments)
{
    // every document window is a window of declaration sets
    RegisterDeclarationSetWindows();
    // the send command's selection dialog is the electronic filing's
    SelectFormulToSendFactory() = [](TForm_PITWindow* Window) -> std::unique_ptr<TSelectFormulToSend> {
        return std::make_unique<TSelectFormulToSend_Form>(Window);
    };
    return RunProgram(*argc, argv, *Arguments);
}
