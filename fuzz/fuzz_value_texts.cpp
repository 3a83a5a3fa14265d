// Value and condition texts of the e-declaration definitions through both handlers on a real
// PIT-37 return with attachments, every form-data function registered and every question
// answered as cancelled. Input: the value text, a NUL, the condition text; its first byte
// picks the element name and the value type. Every outcome is a value or Polish lines.

#include "base/QelError.h"
#include "base/Seams.h"
#include "efiling/sending/DeclarationSending.h"
#include "efiling/sending/DeclarationSet.h"
#include "efiling/core/FormDataFunctions.h"
#include "efiling/core/XSDModel.h"

#include <cstdint>
#include <cstdlib>

namespace {

class SilentUserInterface : public TUserInterface {
public:
    int MessageBox(const QString&, const QString&, int) override { return ID::CANCEL; }
};

const char kSet[] = "[BEGINDATA]\n[Files]\nProjectSymbol=PIT37_18\n[PARAM]\nID=F-PIT37\n[FormulData]\n"
                    "1=90010100009\n2=92071300002\n6=001\n9=\"Urząd Skarbowy Warszawa-Mokotów\"\n10=01\n"
                    "11=KOWALSKI\n12=JAN\n13=01-01-1990\n14=POLSKA\n21=WARSZAWA\n24=KOWALSKA\n25=ANNA\n"
                    "37=60000\n438=1335\n41=6000\n291=8226\n308=\"4012,49\"\n64=30000\n[ENDDATA]\n"
                    "[BEGINDATA]\n[Files]\nProjectSymbol=PITO_18A\n[PARAM]\nID=F-PITO\nMDID1=F-PIT37\n"
                    "ALIAS=PITO_Z1\n[FormulData]\n91=05231512348\n95=01\n[ENDDATA]\n";

struct TFixture {
    TFixture()
    {
        InstallUserInterface(std::make_unique<SilentUserInterface>());
        QStringList lines = QString::fromUtf8(kSet).split(QLatin1Char('\n'));
        if (!set.LoadLines(lines))
            abort();
        set.Calculate();
        interpreter.SetMainObject(&core);
        RegisterFormDataFunctions(interpreter);
        interpreter.SetStepBudget(20000);
        interpreter.SetMaxTextLength(100000);
        core.Interpreter = &interpreter;
    }
    TDeclarationSet set;
    TCancelledQuestions questions;
    TSelectFormulToSendCore core{&questions};
    TQelPasInterpreter interpreter;
};

const quint16 kTypes[] = {XSDVarType::String, XSDVarType::Currency, XSDVarType::Int64, XSDVarType::Date,
                          XSDVarType::Double, XSDVarType::Boolean, XSDVarType::ShortInt, XSDVarType::UInt64};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFixture f;
    if (size == 0)
        return 0;
    const uint8_t pick = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const qsizetype split = bytes.indexOf('\0');
    const QString value = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString condition = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));

    TFormulData* ret = f.set.MainReturns().front();
    f.core.CurrentReturn = ret;
    f.core.ScriptDocument = ret;
    f.core.XMLErrors.clear();
    f.questions.Lines.clear();
    TXSDClass element;
    element.Name = (pick & 0x80) ? QStringLiteral("P_%1").arg(pick & 0x3F) : QStringLiteral("Element");
    bool use = true;
    QVariant result;
    try {
        f.core.HandleGetValue(&element, value, kTypes[pick % (sizeof(kTypes) / sizeof(kTypes[0]))], pick & 3, use,
                              result);
    } catch (const EQelError& e) {
        if (e.message().isEmpty())
            abort();  // what the generator reports must say something
    }
    bool cond = false;
    TFormulData* before = f.core.ScriptDocument;
    f.core.HandleGetCondition(&element, condition, pick & 3, cond);
    if (f.core.ScriptDocument != before)
        abort();  // a condition puts back the document it found
    if (!f.interpreter.Errors.isEmpty())
        abort();  // every error ends in XMLErrors
    return 0;
}
