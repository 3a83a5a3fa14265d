// The shipped schemas and definitions of resources/edeklaracje: every definition loads, its
// library script compiles, each of its keys is asked for by the generator over its schema,
// and each position names a field of the form of a fitting kind.

#include "EDeklaracjeTestSupport.h"
#include "TestSupport.h"

#include "efiling/core/DigxDefinition.h"
#include "efiling/core/FormDataFunctions.h"
#include "efiling/core/ScriptBuiltins.h"
#include "formmodel/definitions/FormLoader.h"
#include "formmodel/fields/DefFields.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "taxforms/RegisterUnits.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <set>

namespace {

const std::map<QString, QString> kParts{
    {QStringLiteral("PIT-O"), QStringLiteral("PITO_18A")},  {QStringLiteral("PIT-D"), QStringLiteral("PITD_22A")},
    {QStringLiteral("PIT-2K"), QStringLiteral("PIT2K_6")},  {QStringLiteral("PIT-ZG"), QStringLiteral("PITZG_4A")},
    {QStringLiteral("PIT-B"), QStringLiteral("PITB_11")},   {QStringLiteral("PIT-Z"), QStringLiteral("PITZ_3")},
    {QStringLiteral("PIT-M"), QStringLiteral("PITM_5")},    {QStringLiteral("PIT-28A"), QStringLiteral("P28A_13")},
    {QStringLiteral("PIT-28B"), QStringLiteral("P28B_11")},
};

QStringList Definitions()
{
    return QDir(EDeklaracjePath(QString())).entryList({QStringLiteral("*.DIGX")}, QDir::Files, QDir::Name);
}

// Every key of the definition, generated over the schema with each text replaced by a
// marker of its own; the markers the generator hands over are the keys it asks for. The
// conditions are answered true, and in a second run the choice alternatives taken in the
// first are answered false, so that the other alternatives are asked for too.
std::set<QString> KeysNeverAsked(const QString& Digx)
{
    TQelXSDXML gen;
    ReadDefinitionStream(gen, ReadFileBytes(EDeklaracjePath(Digx)));
    std::map<QString, QString> keyOf;
    TDefinitionTable values, conditions;
    int i = 0;
    for (const auto& [key, text] : gen.Values.Lines()) {
        const QString marker = QStringLiteral("\"#%1").arg(++i);
        keyOf[marker] = key;
        values.Add(key, marker);
    }
    for (const auto& [key, text] : gen.Conditions.Lines()) {
        const QString marker = QStringLiteral("#%1").arg(++i);
        keyOf[marker] = key;
        conditions.Add(key, marker);
    }
    gen.Values = values;
    gen.Conditions = conditions;
    std::set<QString> asked, takenFirst;
    bool second = false;
    gen.OnGetValue = [&](TXSDClass*, const QString& Def, quint16, int, bool&, QVariant& Value) {
        asked.insert(keyOf[Def]);
        Value = QString();
    };
    gen.OnGetCondition = [&](TXSDClass*, const QString& Cond, int Index, bool& Use) {
        const QString key = keyOf[Cond];
        asked.insert(key);
        Use = Index == 0 && !(second && takenFirst.count(key));
        if (!second && key.contains(QLatin1String(".choice.")))
            takenFirst.insert(key);
    };
    gen.OnGetXSDStream = [](TQelXSDXML*, const QString& Url, std::optional<QByteArray>& Stream) {
        const QString name = Url.mid(Url.lastIndexOf(QLatin1Char('/')) + 1);
        const QByteArray bytes = ReadFileBytes(EDeklaracjePath(name));
        if (bytes != "<missing>")
            Stream = bytes;
    };
    gen.UnboundedValue = 2;
    gen.XSDFileName = gen.HTTPXSDFileName;
    gen.Active = true;
    QString xml;
    gen.GenerateXML(true, xml);
    second = true;
    gen.BuildXML(xml);
    std::set<QString> never;
    for (const auto& [marker, key] : keyOf)
        if (!asked.count(key))
            never.insert(key);
    return never;
}

TEST(EDeklaracjeContent, EveryDefinitionLoadsAndEveryKeyIsAskedFor)
{
    const QStringList files = Definitions();
    ASSERT_GE(files.size(), 3) << files.join(QLatin1Char(' ')).toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        TQelXSDXML gen;
        ASSERT_NO_THROW(ReadDefinitionStream(gen, ReadFileBytes(EDeklaracjePath(file))));
        EXPECT_FALSE(gen.HTTPXSDFileName.isEmpty());
        EXPECT_GT(gen.Values.Count(), 50);
        // The library script compiles with every function registered.
        TSelectFormulToSendCore core(nullptr);
        TQelPasInterpreter I;
        I.SetMainObject(&core);
        RegisterFormDataFunctions(I);
        I.SetPasLIB(QStringList{gen.InitialScript});
        I.SetPas(QStringList{QStringLiteral("function Main: Integer; begin Result := 1 end;")});
        TScriptVariant result;
        I.RunFunction(QStringLiteral("Main"), result);
        EXPECT_EQ(I.Errors, QStringList());
        // The exports the sending reads come from the start of every return.
        for (const char* name : {"JESTBEZPODPISU", "OPISBEZPODPISU", "IMIE1", "NAZWISKO", "DATAUR", "NIP", "PESEL"})
            EXPECT_TRUE(gen.InitialScript.contains(QStringLiteral("EKSPORT('%1')").arg(QString::fromUtf8(name)))) << name;
        // Every value and condition script compiles and runs (without a document the
        // functions give their empty values; only the sums and TAK say they have none).
        for (const TDefinitionTable* table : {&gen.Values, &gen.Conditions})
            for (const auto& [key, text] : table->Lines()) {
                core.XMLErrors.clear();
                core.Interpreter = &I;
                bool use = true;
                QVariant value;
                if (table == &gen.Values)
                    core.HandleGetValue(nullptr, text, XSDVarType::String, 0, use, value);
                else
                    core.HandleGetCondition(nullptr, text, 0, use);
                const QString errors = core.XMLErrors.join(QLatin1Char('\n'));
                EXPECT_TRUE(errors.isEmpty() || errors.contains(QStringLiteral("nie ma formularza do odczytu")))
                    << key.toStdString() << "\n" << errors.toStdString();
            }
        const std::set<QString> never = KeysNeverAsked(file);
        EXPECT_TRUE(never.empty()) << QStringList(never.begin(), never.end()).join(QLatin1Char('\n')).toStdString();
    }
}

// The type a schema gives each P_n under the PozycjeSzczegolowe of Part ("" for the return).
std::map<int, QString> PositionTypes(const QString& Schema, const QString& Part)
{
    std::map<int, QString> out;
    pugi::xml_document doc;
    const QByteArray bytes = ReadFileBytes(EDeklaracjePath(Schema));
    doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    const std::string holder = Part.isEmpty() ? "Deklaracja" : Part.toStdString();
    const std::string path = "//xsd:element[@name='" + holder + "']/xsd:complexType/xsd:sequence/xsd:element[@name='"
                             "PozycjeSzczegolowe']/xsd:complexType/xsd:sequence/xsd:element";
    for (const pugi::xpath_node& n : doc.select_nodes(path.c_str())) {
        const QString name = QString::fromUtf8(n.node().attribute("name").value());
        if (name.startsWith(QLatin1String("P_")))
            out[name.mid(2).toInt()] = QString::fromUtf8(n.node().attribute("type").value());
    }
    return out;
}

// Whether the form's unit lets the user type grosze into the whole-złoty position F (its default
// parameters give it decimals): the sending reports such an amount as a finding.
bool TakesGroszeByTheUnit(const TFormulField* F)
{
    const TParamsFields* params = DefFields()->Find(F->Document()->FormSymbol);
    const TParamsRec* rec = params ? params->FindParams(F->Symbol(), F->SubSymbol()) : nullptr;
    for (int i = 0; rec && i < rec->Count(); ++i)
        if (rec->Get(i).Name == QLatin1String("DECIMAL"))
            return true;
    return false;
}

// Whether a field of this kind may be written as this schema type.
bool Fits(TFormulField* F, const QString& Type)
{
    if (Type == QLatin1String("etd:TKwotaC"))
        return F->DataType() == fdt_Amount && (F->Decimals() == 0 || TakesGroszeByTheUnit(F));
    if (Type == QLatin1String("etd:TKwota2Nieujemna"))
        return F->DataType() == fdt_Amount && F->Decimals() == 2;
    if (Type.contains(QLatin1String("TWybor")))
        return F->DataType() == fdt_Choices || F->DataType() == fdt_CheckBox;
    if (Type == QLatin1String("etd:TData") || Type == QLatin1String("etd:TRok"))
        return F->DataType() == fdt_Date;
    if (Type == QLatin1String("etd:TCalkowity"))
        return F->DataType() == fdt_Integer;
    if (Type == QLatin1String("etd:TProcentowy"))
        return F->DataType() == fdt_Number || F->DataType() == fdt_Number2;
    return F->DataType() == fdt_Text;
}

TEST(EDeklaracjeContent, EveryPositionNamesAFieldOfFittingKind)
{
    // the forms as the program makes them: with the units' default parameters, whatever ran
    // before in this process
    RegisterAllTaxUnits();
    for (const QString& file : Definitions()) {
        const QString symbol = file.section(QLatin1Char('.'), 0, 0);
        const QString schema = SchemaFileOf(symbol).section(QLatin1Char('/'), -1);
        ASSERT_FALSE(schema.isEmpty()) << symbol.toStdString();
        std::map<QString, QString> parts{{QString(), symbol}};
        for (const auto& [element, form] : kParts)
            if (!PositionTypes(schema, element).empty())
                parts[element] = form;
        for (const auto& [element, form] : parts) {
            SCOPED_TRACE((symbol + QLatin1Char(' ') + form).toStdString());
            const auto doc = LoadFormFromProject(form, QStringLiteral("/nonexistent/"));
            const std::map<int, QString> types = PositionTypes(schema, element);
            EXPECT_GT(types.size(), 10u);
            for (const auto& [n, type] : types) {
                TFormulField* f = doc->FindField(QString::number(n));
                ASSERT_NE(f, nullptr) << n;
                EXPECT_TRUE(Fits(f, type)) << n << " " << type.toStdString() << " kind " << int(f->DataType());
            }
        }
    }
}

} // namespace
