// Whole returns to declaration XML through the shipped definitions and schemas: libxml2
// accepts what the program would send, the positions are those the calculation gives, and
// every reason not to send is a finding.

#include "EDeklaracjeTestSupport.h"
#include "TestSupport.h"
#include "XsdTestSupport.h"

#include "base/Cp1250.h"
#include "base/Currency.h"
#include "base/Folders.h"
#include "base/QelError.h"
#include "base/ZQF.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

TReturnXml Generate(TFormulData* Return, ScriptedQuestions* Questions = nullptr)
{
    ScriptedQuestions own;
    TSelectFormulToSendCore core(Questions ? Questions : &own);
    return core.GenerateReturn(Return);
}

Verdict Validate(const QString& Symbol, const QString& Xml)
{
    return libxmlValidate(QByteArray(), Xml.toUtf8(), SchemaFileOf(Symbol));
}

Currency Amount(const QString& Text)
{
    return Currency::fromExtended(Text.toDouble());
}

// Every amount the document holds from position First on is in the XML as calculated, and
// no empty one; gives how many there were.
int ExpectCalculatedAmounts(TFormulData* Doc, const std::map<int, QString>& Positions, int First)
{
    int amounts = 0;
    for (int n = First; n < 200; ++n) {
        TFormulField* f = Doc->FindField(QString::number(n));
        if (!f || f->DataType() != fdt_Amount || f->Hidden())
            continue;
        const auto it = Positions.find(n);
        if (f->GetValueText().isEmpty()) {
            EXPECT_TRUE(it == Positions.end()) << n;
            continue;
        }
        ++amounts;
        if (it == Positions.end()) {
            ADD_FAILURE() << "no position " << n;
            continue;
        }
        EXPECT_EQ(Amount(it->second), f->GetAmount()) << n << " " << it->second.toStdString();
    }
    return amounts;
}

struct SetRow {
    const char* fixture;
    const char* alias;
    std::vector<const char*> parts; // elements (with their text where given) the XML must hold
    int first = 37;                 // the first position of the return's amounts
    // attachments whose amounts are checked too: alias, element
    std::vector<std::pair<const char*, const char*>> attachments = {};
};

void PrintTo(const SetRow& Row, std::ostream* Out)
{
    *Out << Row.fixture;
}

class DeclarationXmlSets : public ::testing::TestWithParam<SetRow> {};

TEST_P(DeclarationXmlSets, GiveValidXmlWithTheCalculatedPositions)
{
    const SetRow& row = GetParam();
    auto set = LoadSet(QString::fromUtf8(row.fixture));
    TFormulData* ret = ReturnOf(*set, QString::fromUtf8(row.alias));
    const TReturnXml xml = Generate(ret);
    EXPECT_EQ(xml.XMLErrors, QStringList());
    const Verdict v = Validate(ret->FormSymbol, xml.XML);
    EXPECT_TRUE(v.valid) << v.errors.join(QLatin1Char('\n')).toStdString();
    for (const char* part : row.parts)
        EXPECT_TRUE(xml.XML.contains(QStringLiteral("<%1").arg(QString::fromUtf8(part)))) << part;
    EXPECT_GT(ExpectCalculatedAmounts(ret, PositionsIn(xml.XML, QStringLiteral("Deklaracja/PozycjeSzczegolowe")), row.first), 5);
    for (const auto& [alias, element] : row.attachments) {
        SCOPED_TRACE(alias);
        TFormulData* doc = nullptr;
        for (const auto& d : set->Documents())
            if (d->GetAlias() == QString::fromUtf8(alias))
                doc = d.get();
        ASSERT_NE(doc, nullptr);
        const auto positions = PositionsIn(xml.XML, QString::fromUtf8(element) + QStringLiteral("/PozycjeSzczegolowe"));
        EXPECT_GT(ExpectCalculatedAmounts(doc, positions, 1), 0);
    }
    // The exports the sending reads.
    for (const char* name : {"JESTBEZPODPISU", "OPISBEZPODPISU", "IMIE1", "NAZWISKO", "DATAUR"})
        EXPECT_EQ(xml.Exports.count(QString::fromUtf8(name)), 1u) << name;
    EXPECT_EQ(xml.Exports.count(QStringLiteral("NIP")) + xml.Exports.count(QStringLiteral("PESEL")), 1u);
}

// Years are written as years, per cent numbers with a decimal point.
INSTANTIATE_TEST_SUITE_P(
    DeclarationXml, DeclarationXmlSets,
    ::testing::Values(
        SetRow{"pit37_alone.txt", "", {"Podmiot1"}},
        SetRow{"pit37_joint_pito_pitd.txt", "", {"Podmiot2", "PIT-O", "PIT-D", "P_97>1 2</P_97>"}},
        SetRow{"pit37_correction.txt", "", {"ORD-ZU"}},
        SetRow{"pit37_spouse.txt", "PIT37_MAL", {"Podmiot1"}},
        SetRow{"pit36_attachments.txt", "", {"PIT-B", "PIT-O", "P_2>2012</P_2>"}, 37, {{"PITB_Z1", "PIT-B"}}},
        // a couple of traders: both spouses' PIT/B on their joint return (the spouse's first)
        SetRow{"pit36_joint_traders.txt", "", {"Podmiot2", "PIT-B"}, 37, {{"PITB_M_Z1", "PIT-B"}}},
        SetRow{"pit36l_return.txt", "", {"Podmiot1"}, 20},
        SetRow{"pit38_pitzg.txt", "", {"PIT-ZG", "P_30>19.00</P_30>", "P_58>0000012345</P_58>"}, 20,
               {{"PITZG38_Z1", "PIT-ZG"}}},
        SetRow{"pit39_return.txt", "", {"Podmiot1", "P_51>0000012345</P_51>"}, 20},
        SetRow{"pit28_attachments.txt", "", {"PIT-28A", "PIT-28B", "PIT-O", "P_2>2012</P_2>", "P_50>56.82</P_50>"}, 20,
               {{"PIT28A_Z1", "PIT-28A"}, {"PIT28B_Z1", "PIT-28B"}, {"PITO_28_Z1", "PIT-O"}}},
        // the wife's PIT-28 beside her husband's PIT-37: her own address and her PIT-28/A
        SetRow{"pit28/spouses_with_pit37.txt", "P28_16A_M", {"PIT-28A", "etd:Wojewodztwo>MAZOWIECKIE<"}, 20,
               {{"PIT28A_MAL_Z1", "PIT-28A"}}}),
    [](const ::testing::TestParamInfo<SetRow>& Info) {
        std::string name = Info.param.fixture;
        name = name.substr(name.rfind('/') + 1);
        return name.substr(0, name.find('.'));
    });

// ---- how many attachments a return's schema takes

// A fixture's text, UTF-8 or code page 1250.
QString FixtureText(const QString& Name)
{
    const QByteArray bytes = ReadFileBytes(FixturePath(Name));
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.contains(QChar::ReplacementCharacter) ? Cp1250ToWide(bytes) : utf8;
}

// The block of a set text from [BEGINDATA] to [ENDDATA] that holds the line Line (the first
// block when Line is empty), its lines ending with "\n".
QString BlockOf(const QString& Text, const QString& Line = QString())
{
    const QStringList lines = QString(Text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    QStringList block;
    for (const QString& line : lines) {
        if (line == QLatin1String("[BEGINDATA]"))
            block.clear();
        block << line;
        if (line == QLatin1String("[ENDDATA]") && (Line.isEmpty() || block.contains(Line)))
            return block.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    ADD_FAILURE() << "no block with " << Line.toStdString();
    return QString();
}

// Block with the lines of its tie (ID, MDID1, ALIAS) replaced by Param.
QString WithParam(QString Block, const QString& Param)
{
    static const QRegularExpression tie(QStringLiteral("^(ID|MDID1|ALIAS)=.*\n"), QRegularExpression::MultilineOption);
    Block.remove(tie);
    if (Block.contains(QLatin1String("[PARAM]\n")))
        return Block.replace(QLatin1String("[PARAM]\n"), QStringLiteral("[PARAM]\n") + Param);
    return Block.replace(QLatin1String("[FormulData]\n"), QStringLiteral("[PARAM]\n") + Param + QStringLiteral("[FormulData]\n"));
}

// The aliases of copies First..Last of Pattern ("PITB_Z%1").
QStringList Copies(const char* Pattern, int First, int Last)
{
    QStringList out;
    for (int n = First; n <= Last; ++n)
        out << QString::fromLatin1(Pattern).arg(n);
    return out;
}

struct AttachmentRow {
    const char* element;   // in the XML
    const char* fixture;   // the attachment block to copy: of this fixture,
    const char* line;      // the one holding this line
    QStringList aliases;   // the copies tied to the return: as many as it counts
    int countPosition;     // the return's position counting them; 0 when the user types it
};

struct ReturnRow {
    const char* symbol;
    const char* fixture;  // its first block is the return
    std::vector<AttachmentRow> attachments;
};

void PrintTo(const ReturnRow& Row, std::ostream* Out)
{
    *Out << Row.symbol;
}

class ReturnSchemas : public ::testing::TestWithParam<ReturnRow> {};

// A return holding as many copies of each of its attachments as it counts (its count
// positions say so) gives a declaration that carries them all, no finding, and that libxml2
// accepts against the return's schema.
TEST_P(ReturnSchemas, TakeAsManyOfEachAttachmentAsTheReturnCounts)
{
    const ReturnRow& row = GetParam();
    const QString returnId = QStringLiteral("ZWROT");
    QString text = WithParam(BlockOf(FixtureText(QStringLiteral("edeklaracje/") + QString::fromUtf8(row.fixture))),
                             QStringLiteral("ID=%1\n").arg(returnId));
    const QString pit2k = QStringLiteral("[BEGINDATA]\n[Files]\nProjectSymbol=PIT2K_6\n[FormulData]\n[ENDDATA]\n");
    for (const AttachmentRow& a : row.attachments) {
        const QString block = *a.fixture ? BlockOf(FixtureText(QString::fromUtf8(a.fixture)), QString::fromUtf8(a.line)) : pit2k;
        for (const QString& alias : a.aliases)
            text += WithParam(block, QStringLiteral("ID=KOPIA-%1\nMDID1=%2\nALIAS=%1\n").arg(alias, returnId));
    }
    const QString path = TestRootDir() + QStringLiteral("/komplet_%1.txt").arg(QString::fromUtf8(row.symbol));
    ASSERT_TRUE(WriteFileBytes(path, text.toUtf8()));
    TDeclarationSet set;
    ASSERT_TRUE(set.LoadFile(path)) << set.Error.toStdString();
    set.Calculate();
    TFormulData* ret = ReturnOf(set);
    ASSERT_EQ(ret->FormSymbol, QString::fromUtf8(row.symbol));
    const TReturnXml xml = Generate(ret);
    EXPECT_EQ(xml.XMLErrors, QStringList());
    const Verdict v = Validate(ret->FormSymbol, xml.XML);
    EXPECT_TRUE(v.valid) << v.errors.join(QLatin1Char('\n')).toStdString();
    for (const AttachmentRow& a : row.attachments) {
        SCOPED_TRACE(a.element);
        EXPECT_EQ(xml.XML.count(QStringLiteral("<%1>").arg(QString::fromUtf8(a.element))), a.aliases.size());
        if (a.countPosition)
            EXPECT_EQ(ret->FindField(QString::number(a.countPosition))->GetValueText().toInt(), a.aliases.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    DeclarationXml, ReturnSchemas,
    ::testing::Values(
        ReturnRow{"PIT36_18",
                  "pit36_joint_traders.txt",
                  {{"PIT-ZG", "edeklaracje/pit38_pitzg.txt", "ALIAS=PITZG38_Z1",
                    Copies("PITZG_Z%1", 1, 10) + Copies("PITZG_M_Z%1", 1, 10), 312},
                   {"PIT-B", "edeklaracje/pit36_joint_traders.txt", "ALIAS=PITB_Z1",
                    Copies("PITB_Z%1", 1, 5) + Copies("PITB_M_Z%1", 1, 5), 307},
                   {"PIT-Z", "pit36/business_pitz_under_pitb.txt", "ALIAS=PITZ", {"PITZ", "PITZ_M"}, 313},
                   {"PIT-M", "pit36/partnership_and_child.txt", "ALIAS=PITM_Z1",
                    Copies("PITM_Z%1", 1, 2) + Copies("PITM_M_Z%1", 1, 2), 310},
                   {"PIT-O", "edeklaracje/pit36_attachments.txt", "ALIAS=PITO_Z1", Copies("PITO_Z%1", 1, 20), 311},
                   {"PIT-D", "edeklaracje/pit37_joint_pito_pitd.txt", "ALIAS=PITD", {"PITD"}, 308},
                   {"PIT-2K", "", "", {"PIT2K"}, 0}}},
        ReturnRow{"PIT37_18",
                  "pit37_joint_pito_pitd.txt",
                  {{"PIT-O", "edeklaracje/pit37_joint_pito_pitd.txt", "ALIAS=PITO_Z1", Copies("PITO_Z%1", 1, 20), 128},
                   {"PIT-D", "edeklaracje/pit37_joint_pito_pitd.txt", "ALIAS=PITD", {"PITD"}, 129},
                   {"PIT-2K", "", "", {"PIT2K"}, 0}}},
        ReturnRow{"PIT36L_8",
                  "pit36l_return.txt",
                  {{"PIT-ZG", "edeklaracje/pit38_pitzg.txt", "ALIAS=PITZG38_Z1", Copies("PITZG36L_Z%1", 1, 10), 112},
                   {"PIT-B", "edeklaracje/pit36_joint_traders.txt", "ALIAS=PITB_Z1", Copies("PITB_Z%1", 1, 5), 110},
                   {"PIT-Z", "pit36/business_pitz_under_pitb.txt", "ALIAS=PITZ", {"PITZ"}, 111}}},
        ReturnRow{"PIT38_8",
                  "pit38_pitzg.txt",
                  {{"PIT-ZG", "edeklaracje/pit38_pitzg.txt", "ALIAS=PITZG38_Z1", Copies("PITZG38_Z%1", 1, 10), 63}}},
        ReturnRow{"PIT39_4",
                  "pit39_return.txt",
                  {{"PIT-ZG", "edeklaracje/pit38_pitzg.txt", "ALIAS=PITZG38_Z1", Copies("PITZG39_Z%1", 1, 10), 56}}},
        ReturnRow{"P28_16A",
                  "pit28_attachments.txt",
                  {{"PIT-28A", "edeklaracje/pit28_attachments.txt", "ALIAS=PIT28A_Z1", Copies("PIT28A_Z%1", 1, 10), 133},
                   {"PIT-28B", "edeklaracje/pit28_attachments.txt", "ALIAS=PIT28B_Z1", Copies("PIT28B_Z%1", 1, 10), 134},
                   {"PIT-O", "edeklaracje/pit28_attachments.txt", "ALIAS=PITO_28_Z1", Copies("PITO_28_Z%1", 1, 20), 130},
                   {"PIT-D", "edeklaracje/pit37_joint_pito_pitd.txt", "ALIAS=PITD", {"PITD"}, 131},
                   {"PIT-2K", "", "", {"PIT2K"}, 0}}}),
    [](const ::testing::TestParamInfo<ReturnRow>& Info) { return std::string(Info.param.symbol); });

// A schema that takes fewer attachments than the return holds refuses its declaration, and
// the sending says so: here an older PIT-36 schema with one PIT/B, put in the program's folder
// as an official one would be, meets a couple of traders with a PIT/B each.
TEST(DeclarationXml, AnAttachmentBeyondTheSchemaStopsTheSending)
{
    auto set = LoadSet(QStringLiteral("pit36_joint_traders.txt"));
    TFormulData* ret = ReturnOf(*set);
    const TReturnXml taken = Generate(ret);
    EXPECT_EQ(taken.XMLErrors, QStringList());
    EXPECT_EQ(taken.XML.count(QStringLiteral("<PIT-B>")), 2);

    const QString name = QStringLiteral("PIT-36(18)_v1-0E.xsd");
    QString schema = QString::fromUtf8(ReadFileBytes(EDeklaracjePath(name)));
    const QString limit = QStringLiteral("<xsd:element name=\"PIT-B\" minOccurs=\"0\" maxOccurs=\"10\">");
    ASSERT_TRUE(schema.contains(limit));
    schema.replace(limit, QStringLiteral("<xsd:element name=\"PIT-B\" minOccurs=\"0\" maxOccurs=\"1\">"));
    const QString path = GetProgramDir() + name;
    ASSERT_TRUE(WriteFileBytes(path, schema.toUtf8()));
    ScriptedQuestions questions;
    const TReturnXml refused = Generate(ret, &questions);
    QFile::remove(path);
    EXPECT_TRUE(questions.Reported.contains(QStringLiteral("Czytanie pliku:\"%1\".").arg(path)));
    EXPECT_TRUE(refused.XMLErrors.contains(QStringLiteral(
        "Nazwa: element, Deklaracja.Zalaczniki.PIT-B, Komunikat: Liczba wystąpień elementu (2) przekracza dopuszczalną w "
        "schemacie (1).")))
        << refused.XMLErrors.join(QLatin1Char('\n')).toStdString();
    // the XML is the same, and libxml2 refuses it against that schema
    EXPECT_EQ(refused.XML, taken.XML);
    QTemporaryDir folder;
    for (const QString& common : QDir(EDeklaracjePath(QString())).entryList({QStringLiteral("*_v3-0E.xsd")}))
        ASSERT_TRUE(QFile::copy(EDeklaracjePath(common), folder.filePath(common)));
    ASSERT_TRUE(WriteFileBytes(folder.filePath(name), schema.toUtf8()));
    const Verdict v = libxmlValidate(QByteArray(), refused.XML.toUtf8(), folder.filePath(name));
    EXPECT_FALSE(v.valid);
    EXPECT_TRUE(v.errors.join(QLatin1Char('\n')).contains(QLatin1String("PIT-B"))) << v.errors.join(QLatin1Char('\n')).toStdString();
}

// A set is calculated as the program's batch road calculates it: every stored output of the
// batch road (tests/fixtures/calculated/<folder>/<set>) is what the set of its input
// (tests/fixtures/<folder>/<set>) gives here. Boxes are left out (the output stores them as
// flags), empty numbers count as zero.
QStringList BatchRoadOutputs()
{
    QStringList out;
    const QString root = FixturePath(QStringLiteral("calculated"));
    for (const QString& sub : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& file : QDir(root + QLatin1Char('/') + sub).entryList(QDir::Files))
            out << sub + QLatin1Char('/') + file;
    return out;
}

void ExpectCalculatedAsStored(const QString& Name)
{
    SCOPED_TRACE(Name.toStdString());
    TDeclarationSet set, stored;
    ASSERT_TRUE(set.LoadFile(FixturePath(Name))) << set.Error.toStdString();
    ASSERT_TRUE(stored.LoadFile(FixturePath(QStringLiteral("calculated/") + Name))) << stored.Error.toStdString();
    set.Calculate();
    for (const auto& doc : set.Documents()) {
        TFormulData* batch = nullptr;
        for (const auto& d : stored.Documents())
            if (d->FormSymbol == doc->FormSymbol && d->GetAlias() == doc->GetAlias())
                batch = d.get();
        ASSERT_NE(batch, nullptr) << doc->GetAlias().toStdString();
        for (int i = 0; i < doc->Fields().Count(); ++i) {
            TFormulField* f = doc->Fields().GetField(i);
            TFormulField* b = batch->FindField(f->Symbol());
            if (!b || !f->SubSymbol().isEmpty() || f->DataType() == fdt_Choices || f->DataType() == fdt_CheckBox)
                continue;
            const std::string where = doc->GetAlias().toStdString() + " " + f->Symbol().toStdString();
            switch (f->DataType()) {
            case fdt_Amount:
            case fdt_Integer: EXPECT_EQ(f->GetAmount(), b->GetAmount()) << where; break;
            case fdt_Number:
            case fdt_Number2: EXPECT_EQ(f->GetNumber(), b->GetNumber()) << where; break;
            case fdt_Date: EXPECT_EQ(f->GetDate(), b->GetDate()) << where; break;
            default: EXPECT_EQ(f->GetVisibleText(), b->GetVisibleText()) << where;
            }
        }
    }
}

// One test for all: each set is small, and a case of its own would cost a program start.
TEST(DeclarationXml, SetsAreCalculatedAsTheBatchRoadDoes)
{
    const QStringList outputs = BatchRoadOutputs();
    EXPECT_GE(outputs.size(), 10);
    for (const QString& output : outputs)
        ExpectCalculatedAsStored(output);
}

// What libxml2 rejects in a document, the findings report in the return it came from.
TEST(DeclarationXml, WhatTheSchemaRejectsIsAFinding)
{
    auto set = LoadSet(QStringLiteral("pit37_alone.txt"));
    TFormulData* ret = ReturnOf(*set);
    const QString good = Generate(ret).XML;
    ASSERT_TRUE(Validate(ret->FormSymbol, good).valid);
    struct Row {
        const char* what;
        QString xml;                    // the good document changed so
        std::function<void()> change;   // the return changed so
        const char* finding;
        std::function<void()> undo;
    };
    const Row rows[] = {
        {"grosze in a whole-złoty position",
         QString(good).replace(QStringLiteral("<P_41>5000</P_41>"), QStringLiteral("<P_41>5000.50</P_41>")),
         [&] { ret->FindField(QStringLiteral("41"))->SetValue(QStringLiteral("5000,50")); },
         "pozycja 41 ma kwotę z groszami",
         [&] { ret->FindField(QStringLiteral("41"))->SetValue(QStringLiteral("5000")); }},
        {"no Podmiot1",
         QString(good).remove(QRegularExpression(QStringLiteral("<Podmiot1.*</Podmiot1>"))),
         [&] {
             for (const char* f : {"1", "11", "12", "13"})
                 ret->FindField(QString::fromUtf8(f))->SetValue(QString());
         },
         "Deklaracja.Podmiot1.OsobaFizyczna.etd:Nazwisko",
         [] {}},
        {"an unknown position",
         QString(good).replace(QStringLiteral("</PozycjeSzczegolowe>"), QStringLiteral("<P_999>1</P_999></PozycjeSzczegolowe>")),
         [] {}, nullptr, [] {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(Validate(ret->FormSymbol, r.xml).valid);
        if (!r.finding)
            continue;
        r.change();
        const TReturnXml xml = Generate(ret);
        EXPECT_TRUE(xml.XMLErrors.join(QLatin1Char('\n')).contains(QString::fromUtf8(r.finding)))
            << xml.XMLErrors.join(QLatin1Char('\n')).toStdString();
        r.undo();
    }
}

// A text longer than its schema type allows is a finding, whatever lower limit the type has:
// the return is never reported ready when the schema refuses its XML.
TEST(DeclarationXml, TextsBeyondTheSchemaLimitsAreFindings)
{
    struct Row {
        const char* fixture;
        const char* field;
        qsizetype length, limit;
        const char* element;
    };
    const Row rows[] = {
        {"pit37_alone.txt", "12", 34, 30, "OsobaFizyczna.etd:ImiePierwsze"},
        {"pit37_alone.txt", "17", 43, 36, "AdresPol.etd:Gmina"},
        {"pit37_alone.txt", "19", 10, 9, "AdresPol.etd:NrDomu"},
        {"pit37_correction.txt", "ORDZU_P13", 3501, 3500, "ORD-ZU.P_13"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.element);
        auto set = LoadSet(QString::fromUtf8(r.fixture));
        TFormulData* ret = ReturnOf(*set);
        // the correction's reason is kept in a field the sending makes
        TFormulField* field = ret->FindOrAddField(QString::fromUtf8(r.field), QString(), true, nullptr);
        ASSERT_NE(field, nullptr);
        field->SetValue(QString(r.length, QLatin1Char('W')));
        const TReturnXml xml = Generate(ret);
        const QString findings = xml.XMLErrors.join(QLatin1Char('\n'));
        EXPECT_TRUE(findings.contains(QString::fromUtf8(r.element)) &&
                    findings.contains(QStringLiteral("nie może przekraczać %1 znak/ów").arg(r.limit)))
            << findings.toStdString();
        EXPECT_FALSE(Validate(ret->FormSymbol, xml.XML).valid);
        // the longest text the schema takes is no finding
        field->SetValue(QString(r.limit, QLatin1Char('W')));
        EXPECT_EQ(Generate(ret).XMLErrors, QStringList());
    }
}

// A definition whose position names a field the form lacks stops the return with a finding
// (the element is not left out in silence). The definition is read from the program's DigX/
// folder under a symbol of its own.
TEST(DeclarationXml, APositionTheFormLacksStopsTheReturn)
{
    QString digx = QString::fromUtf8(ReadFileBytes(EDeklaracjePath(QStringLiteral("PIT37_18.DIGX"))));
    digx.replace(QStringLiteral("<Deklaracja.PozycjeSzczegolowe.P_37></Deklaracja.PozycjeSzczegolowe.P_37>"),
                 QStringLiteral("<Deklaracja.PozycjeSzczegolowe.P_37>P999</Deklaracja.PozycjeSzczegolowe.P_37>"));
    ASSERT_TRUE(digx.contains(QStringLiteral("P999")));
    QDir().mkpath(GetProgramDir() + QStringLiteral("DigX"));
    const QString path = GetProgramDir() + QStringLiteral("DigX/TESTBRAKPOLA.DIGX");
    ASSERT_TRUE(WriteFileBytes(path, digx.toUtf8()));
    auto set = LoadSet(QStringLiteral("pit37_alone.txt"));
    TFormulData* ret = ReturnOf(*set);
    ret->FormSymbol = QStringLiteral("TESTBRAKPOLA");
    ScriptedQuestions questions;
    const TReturnXml xml = Generate(ret, &questions);
    QFile::remove(path);
    EXPECT_TRUE(questions.Reported.contains(QStringLiteral("Czytanie pliku definicji: %1").arg(path)));
    EXPECT_TRUE(xml.XMLErrors.join(QLatin1Char('\n')).contains(QStringLiteral("W formularzu TESTBRAKPOLA brak pola: 999")))
        << xml.XMLErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(xml.XML.contains(QStringLiteral("<P_37>")));
}

TEST(DeclarationXml, AReturnWithoutDefinitionIsRefused)
{
    auto set = LoadSet(QStringLiteral("pit37_alone.txt"));
    TFormulData* ret = ReturnOf(*set);
    for (const char* symbol : {"PIT99_1", "../PIT37_18", "/tmp/PIT37_18"}) {
        ret->FormSymbol = QString::fromUtf8(symbol);
        try {
            Generate(ret);
            ADD_FAILURE() << symbol;
        } catch (const EQelError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Nie odnaleziono danych %1.DIGX.").arg(ret->FormSymbol));
        }
    }
}

// The declaration edekxml writes of the return Alias of the set Path: status 0, and every
// element of Present and none of Absent in it.
QString ExpectDeclared(const QString& Path, const char* Alias, const std::vector<const char*>& Present,
                       const std::vector<const char*>& Absent)
{
    int status = -1;
    QString xml;
    const QStringList err = RunEdekxml({Path, QString::fromLatin1(Alias)}, status, &xml);
    EXPECT_EQ(status, 0) << err.join(QLatin1Char('\n')).toStdString();
    for (const char* element : Present)
        EXPECT_TRUE(xml.contains(QLatin1String(element))) << element;
    for (const char* element : Absent)
        EXPECT_FALSE(xml.contains(QLatin1String(element))) << element;
    return xml;
}

TEST(DeclarationXml, EdekxmlWritesTheXmlOrListsWhyNot)
{
    int status = -1;
    QString out;
    // standard error holds the findings only: none here; the progress with --verbose
    QStringList err = RunEdekxml({FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt"))}, status, &out);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(err.join(QString()).trimmed().isEmpty()) << err.join(QLatin1Char('\n')).toStdString();
    err = RunEdekxml({QStringLiteral("--verbose"), FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt"))}, status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(err.join(QString()).trimmed().isEmpty());
    const Verdict v = Validate(QStringLiteral("PIT37_18"), out);
    EXPECT_TRUE(v.valid) << v.errors.join(QLatin1Char('\n')).toStdString();

    // the return named by its ID, as by its alias
    QString named;
    RunEdekxml({FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt")), QStringLiteral("pit37-alone")}, status, &named);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(named.toStdString(), out.toStdString());

    RunEdekxml({QStringLiteral("--logical"), FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt"))}, status, &out);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(out.contains(QStringLiteral("\n  <Naglowek>"))) << out.left(300).toStdString();

    // Without the surname.
    QByteArray text = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt")));
    text.replace("11=KOWALSKI\r\n", "").replace("11=KOWALSKI\n", "");
    const QString noName = TestRootDir() + QStringLiteral("/bez_nazwiska.txt");
    ASSERT_TRUE(WriteFileBytes(noName, text));
    err = RunEdekxml({noName}, status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.join(QLatin1Char('\n')).contains(QStringLiteral("etd:Nazwisko"))) << err.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Wystąpiły błędy podczas tworzenia pliku XML. Wysyłanie zeznania nie może być kontynuowane.")));

    // Without the tax office: a finding, with no word of a dialog's button, and the office code's
    // element described as itself, not as one of the offices of its list.
    text = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt")));
    const qsizetype office = text.indexOf("\n9=");
    ASSERT_GE(office, 0);
    text.remove(office + 1, text.indexOf('\n', office + 1) - office);
    const QString noOffice = TestRootDir() + QStringLiteral("/bez_urzedu.txt");
    ASSERT_TRUE(WriteFileBytes(noOffice, text));
    const QString findings = RunEdekxml({noOffice}, status).join(QLatin1Char('\n'));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(findings.contains(QStringLiteral("Nie wpisano nazwy Urzędu Skarbowego podatnika."))) << findings.toStdString();
    EXPECT_FALSE(findings.contains(QStringLiteral("[OK]"))) << findings.toStdString();
    EXPECT_FALSE(findings.contains(QStringLiteral("Opis: ZACHODNIOPOMORSKI"))) << findings.toStdString();
    EXPECT_TRUE(findings.contains(QStringLiteral("Deklaracja.Naglowek.KodUrzedu"))) << findings.toStdString();

    // Sets that cannot be read, and a return that is not there.
    const QString junk = TestRootDir() + QStringLiteral("/smieci.txt");
    ASSERT_TRUE(WriteFileBytes(junk, QByteArray("\x01\x02 to nie jest zestaw", 22)));
    for (const QStringList& args : {QStringList{junk}, QStringList{TestRootDir() + QStringLiteral("/brak.txt")},
                                    QStringList{FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt")), QStringLiteral("NIEMA")},
                                    QStringList{}}) {
        const QStringList e = RunEdekxml(args, status);
        EXPECT_EQ(status, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(e.join(QString()).trimmed().isEmpty());
    }
    EXPECT_TRUE(RunEdekxml({FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt")), QStringLiteral("NIEMA")}, status)
                    .contains(QStringLiteral("Zestaw nie zawiera zeznania o aliasie ani ID NIEMA. Zeznania zestawu: PIT37_18 "
                                             "(ID=PIT37-ALONE).")));
}

// Spouses filing separately in one set, her return linked to his, the mortgage PIT/D tied to
// the husband's PIT-37: his declaration carries it and counts it, hers says it goes with his
// return, whichever of the two returns comes first in the set (its order is the order they
// are calculated in).
TEST(DeclarationXml, ASharedPitDIsDeclaredWithTheReturnItIsTiedTo)
{
    const QByteArray text = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_separate_pitd.txt")));
    QByteArray husband, wife, pitD;
    {
        const qsizetype second = text.indexOf("[BEGINDATA]", 1), third = text.indexOf("[BEGINDATA]", second + 1);
        ASSERT_GT(second, 0);
        ASSERT_GT(third, second);
        husband = text.left(second);
        wife = text.mid(second, third - second);
        pitD = text.mid(third);
    }
    std::map<QString, QString> first;
    for (const QByteArray& set : {husband + wife + pitD, wife + husband + pitD}) {
        const QString path = TestRootDir() + QStringLiteral("/malzonkowie.txt");
        ASSERT_TRUE(WriteFileBytes(path, set));
        for (const QString& alias : {QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18_M")}) {
            SCOPED_TRACE(alias.toStdString() + (set.startsWith(husband) ? " husband first" : " wife first"));
            int status = -1;
            QString xml;
            const QStringList err = RunEdekxml({path, alias}, status, &xml);
            EXPECT_EQ(status, 0) << err.join(QLatin1Char('\n')).toStdString();
            const Verdict v = Validate(QStringLiteral("PIT37_18"), xml);
            EXPECT_TRUE(v.valid) << v.errors.join(QLatin1Char('\n')).toStdString();
            if (alias == QLatin1String("PIT37_18")) {
                EXPECT_TRUE(xml.contains(QStringLiteral("<P_129>1</P_129>"))) << xml.toStdString();
                EXPECT_TRUE(xml.contains(QStringLiteral("<PIT-D"))) << xml.toStdString();
                EXPECT_FALSE(xml.contains(QStringLiteral("<P_132>"))) << xml.toStdString();
            } else {
                EXPECT_FALSE(xml.contains(QStringLiteral("<P_129>"))) << xml.toStdString();
                EXPECT_FALSE(xml.contains(QStringLiteral("<PIT-D"))) << xml.toStdString();
                EXPECT_TRUE(xml.contains(QStringLiteral("<P_132>2</P_132>"))) << xml.toStdString();
                EXPECT_TRUE(xml.contains(QStringLiteral("<P_134>90010100009</P_134>"))) << xml.toStdString();
            }
            if (!first.count(alias))
                first[alias] = xml;
            else
                EXPECT_EQ(xml, first[alias]);
        }
    }
}

// The same couple with a PIT-28 each: the four declarations say where the PIT/D went as the
// tie says, whichever return comes first in the set.
TEST(DeclarationXml, EachReturnOfTheCoupleSaysWhereTheirPitDWent)
{
    const QByteArray text = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_pit28_separate_pitd.txt")));
    // his PIT-37, his PIT-28, her PIT-37, hers, the PIT/D tied to his PIT-37
    const std::vector<QByteArray> blocks = DataTextBlocks(text);
    ASSERT_EQ(blocks.size(), 5u);
    const struct {
        const char* alias;
        std::vector<const char*> present, absent;
    } returns[] = {
        {"PIT37_18", {"<P_129>1</P_129>", "<PIT-D"}, {"<P_132>"}},
        {"PIT37_18_M", {"<P_132>2</P_132>", "<P_133>3</P_133>", "<P_134>90010100009</P_134>"}, {"<P_129>", "<PIT-D"}},
        {"P28_16A", {"<P_135>1</P_135>", "<P_136>3</P_136>"}, {"<P_131>", "<PIT-D"}},
        {"P28_16A_M", {"<P_135>2</P_135>", "<P_136>3</P_136>", "<P_137>90010100009</P_137>"}, {"<P_131>", "<PIT-D"}},
    };
    std::map<QString, QString> first;
    // his, hers, his PIT-28 and hers; the PIT-28s first
    for (const auto& order : {std::array<int, 4>{0, 2, 1, 3}, std::array<int, 4>{1, 3, 0, 2}}) {
        QByteArray set;
        for (const int i : order)
            set += blocks[size_t(i)];
        const QString path = TestRootDir() + QStringLiteral("/malzonkowie28.txt");
        ASSERT_TRUE(WriteFileBytes(path, set + blocks[4]));
        for (const auto& r : returns) {
            SCOPED_TRACE(testing::Message() << r.alias << ", returns in the order " << order[0] << order[1] << order[2] << order[3]);
            const QString xml = ExpectDeclared(path, r.alias, r.present, r.absent);
            if (!first.count(QString::fromLatin1(r.alias)))
                first[QString::fromLatin1(r.alias)] = xml;
            else
                EXPECT_EQ(xml, first[QString::fromLatin1(r.alias)]);
        }
    }
}

// The couple's set as the program writes it (pit37_pit28_pitd_moved.txt: the fixture above
// with the marks of where the PIT/D goes and their hidden states as a DTXOUT of it holds them),
// its PIT/D then tied to her PIT-37 by hand: the marks the program wrote follow the tie, and
// each declaration says where the PIT/D went as the tie says. His PIT-37 written by a person as
// sending the PIT/D with her return while the PIT/D is tied to his: a finding that names both,
// status 1, and no declaration of a set so refused.
TEST(DeclarationXml, ThePitDsMarksFollowItsTieOrTheSetIsAFinding)
{
    const struct {
        const char* alias;
        std::vector<const char*> present, absent;
    } returns[] = {
        {"PIT37_18", {"<P_132>2</P_132>", "<P_133>3</P_133>", "<P_134>92071300002</P_134>"}, {"<P_129>", "<PIT-D"}},
        {"PIT37_18_M", {"<P_129>1</P_129>", "<PIT-D"}, {"<P_132>"}},
        {"P28_16A", {"<P_135>2</P_135>", "<P_136>3</P_136>", "<P_137>92071300002</P_137>"}, {"<P_131>", "<PIT-D"}},
        {"P28_16A_M", {"<P_135>1</P_135>", "<P_136>3</P_136>"}, {"<P_131>", "<PIT-D"}},
    };
    const QString moved = FixturePath(QStringLiteral("edeklaracje/pit37_pit28_pitd_moved.txt"));
    for (const auto& r : returns) {
        SCOPED_TRACE(r.alias);
        ExpectDeclared(moved, r.alias, r.present, r.absent);
    }

    QByteArray his = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_pit28_separate_pitd.txt")));
    his.replace("\r\n37=60000\r\n", "\r\n37=60000\r\n132=001\r\n");
    ASSERT_TRUE(his.contains("132=001"));
    const QString path = TestRootDir() + QStringLiteral("/sprzeczne_pitd.txt");
    ASSERT_TRUE(WriteFileBytes(path, his));
    int status = -1;
    QString xml;
    const QString err = RunEdekxml({path}, status, &xml).join(QLatin1Char('\n'));
    EXPECT_EQ(status, 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Blok 5 (PITD_22A, ID=ODSETKI) jest dołączony (MDID1) do PIT37_18 (ID=MAZ), a "
                                            "zeznania mówią, że PIT/D dołączono gdzie indziej: PIT37_18 (ID=MAZ) poz. "
                                            "132=\"001\" (do zeznania małżonka).")))
        << err.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("<Deklaracja")));
}

// A rate typed with decimals in PIT-38's whole-per-cent position is declared as the program
// keeps and calculates it: 20 % of the base of 8 501, not 19,5 %.
TEST(DeclarationXml, ANumberTypedWithMoreDecimalsIsDeclaredAsCalculated)
{
    QByteArray text = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit38_pitzg.txt")));
    ASSERT_TRUE(text.contains("\n30=19\r") || text.contains("\n30=19\n"));
    text.replace("\n30=19", "\n30=\"19,5\"");
    const QString path = TestRootDir() + QStringLiteral("/stawka.txt");
    ASSERT_TRUE(WriteFileBytes(path, text));
    int status = -1;
    QString out;
    RunEdekxml({path}, status, &out);
    for (const char* element : {"<P_29>8501</P_29>", "<P_30>20.00</P_30>", "<P_31>1700.20</P_31>"})
        EXPECT_TRUE(out.contains(QLatin1String(element))) << element;
}

// A data text a user wrote is checked as the batch road checks it. A choice entry that is
// not read whole is not taken: the position stays empty for the calculation and the XML. An
// amount read only up to its comma is a finding; an attachment tied to a return that does not
// take it, and one more than the return counts, refuse the set, which is then neither
// calculated nor declared; a set cut inside its block is not read.
TEST(DeclarationXml, EntriesNotTakenAsTypedReachNoDeclaration)
{
    const QByteArray alone = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt")));
    const QByteArray pitm = "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PITM_5\r\n[PARAM]\r\nID=MALOLETNI\r\n"
                            "MDID1=PIT37-ALONE\r\nALIAS=PITM_Z1\r\n[FormulData]\r\n[ENDDATA]\r\n";
    // a PIT-37 counts one PIT/D
    QByteArray twoPitD;
    for (const char* alias : {"PITD", "PITD_P"})
        twoPitD += QByteArray("[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PITD_22A\r\n[PARAM]\r\nID=ULGA-") + alias +
                   "\r\nMDID1=PIT37-ALONE\r\nALIAS=" + alias + "\r\n[FormulData]\r\n[ENDDATA]\r\n";
    const struct {
        const char* name;
        QByteArray from, to;
        QByteArray added;
        const char* finding;
        int status;
        const char* absent;  // what the XML must not hold
        bool refused = false;  // no XML at all
    } cases[] = {
        {"a choice with a bad character", "\n6=01\n", "\n6=0012\n", "",
         "Blok 1 (PIT37_18, ID=PIT37-ALONE) poz. 6: \"0012\" - Wprowadzony tekst nie jest prawidłowym wzorem ani liczbą.", 1, "<P_6>"},
        {"a box the position lacks", "\n41=5000\n", "\n41=5000\n126=001\n", "",
         "Blok 1 (PIT37_18, ID=PIT37-ALONE) poz. 126: \"001\" - Pozycja nie ma kwadratu 2.", 1, "<P_126>"},
        {"an amount with an unquoted comma", "\n37=60000\n", "\n37=96000,50\n", "",
         "Blok 1 (PIT37_18, ID=PIT37-ALONE) poz. 37: \"96000,50\" - wczytano tylko \"96000\", bo \"50\" po przecinku nie jest opcją pola: "
         "wartość z przecinkiem zapisz w cudzysłowie (37=\"96000,50\").", 1, ""},
        {"a PIT/M tied to a PIT-37", "", "", pitm,
         "Załącznik PITM_5 (PITM_Z1) jest dołączony do PIT37_18, który go nie przyjmuje: ten załącznik dołącza się do "
         "PIT36_18.", 1, "", true},
        {"two PIT/D on a PIT-37", "", "", twoPitD,
         "Blok 3 (PITD_22A, ID=ULGA-PITD_P) dołączony do PIT37_18 (ID=PIT37-ALONE): ALIAS=PITD_P nie jest aliasem "
         "PITD_22A w PIT37_18, więc zeznanie go nie uwzględni. Wpisz w ALIAS: PITD.", 1, "", true},
        {"a set cut inside its block", "[ENDDATA]", "", "",
         "blok 1 (PIT37_18) nie kończy się wierszem \"[ENDDATA]\"", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = alone;
        if (!c.from.isEmpty()) {
            ASSERT_TRUE(text.contains(c.from));
            text.replace(c.from, c.to);
        }
        text += c.added;
        const QString path = TestRootDir() + QStringLiteral("/wpisy.txt");
        ASSERT_TRUE(WriteFileBytes(path, text));
        int status = -1;
        QString out;
        const QString err = RunEdekxml({path}, status, &out).join(QLatin1Char('\n'));
        EXPECT_EQ(status, c.status) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.finding))) << err.toStdString();
        if (c.status == 2)
            continue;
        if (c.refused) {
            EXPECT_TRUE(out.isEmpty()) << out.left(300).toStdString();
            continue;
        }
        EXPECT_TRUE(out.contains(QStringLiteral("<P_37>"))) << out.left(300).toStdString();
        if (*c.absent)
            EXPECT_FALSE(out.contains(QString::fromLatin1(c.absent))) << out.toStdString();
    }
}

// A declaration file with a damaged entry loses that entry only, and says so; a container
// that cannot be read at all says it is damaged, not that it is no data text.
TEST(DeclarationXml, ADamagedEntryCostsOnlyItself)
{
    const QStringList good = Cp1250ToWide(ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt"))))
                                 .split(QRegularExpression(QStringLiteral("\r?\n")));
    const QStringList bad{QStringLiteral("[BEGINDATA]"), QStringLiteral("[Files]"), QStringLiteral("ProjectSymbol=NIEMA_1"),
                          QStringLiteral("[FormulData]"), QStringLiteral("1=x"), QStringLiteral("[ENDDATA]")};
    const QString file = TestRootDir() + QStringLiteral("/jeden_zly.kvdzz");
    {
        TZQFFile container(file, true);
        QString name;
        container.AddStrings(&bad, true, QString(), false, name);
        container.AddStrings(&good, true, QString(), false, name);
        container.Flush();
    }
    TDeclarationSet set;
    ASSERT_TRUE(set.LoadFile(file)) << set.Error.toStdString();
    EXPECT_EQ(set.Documents().size(), 1u);
    ASSERT_EQ(set.Damaged.size(), 1);
    EXPECT_TRUE(set.Damaged[0].contains(QStringLiteral("NIEMA_1"))) << set.Damaged[0].toStdString();
    int status = -1;
    const QStringList err = RunEdekxml({file}, status);
    EXPECT_EQ(status, 1) << err.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Zestaw jest niepełny: wysyłanie zeznania nie może być kontynuowane.")));

    // the container's mark and then nothing a container holds
    const QString broken = TestRootDir() + QStringLiteral("/zly.kvdzz");
    QByteArray bytes = ReadFileBytes(file);
    bytes.truncate(bytes.size() / 2);
    ASSERT_TRUE(WriteFileBytes(broken, bytes));
    TDeclarationSet damaged;
    const bool loaded = damaged.LoadFile(broken);
    // the cut is said: as the file's error, or as the entries lost beside those read
    const QString said = loaded ? damaged.Damaged.join(QLatin1Char('\n')) : damaged.Error;
    EXPECT_TRUE(said.contains(QStringLiteral("uszkodz"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("nie jest tekstem danych"))) << said.toStdString();
}


// A small declaration file whose entries inflate to more than a container may: the documents
// before the bound are read, the rest are listed as not read, the bound named.
TEST(DeclarationXml, ADeclarationFileInflatesAtMostItsTotal)
{
    const QStringList good = Cp1250ToWide(ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_alone.txt"))))
                                 .split(QRegularExpression(QStringLiteral("\r?\n")));
    const QString file = TestRootDir() + QStringLiteral("/rozdety.kvdzz");
    {
        TZQFFile container(file, true);
        QString name;
        container.AddStrings(&good, true, QString(), false, name);
        QByteArray zeros(TZQFFile::MaxInflatedTotal + (1 << 20), '\0');
        QBuffer buffer(&zeros);
        buffer.open(QIODevice::ReadOnly);
        container.AddStream(&buffer, true, QString(), false, QString(), name);
        container.AddStrings(&good, true, QString(), false, name);
        container.Flush();
    }
    ASSERT_LT(QFileInfo(file).size(), 200 * 1024);
    TDeclarationSet set;
    ASSERT_TRUE(set.LoadFile(file)) << set.Error.toStdString();
    EXPECT_EQ(set.Documents().size(), 1u);
    ASSERT_EQ(set.Damaged.size(), 2) << set.Damaged.join(QLatin1Char('\n')).toStdString();
    for (const QString& said : set.Damaged)
        EXPECT_TRUE(said.contains(TZQFFile::InflatedTotalError(file))) << said.toStdString();
}

} // namespace

namespace {

// Schemas come from the module folders, the program's resources and the schema archive, by
// file name only.
TEST(DeclarationXml, SchemasAreFoundByFileName)
{
    ScriptedQuestions questions;
    TSelectFormulToSendCore core(&questions);
    core.XSDArchive = std::make_unique<tHTAFile>();
    QByteArray bytes = BuildHTAArchive({{QStringLiteral("Archiwalny.xsd"), QByteArray("<xsd:schema/>")}});
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    core.XSDArchive->LoadFromStream(&b);
    std::optional<QByteArray> stream;
    core.HandleGetXSDStream(nullptr, QStringLiteral("http://example.invalid/a/b/Archiwalny.xsd"), stream);
    EXPECT_EQ(stream.value_or(QByteArray()), QByteArray("<xsd:schema/>"));
    core.HandleGetXSDStream(nullptr, QStringLiteral("../../StrukturyDanych_v3-0E.xsd"), stream);
    EXPECT_EQ(stream.value_or(QByteArray()), ReadFileBytes(EDeklaracjePath(QStringLiteral("StrukturyDanych_v3-0E.xsd"))));
    EXPECT_EQ(questions.Reported.at(questions.Reported.size() - 2),
              QStringLiteral("Czytanie pliku:\"res:StrukturyDanych_v3-0E.xsd\"."));
    // A name found nowhere is not read from the current folder either.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(TestRootDir()));
    ASSERT_TRUE(WriteFileBytes(QStringLiteral("TylkoTutaj.xsd"), QByteArray("<x/>")));
    core.HandleGetXSDStream(nullptr, QStringLiteral("TylkoTutaj.xsd"), stream);
    QFile::remove(QStringLiteral("TylkoTutaj.xsd"));
    QDir::setCurrent(before);
    EXPECT_FALSE(stream.has_value());
    EXPECT_EQ(questions.Reported.last(), QStringLiteral("Trwa odczyt pliku:\"TylkoTutaj.xsd\"."));
}

} // namespace
