/*
 * Chooses which sub-field editor frame opens on a field. A process-wide map ties names to a
 * factory and an optional check; RequestFieldFrame fills it with the standard frames, asks the
 * form's unit function for a name and makes the frame found there unless its check declines.
 * Otherwise a field with linked fields gets TFrame_AutoField, and the rest get nullptr. The field
 * help at the end is independent of this: one replaceable hook with a notice as its fallback.
 */
#include "pages/fieldframes/FieldFrames.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/engine/PITUnitManager.h"
#include "pages/editing/FormulEditor.h"
#include "pages/fieldframes/AutoField.h"
#include "pages/fieldframes/CostFrames.h"
#include "pages/fieldframes/KwotaUSPField.h"
#include "pages/fieldframes/RehabilitacyjneField.h"
#include "pages/fieldframes/ReliefFrames.h"
#include "taxforms/TaxUnitProtocol.h"

#include <QPointer>

#include <map>
#include <utility>

namespace {

struct TRegisteredFrame {
    TFieldFrameFactory Make;
    TFieldFrameShows Shows;
};

std::map<QString, TRegisteredFrame>& registry()
{
    static std::map<QString, TRegisteredFrame> frames;
    return frames;
}

// The extra arguments are copied into the factory and passed to T's constructor at each call, so
// one factory can make many frames. A null parent has to be written nullptr: a plain 0 would be
// deduced as int and not convert to a pointer.
template <class T, class... Extra>
TFieldFrameFactory factory(Extra... More)
{
    return [=](QObject* Owner, TFormulEditManager* Manager, const QRect& R, TFormulField* Field,
               TCustomFormulCalc* Calc) -> TFrame_FormulField* {
        T* frame = MakeFieldFrame<T>(Manager, R, Field, Calc, More...);
        // the owner's end takes a frame no editor took over
        if (Owner)
            QObject::connect(Owner, &QObject::destroyed, frame, [frame = QPointer<T>(frame)] {
                // The frame is the connection's context, so its own deletion ends the connection.
                // Once it has a parent, that parent deletes it and this handler leaves it alone.
                if (frame && !frame->parentWidget())
                    delete frame.data();
            });
        return frame;
    };
}

} // namespace

void RegisterFieldFrame(const QString& Name, const TFieldFrameFactory& Factory, const TFieldFrameShows& Shows)
{
    // Both members are replaced together, so registering a name again without Shows also drops the
    // earlier check.
    registry()[Name] = {Factory, Shows};
}

TFieldFrameFactory FindFieldFrame(const QString& Name)
{
    const auto it = registry().find(Name);
    // An empty factory throws std::bad_function_call when called, so callers have to test the
    // result first.
    return it == registry().end() ? TFieldFrameFactory() : it->second.Make;
}

void RegisterStandardFieldFrames()
{
    // RequestFieldFrame comes here on every request; the flag keeps a standard name that was
    // registered anew after the first call from being overwritten.
    static bool done = false;
    if (done)
        return;
    done = true;
    // the cost frames have one amount edit for each kind of cost (a row of its sub-fields)
    const auto costs = [](int BasePos) {
        // The number given here must match the one given to the frame's constructor in the same
        // registration (0, 30 or 40), so that the check and the frame speak of the same
        // sub-fields.
        return [BasePos](TFormulField* F, TCustomFormulCalc* C) { return TFrame_KosztySPField::ShowsSubFields(F, C, BasePos); };
    };
    const auto activity = [](bool ZG) {
        return [ZG](TFormulField* F, TCustomFormulCalc* C) { return TFrame_KosztyDzialOsobField::ShowsSubFields(F, C, ZG); };
    };
    RegisterFieldFrame(SpecialEditor::KosztySP, factory<TFrame_KosztySPField>(0, false, nullptr), costs(0));
    RegisterFieldFrame(QStringLiteral("TFrame_KosztySPFieldZG"), factory<TFrame_KosztySPField>(30, false, nullptr),
                       costs(30));
    RegisterFieldFrame(QStringLiteral("TFrame_KosztySPFieldZG2"), factory<TFrame_KosztySPField>(40, true, nullptr),
                       costs(40));
    RegisterFieldFrame(SpecialEditor::KosztyDzialOsob, factory<TFrame_KosztyDzialOsobField>(false, nullptr),
                       activity(false));
    RegisterFieldFrame(QStringLiteral("TFrame_KosztyDzialOsobFieldZG"),
                       factory<TFrame_KosztyDzialOsobField>(true, nullptr), activity(true));
    RegisterFieldFrame(QStringLiteral("TFrame_KwotaUSPField"), factory<TFrame_KwotaUSPField>(nullptr));
    RegisterFieldFrame(SpecialEditor::Rehabilitacyjne, factory<TFrame_RehabilitacyjneField_2012>(nullptr));
    RegisterFieldFrame(SpecialEditor::UlgaProrodzinna, factory<TFrame_ReliefMode>(TReliefKind::Prorodzinna, nullptr));
    RegisterFieldFrame(SpecialEditor::UlgaAbolicyjnaPIT36L, factory<TFrame_ReliefMode>(TReliefKind::Abolicyjna, nullptr));
    RegisterFieldFrame(SpecialEditor::DochZagrAPIT36, factory<TFrame_ReliefMode>(TReliefKind::DochZagr, nullptr));
    RegisterFieldFrame(SpecialEditor::UlgaOdsetkowa, factory<TFrame_UlgaOdsetkowaField>(nullptr));
}

QWidget* RequestFieldFrame(QObject* Owner, QWidget* PageContainer, TFormulEditManager* Manager, TFormulField* Field,
                           const QRect& R, TCustomFormulCalc* Calc)
{
    if (!Field)
        return nullptr;
    try {
        RegisterStandardFieldFrames();
        // The link is followed before anything else, so the unit, the check and the frame all get
        // the linked field.
        if (Field->LinkField())
            Field = Field->LinkField();
        TFormulData* d = Field->Document();
        if (d && Calc) {
            if (TPITUIFunc ui = FormulInfoProcs()->Find(d->FormSymbol)) {
                const QVariant name = ui(PITUI::FieldEditor, Owner, dynamic_cast<TPITFormulCalc*>(Calc),
                                         Manager, Field);
                // An invalid answer and a name that is not registered both end at end(), which
                // leads on to the generated editor.
                const auto it = name.isValid() ? registry().find(name.toString()) : registry().end();
                // The special frame is made with an empty rectangle; R reaches the generated
                // editor alone.
                if (it != registry().end() && it->second.Make && (!it->second.Shows || it->second.Shows(Field, Calc)))
                    return it->second.Make(Owner, Manager, QRect(), Field, Calc);
            }
        }
        if (Field->LinkedCount() > 0)
            return factory<TFrame_AutoField>(nullptr)(PageContainer, Manager, R, Field, Calc);
    } catch (...) {
        // the plain editor is used
    }
    return nullptr;
}

// ---- help ----------------------------------------------------------------------------------------

namespace {

TFieldHelpProc& fieldHelpHook()
{
    static TFieldHelpProc hook;
    return hook;
}

} // namespace

TFieldHelpProc InstallFieldHelpHook(TFieldHelpProc Hook)
{
    return std::exchange(fieldHelpHook(), std::move(Hook));
}

bool ShowFrameFieldHelp(QWidget* Owner, TFormulField* Field)
{
    try {
        // A hook that returns false has still answered, so no notice follows; an empty hook or an
        // exception goes on to it.
        if (const TFieldHelpProc& hook = fieldHelpHook())
            return hook(Owner, Field);
    } catch (...) {
        // the notice below tells the user that the text cannot be shown
    }
    ShowTextNotAvailable();
    return false;
}
