// Loading definition projects into the document frame.

#include "shell/frame/FormulWindowFrame.h"

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "formmodel/DefinitionProject.h"
#include "formmodel/FormulCalc.h"
#include "formmodel/FormulCalcManager.h"
#include "formmodel/FormulData.h"
#include "shell/core/FormulUtils.h"
#include "shell/help/HtmlForm.h"

#include <QBuffer>
#include <QFileInfo>

namespace {

void addMessages(TFormulData* Doc, const std::vector<TDefinitionMessage>& Messages)
{
    for (const TDefinitionMessage& m : Messages)
        Doc->Messages().Add(m.Text, m.Kind);
}

} // namespace

TFormulData* TFrame_FormulWindow::LoadDefinition(const QString& FileName, TFormulData* Data, bool Add, bool Calculate,
                                                 bool Show)
{
    // A file named by the user is read where it is, not beside the program.
    const QFileInfo info(FileName);
    return loadDefinition(info.isFile() ? info.absoluteFilePath() : FileName, Data, Add, Calculate, Show, false);
}

TFormulData* TFrame_FormulWindow::loadDefinition(const QString& FileName, TFormulData* Data, bool Add, bool Calculate,
                                                 bool Show, bool KeepFolders)
{
    TWaitCursor wait;
    if (!KeepFolders && FileName.contains(QLatin1Char('/')))
        SetDefinitionsDir(QFileInfo(FileName).absolutePath());
    const TDefinitionProject project = ReadDefinitionProject(FileName);
    if (!project.Found)
        return nullptr;
    const TDocumentDisplayHold hold(this);

    std::vector<TFormulData*> made;
    std::vector<TFormulData*> byDefinition;
    bool closed = false;
    for (const TDefinitionText& definition : project.Definitions) {
        TFormulData* doc = Data;
        if (!doc) {
            if (!Add && !closed) {
                CloseAllDocuments();
                closed = true;
            }
            doc = NewDocumentTab(Show);
        }
        if (std::find(made.begin(), made.end(), doc) == made.end())
            made.push_back(doc);
        byDefinition.push_back(doc);
        addMessages(doc, definition.Messages);
        doc->SetActive(false);
        doc->SetVariable(QStringLiteral("ProjectFileName"), FileName);
        doc->SetVariable(QStringLiteral("DataFileName"), QString());
        if (!Add)
            m_formulData1->SetVariable(QStringLiteral("DataFileName"), QString());
        doc->LoadDefinition(definition, 1);
        const QString prefix = definition.UserMade ? QStringLiteral("User") : QString();
        doc->SetVariable(prefix + QStringLiteral("ProjectId"), project.FileId);
        doc->SetVariable(prefix + QStringLiteral("ProjectDate"), definition.Date);
    }

    // Help files go to the documents of every form symbol they name.
    for (const TProjectBlock& block : project.OtherBlocks) {
        if (block.Kind != QLatin1String(".HTA_") && block.Kind != QLatin1String(".HTM_"))
            continue;
        std::vector<TFormulData*> owners;
        for (const QString& symbol : SplitDelimitedText(block.Item(QStringLiteral("S")), QLatin1Char(','), QLatin1Char('"'))) {
            const auto it = std::find_if(made.begin(), made.end(), [&](TFormulData* d) {
                return SameTextPL(d->FormSymbol, symbol);
            });
            if (it == made.end()) {
                owners.clear();
                break;
            }
            owners.push_back(*it);
        }
        const QString name = block.Item(QStringLiteral("N"));
        for (TFormulData* doc : owners) {
            addMessages(doc, block.Messages);
            doc->SetVariable(QStringLiteral("HelpDate"), block.Item(QStringLiteral("D")));
            doc->SetVariable(QStringLiteral("HelpId"), project.FileId);
            if (name.isEmpty())
                continue;
            // One reference per document: each releases the file when it goes.
            QByteArray content = block.Content;
            QBuffer stream(&content);
            stream.open(QIODevice::ReadOnly);
            PutMemFile(name, stream);
            doc->AddMemBufferName(name);
        }
    }

    for (TFormulData* doc : made)
        SetUpLoadedDocument(doc, Show);
    AttachEngines();
    if (Calculate) {
        m_calcManager->BeginCalc();
        try {
            for (TFormulData* doc : made)
                if (TCustomFormulCalc* calc = m_calcManager->CalcOfData(doc))
                    calc->Recalc(nullptr, false, CalcAllErrors, true, false);
        } catch (...) {
            m_calcManager->EndCalc();
            throw;
        }
        m_calcManager->EndCalc();
    }
    for (TFormulData* doc : made)
        doc->SetModified(false);
    return project.Result >= 0 ? byDefinition[size_t(project.Result)] : nullptr;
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
        const bool shown = show(LoadDefinition(DefinitionProjectName(Symbol), nullptr, true, false, false));
        closeLoaded();
        return shown;
    } catch (...) {
        closeLoaded();
        throw;
    }
}
