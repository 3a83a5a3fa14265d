// Loading definition projects into the document frame.

#include "shell/frame/FormulWindowFrame.h"

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "sets/FormulUtils.h"
#include "shell/help/HtmlForm.h"

#include <QBuffer>
#include <QFileInfo>

TFormulData* TFrame_FormulWindow::LoadDefinition(const QString& FileName, TFormulData* Data,
                                                 TDefinitionLoadOptions Options)
{
    // A file named by the user is read where it is, not beside the program.
    const QFileInfo info(FileName);
    return m_set->LoadDefinition(info.isFile() ? info.absoluteFilePath() : FileName, Data, Options);
}

bool TFrame_FormulWindow::ShowDefinitionHelp(const QString& Symbol, QWidget* Owner, const QString& Anchor)
{
    if (!Owner)
        Owner = this;
    const auto show = [&](const TFormulData* Data) {
        return Data && !Data->HelpArchive.isEmpty() && ShowHTMLHelp(Owner, Data->HelpArchive, Data->HelpPage, Anchor);
    };
    if (TFormulData* open = m_documents->FindBySymbol(Symbol))
        return show(open);
    // the help comes with the definition: load it beside the set for the moment, unseen
    TWaitCursor wait;
    const int before = m_documents->Count();
    const auto closeLoaded = [&] {
        while (m_documents->Count() > before)
            CloseDocument(m_documents->GetData(m_documents->Count() - 1), false);
    };
    try {
        const bool shown = show(LoadDefinition(DefinitionProjectName(Symbol), nullptr, {.Add = true}));
        closeLoaded();
        return shown;
    } catch (...) {
        closeLoaded();
        throw;
    }
}
