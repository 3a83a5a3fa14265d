// The dictionary of earlier entries as the settings give it back: any comma text is read,
// looked up under every key it names, learnt into and written again; and the spin edit's
// number reader on the same bytes. Never a crash, a hang or an entry that breaks the text.

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelIni.h"
#include "pages/editing/AutoComplement.h"
#include "pages/editing/SpinFloatEdit.h"

#include "OffscreenApplication.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OffscreenApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    SetDictText(text);
    QStringList sections;
    AutoCompleteDict().ReadSections(sections);
    TAutoComplement ac;
    ac.OneText = true;
    int n = 0;
    for (const QString& s : sections) {
        if (++n > 8)
            break;
        ac.SetKey(s);
        for (const QString& item : ac.Items())
            (void)ac.Matches(item.left(2));
        const QString learnt = s.left(12) + QStringLiteral(" x");
        if (ac.AddItem(learnt) >= 0)
            ac.SetLastUse(0);
        ac.LoadItems();
    }
    // what is written reads back as the same dictionary
    const QString written = GetDictText();
    const QStringList before = GetDictStrings();
    SetDictText(written);
    if (GetDictStrings() != before)
        std::abort();
    try {
        (void)TSpinFloatEdit::ParseNumber(text.left(200));
    } catch (const EQelError&) {
    }
    return 0;
}
