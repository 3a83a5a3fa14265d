/*
 * Ties field editing to the program's start and end: the hook that ends an open editor, the
 * completion defaults, and the dictionary saved before it is freed.
 */
#include "pages/editing/FieldEditing.h"

#include "base/ApliParams.h"
#include "formmodel/engine/EditSeam.h"
#include "pages/editing/AutoComplement.h"
#include "pages/editing/FormulEditor.h"

void InitFieldEditing()
{
    SetStopEditHook([](TFormulData* Data) {
        if (TFormulEditManager* m = TFormulEditManagerList::FindByFormulData(Data))
            m->StopEdit();
    });
    TApliParams* p = ApliParams();
    p->SetDefaultParam(QStringLiteral("AutoDict"), true);
    p->SetDefaultParam(QStringLiteral("AutoFill"), true);
    p->SetDefaultParam(QStringLiteral("AutoSave"), true);
    p->SetDefaultParam(QStringLiteral("AutoSaveCount"), 3);
}

void DoneFieldEditing()
{
    SetStopEditHook({});
    // Nothing is saved when the dictionary was not loaded in this run.
    if (AutoCompleteDictLoaded())
        SaveAutoCompleteDict();
    FreeAutoCompleteDict();
}
