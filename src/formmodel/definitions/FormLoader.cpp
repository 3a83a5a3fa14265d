/*
 * Builds a document from a form symbol: the project is read, its last intact definition loaded and
 * that definition's messages copied over; both checks throw before any document exists.
 */
#include "formmodel/definitions/FormLoader.h"

#include "base/QelError.h"
#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/document/FormulData.h"

std::unique_ptr<TFormulData> LoadFormFromProject(const QString& Symbol, const QString& ProgramDir)
{
    const TDefinitionProject project = ReadDefinitionProject(DefinitionProjectName(Symbol), ProgramDir);
    if (!project.Found)
        throw EQelError(QStringLiteral("Nie odnaleziono definicji formularza %1.").arg(Symbol));
    // Result is -1 without an intact definition; the cast to size_t below relies on this check.
    if (project.Result < 0)
        throw EQelError(QStringLiteral("Definicja formularza %1 jest uszkodzona.").arg(Symbol));
    const TDefinitionText& definition = project.Definitions[size_t(project.Result)];
    auto doc = std::make_unique<TFormulData>();
    doc->LoadDefinition(definition, 1);
    for (const TDefinitionMessage& m : definition.Messages)
        doc->Messages().Add(m.Text, m.Kind);
    return doc;
}
