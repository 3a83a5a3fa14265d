#pragma once

#include "base/Folders.h"

#include <QString>

#include <memory>

class TFormulData;

// A new document of the form Symbol as the program ships it: the form's definition project
// (a file beside the program first, else the embedded one) is read, its definition parsed
// and the fields built; the definition's load messages go to the document's message list.
// Throws EQelError when the form has no readable definition.
std::unique_ptr<TFormulData> LoadFormFromProject(const QString& Symbol, const QString& ProgramDir = GetProgramDir());
