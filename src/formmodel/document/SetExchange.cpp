#include "formmodel/document/SetExchange.h"

#include "base/Cp1250.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "formmodel/document/DataText.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The root documents (without main documents) reachable from Doc through main and sub
// documents, in the order found.
void collectRoots(TFormulData* Doc, std::vector<TFormulData*>& Seen, std::vector<TFormulData*>& Roots)
{
    if (std::find(Seen.begin(), Seen.end(), Doc) != Seen.end())
        return;
    Seen.push_back(Doc);
    if (Doc->MainDataCount() == 0)
        Roots.push_back(Doc);
    for (int i = 0; i < Doc->MainDataCount(); ++i)
        collectRoots(Doc->GetMainData(i), Seen, Roots);
    for (int i = 0; i < Doc->SubDataCount(); ++i)
        collectRoots(Doc->GetSubData(i), Seen, Roots);
}

void writeFormSection(TFormulData* Doc, int Set, int Form, bool CanonicalValues, bool ExtKeys, QStringList& Out)
{
    Out.append(QString());
    Out.append(QStringLiteral("[Zest%1Form_%2]").arg(Set).arg(Form));
    Out.append(QStringLiteral("Symbol=") + Doc->FormSymbol);
    for (int i = 0; i < Doc->Fields().Count(); ++i) {
        const TFormulField* f = Doc->Fields().GetField(i);
        if (f->NotStored() || f->DataType() == fdt_CheckBox)
            continue;
        // an entry the field could not read goes as typed: the text has no mark for it
        const QString value = CanonicalValues ? SystemValueText(*f) : f->GetValueText();
        // fields sharing an extended key each go under a key that names it (every field is
        // written, the holder of a shared key among them)
        bool always = false;
        const QString key = ExtKeys ? Doc->TextKeyOf(f, true, always) : f->Symbol();
        // a line break would end the INI line; the data text's mark survives the way back
        Out.append(QLatin1Char('p') + key + QLatin1Char('=') + LineBreaksToDataText(value));
    }
}

// The numbers n from 1 to Limit for which Exists(Prefix + n) holds, found among Names
// (which spell them Prefix + n, letter case ignored) so that a huge Limit costs nothing.
template <class F>
std::vector<int> numberedNames(const QStringList& Names, const QString& Prefix, qint64 Limit, F Exists)
{
    std::vector<int> numbers;
    for (const QString& name : Names) {
        const QString t = name.trimmed();
        if (t.size() <= Prefix.size() || !SameTextPL(t.left(Prefix.size()), Prefix))
            continue;
        qint32 n = 0;
        if (!TryStrToInt(t.mid(Prefix.size()), n) || n < 1 || n > Limit)
            continue;
        numbers.push_back(n);
    }
    // sorted first: a name spelt many times is looked up once
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::erase_if(numbers, [&](int n) { return !Exists(Prefix + QString::number(n)); });
    return numbers;
}

// A form section as the data text takes it: its symbol, and its field lines made data-text
// lines (the others dropped).
struct TFormSection {
    QString symbol;
    QStringList values;
};

TFormSection readFormSection(const TIniFile& Ini, const QString& Name)
{
    TFormSection form;
    QStringList lines;
    Ini.ReadSectionValues(Name, lines);
    for (const QString& line : lines) {
        const QString name = GetIniLineName(line);
        if (SameTextPL(name, QStringLiteral("Symbol"))) {
            form.symbol = GetIniLineValue(line);
            continue;
        }
        if (line.isEmpty() || (line[0] != QLatin1Char('p') && line[0] != QLatin1Char('P')))
            continue;  // "Date", "edit" and anything else that is no field
        // a key that would read as a section line would end the form's values early
        const QString key = name.mid(1);
        if (key.startsWith(QLatin1Char('[')))
            continue;
        // quoted with inner quotes doubled, so that no value turns into field options
        form.values.append(key + QLatin1Char('=') + DataTextQuoted(GetIniLineValue(line)));
    }
    return form;
}

} // namespace

int DocumentsToSetExchange(TFormulData* Data, QStringList* Lines, bool CanonicalValues, bool ExtKeys)
{
    if (!Data || !Lines)
        return 0;
    try {
        std::vector<TFormulData*> seen, roots;
        collectRoots(Data, seen, roots);
        QStringList out;
        out.append(QStringLiteral("[Zestawy]"));
        out.append(QStringLiteral("Count=%1").arg(roots.size()));
        out.append(QString());
        for (size_t k = 0; k < roots.size(); ++k) {
            TFormulData* root = roots[k];
            const int set = int(k) + 1;
            out.append(QStringLiteral("[Zest_%1]").arg(set));
            out.append(QStringLiteral("FormCount=%1").arg(root->SubDataCount() + 1));
            out.append(QStringLiteral("form_1=Zest%1Form_1").arg(set));
            out.append(QStringLiteral("Alias_1=") + root->GetAlias());
            for (int j = 0; j < root->SubDataCount(); ++j) {
                out.append(QStringLiteral("form_%1=Zest%2Form_%1").arg(j + 2).arg(set));
                out.append(QStringLiteral("Alias_%1=").arg(j + 2) + root->GetSubData(j)->GetAlias());
            }
            writeFormSection(root, set, 1, CanonicalValues, ExtKeys, out);
            for (int j = 0; j < root->SubDataCount(); ++j)
                writeFormSection(root->GetSubData(j), set, j + 2, CanonicalValues, ExtKeys, out);
        }
        Lines->append(out);
        return 1;
    } catch (...) {
        // the caller is told by the 0; the lines are left as they were
        return 0;
    }
}

QString SetExchangeTooLongError()
{
    return QStringLiteral("Formularze tekstu wymiany dałyby dane dłuższe niż %1 znaków, a program przyjmuje najwyżej tyle.")
        .arg(kMaxDataTextLength);
}

int SetExchangeToDataText(const QStringList* ExchangeText, QStringList* DataText, bool SysValues, bool ExtSymbols,
                          QString* Error)
{
    if (!ExchangeText || !DataText)
        return 0;
    const std::unique_ptr<TIniFile> ini = TIniFile::CreateFromLines(*ExchangeText, IniFlags::FromLines);
    const int count = ini->ReadInteger(QStringLiteral("Zestawy"), QStringLiteral("Count"), 0);
    if (count == 0)
        return -1;
    // the data texts are made aside and counted as they grow: past the cap nothing is appended
    QStringList out;
    qsizetype length = 0;
    const auto add = [&](const QString& line) {
        length += line.size() + 1;
        if (length > kMaxDataTextLength)
            return false;
        out.append(line);
        return true;
    };
    const auto refuse = [&] {
        if (Error)
            *Error = SetExchangeTooLongError();
        return 0;
    };
    // every form may name the same section: each section is read once
    std::map<QString, TFormSection> read;
    const auto formSections = [&](const QString& name) -> const TFormSection& {
        const auto [at, fresh] = read.try_emplace(UpperCasePL(name));
        if (fresh)
            at->second = readFormSection(*ini, name);
        return at->second;
    };
    QStringList sections;
    ini->ReadSections(sections);
    const auto sectionExists = [&ini](const QString& name) { return ini->SectionExists(name); };
    for (int k : numberedNames(sections, QStringLiteral("Zest_"), count, sectionExists)) {
        const QString setSection = QStringLiteral("Zest_%1").arg(k);
        const int formCount = ini->ReadInteger(setSection, QStringLiteral("FormCount"), 0);
        QStringList keys;
        ini->ReadSection(setSection, keys);
        const auto formNamed = [&](const QString& key) { return !ini->ReadString(setSection, key, QString()).isEmpty(); };
        QString firstId;
        for (int i : numberedNames(keys, QStringLiteral("form_"), formCount, formNamed)) {
            const QString formSection = ini->ReadString(setSection, QStringLiteral("form_%1").arg(i), QString());
            const QString alias = ini->ReadString(setSection, QStringLiteral("alias_%1").arg(i), QString());
            const TFormSection& form = formSections(formSection);
            const QString& symbol = form.symbol;
            const QString id = MakeUniqueId();
            QStringList head{QStringLiteral("[BEGINDATA]"), QStringLiteral("[Files]"),
                             QStringLiteral("ProjectSymbol=") + symbol, QStringLiteral("[Param]")};
            if (!alias.isEmpty())
                head.append(QStringLiteral("ALIAS=") + alias);
            if (ExtSymbols)
                head.append(QStringLiteral("ExtSymbols=1"));
            if (SysValues)
                head.append(QStringLiteral("SysValues=1"));
            head.append(QStringLiteral("ID=") + id);
            if (firstId.isEmpty())
                firstId = id;
            else
                head.append(QStringLiteral("MDID=") + firstId);
            head.append(QStringLiteral("[FormulData]"));
            for (const QString& line : head)
                if (!add(line))
                    return refuse();
            for (const QString& line : form.values)
                if (!add(line))
                    return refuse();
            if (!add(QStringLiteral("[ENDDATA]")))
                return refuse();
        }
    }
    DataText->append(out);
    return 1;
}
