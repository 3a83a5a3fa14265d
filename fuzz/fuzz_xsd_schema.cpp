// The schema reader, the model and the generator: the input is the main schema and every
// file it includes; values and conditions are answered with constants.

#include "base/Seams.h"
#include "efiling/core/QelXSDXML.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Message boxes answer silently here.
class QuietUi : public TUserInterface {
public:
    int MessageBox(const QString&, const QString&, int flags) override { return DefaultMessageBoxResult(flags); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (InstallUserInterface(std::make_unique<QuietUi>()), true);
    (void)installed;
    const QByteArray schema(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TQelXSDXML gen;
    gen.Active = true;
    gen.UnboundedValue = 3;
    gen.MaxPasses = 5000; // the limit itself is tested; here it keeps each run short
    gen.XSDFileName = QStringLiteral("main.xsd");
    gen.OnGetXSDStream = [&schema](TQelXSDXML*, const QString&, std::optional<QByteArray>& stream) { stream = schema; };
    int findings = 0;
    gen.OnErrors = [&findings](TXSDClass*, const QString&, TXSDClass*, int, const QStringList& errors) {
        for (const QString& e : errors)
            if (e.isEmpty())
                abort();
        findings += static_cast<int>(errors.size());
    };
    gen.OnGetValue = [](TXSDClass*, const QString& def, quint16 type, int index, bool& use, QVariant& value) {
        switch ((def.size() + type + index) % 4) {
        case 0: value = QStringLiteral("12.5"); break;
        case 1: value = qint64(7); break;
        case 2: value = 1234.567; break;
        default: use = false; break;
        }
    };
    gen.OnGetCondition = [](TXSDClass*, const QString& c, int index, bool& use) { use = (c.size() + index) % 3 != 0; };
    // Every element asks for a value and every compositor for a condition.
    for (const char* key : {"R", "R.A", "R.choice.A", "R.sequence.A"}) {
        gen.Values.Add(QLatin1String(key), QStringLiteral("v"));
        gen.Conditions.Add(QLatin1String(key), QStringLiteral("1"));
    }
    QString xml;
    gen.GenerateXML(true, xml);
    if (!xml.isEmpty() && !xml.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")))
        abort();
    return 0;
}
