// The real program on the batch road: load a set's data text, calculate, write it out, quit.
// The fixture quotes its amounts ("45000,50"): a field value is a comma list.

#include "TestSupport.h"

#include "base/Cp1250.h"
#include "base/ZQF.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString errors;
};

ProgramRun runProgram(const QStringList& Arguments, const QString& WorkingDir,
                      const QString& Program = QStringLiteral(TAVO_PROGRAM), const QString& Display = QString(),
                      const QString& Wayland = QString())
{
    QProcess program;
    program.setWorkingDirectory(WorkingDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A hidden run must not need a display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!Display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), Display);
    if (!Wayland.isEmpty()) {
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), Wayland);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), WorkingDir);
    }
    program.setProcessEnvironment(env);
    program.start(Program, Arguments);
    ProgramRun run;
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    run.errors = QString::fromUtf8(program.readAllStandardError());
    return run;
}


// A set of one PIT-37 document with these field lines.
QByteArray pit37Set(const QByteArray& Fields)
{
    return "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[FormulData]\r\n1=1234563218\r\n" + Fields
           + "[ENDDATA]\r\n";
}

QStringList readLines(const QString& Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    return Cp1250ToWide(f.readAll()).split(QStringLiteral("\r\n"));
}

// Each block of a written set text as alias -> position -> value (its options left out).
using TWrittenBlocks = std::map<QString, std::map<QString, QString>>;
TWrittenBlocks writtenBlocks(const QString& Path)
{
    TWrittenBlocks blocks;
    QString alias;
    bool fields = false;
    for (const QString& line : readLines(Path)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq), value = line.mid(eq + 1).section(QLatin1Char(','), 0, 0);
        if (line == QLatin1String("[BEGINDATA]"))
            fields = false;
        else if (line == QLatin1String("[FormulData]"))
            fields = true;
        else if (!fields && (key == QLatin1String("ProjectSymbol") || key.compare(QLatin1String("alias"), Qt::CaseInsensitive) == 0))
            alias = value;
        else if (fields && eq > 0)
            blocks[alias][key] = value;
    }
    return blocks;
}

// Every block of a set's data text that names its main document (MDID1) comes after it.
QString attachmentBeforeItsDocument(const QStringList& Lines)
{
    QStringList ids;
    for (const QString& line : Lines) {
        if (line.startsWith(QLatin1String("ID=")))
            ids << line.mid(3).toUpper();
        else if (line.startsWith(QLatin1String("MDID1=")) && !ids.contains(line.mid(6).toUpper()))
            return QStringLiteral("%1 before its document (%2)").arg(ids.value(ids.size() - 1), line);
    }
    return QString();
}

class ProgramBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("shell/pit37_set.txt")), dir.filePath(QStringLiteral("in.txt"))));
    }
    // Set written as in.txt and run through the batch road into out.txt, with none before it.
    ProgramRun runBatch(const QByteArray& Set)
    {
        EXPECT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), Set));
        QFile::remove(dir.filePath(QStringLiteral("out.txt")));
        return runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    }
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/program-XXXXXX")};
};

} // namespace

TEST_F(ProgramBatch, LoadsCalculatesAndWritesTheSet)
{
    // Plain names are found in the working directory. The set types position 40, which the
    // unit computes: written as computed, and said so.
    const ProgramRun run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    ASSERT_EQ(run.exitCode, 2) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Blok 1 (PIT37_18, bez ID) poz. 40: \"3850,00\" - pozycję oblicza program")))
        << run.errors.toStdString();
    const QStringList out = readLines(dir.filePath(QStringLiteral("out.txt")));
    ASSERT_GE(out.size(), 4);
    EXPECT_EQ(out[0], QStringLiteral("[BEGINDATA]"));
    EXPECT_TRUE(out.contains(QStringLiteral("ProjectSymbol=PIT37_18")));
    EXPECT_TRUE(out.contains(QStringLiteral("DedicationId=TAVO2012NG_2_0")));
    EXPECT_TRUE(out.contains(QStringLiteral("SysValues=1")));
    EXPECT_TRUE(out.contains(QStringLiteral("1=1234563218")));
    EXPECT_TRUE(out.contains(QStringLiteral("37=45000.50")));
    EXPECT_EQ(out.filter(QStringLiteral("[ENDDATA]")).size(), 1);
    // Calculated by the PIT-37 unit: income less costs, the loss that is none (left blank on
    // the form, and so in the text), the totals.
    EXPECT_TRUE(out.contains(QStringLiteral("39=43665.50")));
    EXPECT_TRUE(out.contains(QStringLiteral("40=")));
    EXPECT_TRUE(out.contains(QStringLiteral("60=45000.50")));
    EXPECT_TRUE(out.contains(QStringLiteral("62=43665.50")));
}

TEST_F(ProgramBatch, WithoutCalcTheSetIsWrittenAsRead)
{
    const ProgramRun run = runProgram({"DTX=in.txt", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QStringList out = readLines(dir.filePath(QStringLiteral("out.txt")));
    EXPECT_TRUE(out.contains(QStringLiteral("37=45000.50")));
    EXPECT_TRUE(out.contains(QStringLiteral("39=")));
    EXPECT_TRUE(out.contains(QStringLiteral("40=3850.00")));
}

TEST_F(ProgramBatch, AFailedStepEndsWithAnErrorStatus)
{
    ProgramRun run = runProgram({"DTX=missing.txt", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Nie znalazłem pliku: ") + dir.filePath(QStringLiteral("missing.txt"))))
        << run.errors.toStdString();

    const QString out = dir.filePath(QStringLiteral("no/such/folder/out.txt"));
    run = runProgram({"DTX=in.txt", "DTXOUT=" + out, "HIDE=1"}, dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Wystąpił błąd w zapisie pliku: %1 .").arg(out)))
        << run.errors.toStdString();
}

// Whatever a failed data text is, nothing is written: an existing output stays as it was,
// and so does the input when the output names it.
TEST_F(ProgramBatch, AFailedDataTextWritesNothing)
{
    const QByteArray unknownForm = "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=XYZ_1\r\n[FormulData]\r\n1=1\r\n[ENDDATA]\r\n";
    const struct {
        const char* name;
        QByteArray content; // "<none>": no such file; "<big>": over the size cap
        QString message;
    } cases[] = {
        {"missing", "<none>", "Nie znalazłem pliku: %1 "},
        {"empty", "", "Plik %1 jest pusty"},
        {"blank", " \r\n\r\n", "Plik %1 jest pusty"},
        {"not a data text", "Drogi Urzędzie,\r\nproszę o zwrot.\r\n", "Plik %1 nie jest tekstem danych"},
        {"binary", QByteArray("\xFF\xFF\xFFZQF_V_1.0.0 1 \n\0\0", 20), "Plik %1 nie jest tekstem danych"},
        {"big", "<big>", "Plik %1 jest za duży"},
        {"unknown form", unknownForm, "Nie znalazłem definicji dokumentu o symbolu XYZ_1"},
        {"read in part", pit37Set("37=\"45000,50\"\r\n") + "\r\n" + unknownForm,
         "Tekst danych %1 wczytano tylko w części: pominięto bloki 2 (XYZ_1)."},
    };
    const QString in = dir.filePath(QStringLiteral("in.txt"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    for (const auto& c : cases) {
        for (const bool intoInput : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (intoInput ? " into the input" : ""));
            QFile::remove(in);
            if (c.content == "<big>") {
                QFile f(in);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_TRUE(f.resize((qint64(64) << 20) + 1));
            } else if (c.content != "<none>") {
                ASSERT_TRUE(WriteFileBytes(in, c.content));
            }
            ASSERT_TRUE(WriteFileBytes(out, "previous output"));
            const QByteArray inBefore = ReadFileBytes(in);
            const ProgramRun run =
                runProgram({"DTX=in.txt", "CALC=1", intoInput ? "DTXOUT=in.txt" : "DTXOUT=out.txt", "HIDE=1"}, dir.path());
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.errors.contains(c.message.arg(in))) << run.errors.toStdString();
            EXPECT_EQ(ReadFileBytes(in), inBefore);
            EXPECT_EQ(ReadFileBytes(out), QByteArray("previous output"));
            if (QByteArray(c.name) != "missing")
                EXPECT_FALSE(run.errors.contains(QStringLiteral("Nie znalazłem pliku")));
        }
    }
}

TEST_F(ProgramBatch, UnreadableEntriesAreListedKeptAndReported)
{
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")),
               pit37Set("37=\"64.800,00\"\r\n38=abc\r\n41=12345678901234567890123\r\n")));
    const ProgramRun run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    for (const char* line : {"Blok 1 (PIT37_18, bez ID) poz. 37: \"64.800,00\" - ", "Blok 1 (PIT37_18, bez ID) poz. 38: \"abc\" - ",
                             "Blok 1 (PIT37_18, bez ID) poz. 41: \"12345678901234567890123\" - "})
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(line))) << line << "\n" << run.errors.toStdString();
    // kept as typed, marked to read back as typed, not as system values
    const QStringList out = readLines(dir.filePath(QStringLiteral("out.txt")));
    EXPECT_TRUE(out.contains(QStringLiteral("37=\"64.800,00\",sv=0")));
    EXPECT_TRUE(out.contains(QStringLiteral("38=abc,sv=0")));
    EXPECT_TRUE(out.contains(QStringLiteral("41=12345678901234567890123,sv=0")));
}

// What the reader or the calculation passes over is never a silent success: each case gives
// its status and its line on standard error; a failed run (status 1) leaves the input and
// an existing output as they were, the others write the output.
TEST_F(ProgramBatch, NothingIsDroppedInSilence)
{
    const QStringList batch = {"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"};
    const QByteArray right = pit37Set("6=01\r\n37=60000\r\n");
    const auto edited = [&right](const char* From, const char* To) { return QByteArray(right).replace(From, To); };
    // a set file of this program whose form is found nowhere
    const QByteArray unknownForm = [&] {
        const QString path = dir.filePath(QStringLiteral("nieznany.TAVO2012NG"));
        {
            TZQFFile zqf(path, true);
            QStringList lines{"[Files]", "ProjectSymbol=XYZ_1", "DedicationId=TAVO2012NG", "[FormulData]", "1=1"};
            QString entry;
            zqf.AddStrings(&lines, true, QString(), false, entry);
        }
        return ReadFileBytes(path);
    }();
    const struct {
        const char* name;
        QByteArray set;
        int status;
        const char* message; // "" for none at all
        QStringList arguments = {};
        const char* display = "";
        const char* wayland = "";
    } cases[] = {
        {"a right set", right, 0, ""},
        {"a wrong PESEL check digit", pit37Set("6=01\r\n37=60000\r\n").replace("1=1234563218", "1=90010100008"), 3,
         "błąd - Blok 1 (PIT37_18, bez ID) poz. 1: W poz.1 numer PESEL podatnika zawiera nieprawidłową cyfrę kontrolną."},
        {"a negative revenue", pit37Set("6=01\r\n37=-5000\r\n"), 3, "błąd - Blok 1 (PIT37_18, bez ID) poz. 37: Kwota nie może być ujemna."},
        {"an entry in a computed position",
         "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT36_18\r\n[FormulData]\r\n1=90010100009\r\n6=01\r\n51=50000\r\n"
         "[ENDDATA]\r\n",
         2, "Blok 1 (PIT36_18, bez ID) poz. 51: \"50000\" - pozycję oblicza program: wpis zastąpiono wartością \"0.00\"; podaj w poz. 451"},
        // a landlord's rent typed into the PIT-28 beside the PIT-28/A that declares it: the
        // line names the attachment's position, never the lock
        {"an entry the attached PIT-28/A fills",
         "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=P28_16A\r\n[PARAM]\r\nID=Z\r\n[FormulData]\r\n1=90010100009\r\n"
         "7=KOWALSKI\r\n8=JAN\r\n234=24000\r\n[ENDDATA]\r\n[BEGINDATA]\r\n[Files]\r\nProjectSymbol=P28A_13\r\n[PARAM]\r\n"
         "ID=A\r\nMDID1=Z\r\nALIAS=PIT28A_Z1\r\n[FormulData]\r\n6=NAJEM\r\n15=1500\r\n[ENDDATA]\r\n",
         2, "Blok 1 (P28_16A, ID=Z) poz. 234: \"24000\" - pozycję oblicza program z załącznika PIT-28/A: wpis zastąpiono wartością "
            "\"1500.00\"; podaj w poz. 15 załącznika PIT-28/A."},
        // one person's linked returns take one date of birth: a date replaced is shown as a date
        {"a date the other return of the person replaces",
         "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT38_8\r\n[PARAM]\r\nID=ON\r\n[FormulData]\r\n1=90010100009\r\n"
         "6=01\r\n7=KOWALSKI\r\n8=JAN\r\n9=01-01-1990\r\n[ENDDATA]\r\n[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT39_4\r\n"
         "[PARAM]\r\nID=ON39\r\nLDID1=ON\r\n[FormulData]\r\n1=90010100009\r\n6=01\r\n7=KOWALSKI\r\n8=JAN\r\n"
         "9=02-01-1990\r\n320=100000\r\n421=60000\r\n[ENDDATA]\r\n",
         2, "Blok 2 (PIT39_4, ID=ON39) poz. 9: \"02-01-1990\" - pozycję oblicza program: wpis zastąpiono wartością \"01-01-1990\"; wpis "
            "zachowasz, blokując obliczanie pola: 9=02-01-1990,nc=1."},
        // a warning is told, and leaves the status to the errors
        {"children in PIT/O part E and no relief",
         "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[PARAM]\r\nID=ZEZNANIE\r\n[FormulData]\r\n"
         "1=90010100009\r\n6=01\r\n37=60000\r\n[ENDDATA]\r\n[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PITO_18A\r\n"
         "[PARAM]\r\nID=ULGI\r\nMDID1=ZEZNANIE\r\nALIAS=PITO_Z1\r\n[FormulData]\r\n91=05231512348\r\n95=01\r\n"
         "[ENDDATA]\r\n",
         0, "ostrzeżenie - Blok 2 (PITO_18A, ID=ULGI) poz. 35: W poz.35a nie wpisano kwoty ulgi na dzieci."},
        // a choice is a string of 0 and 1 from box 0: a box number or a box the position lacks
        // leaves it empty, and the message shows the syntax
        {"a choice written as a box number", pit37Set("6=02\r\n37=60000\r\n"), 2,
         "Blok 1 (PIT37_18, bez ID) poz. 6: \"02\" - Wprowadzony tekst nie jest prawidłowym wzorem ani liczbą. Pozycję wyboru zapisuje "
         "się jako ciąg cyfr 0 i 1, po jednej na kwadrat od kwadratu 0: 6=001 zaznacza kwadrat 2 (kwadraty tej "
         "pozycji: 1, 2, 3, 4)."},
        {"a choice of a box the position lacks", pit37Set("6=10\r\n37=60000\r\n"), 2,
         "Blok 1 (PIT37_18, bez ID) poz. 6: \"10\" - Pozycja nie ma kwadratu 0. Pozycję wyboru zapisuje się"},
        {"an amount with an unquoted comma", pit37Set("6=01\r\n37=96000,50\r\n"), 2,
         "Blok 1 (PIT37_18, bez ID) poz. 37: \"96000,50\" - wczytano tylko \"96000\", bo \"50\" po przecinku nie jest opcją pola: "
         "wartość z przecinkiem zapisz w cudzysłowie (37=\"96000,50\")."},
        {"a date in another form", pit37Set("6=01\r\n13=1970-01-31\r\n37=60000\r\n"), 2,
         "Blok 1 (PIT37_18, bez ID) poz. 13: \"1970-01-31\" - Wprowadzona data nie jest prawidłowa. Datę zapisuje się tak: 13=31-01-1970."},
        {"a PIT/M tied to a PIT-37",
         "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[PARAM]\r\nID=ZEZNANIE\r\n[FormulData]\r\n"
         "1=90010100009\r\n6=01\r\n37=60000\r\n[ENDDATA]\r\n[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PITM_5\r\n"
         "[PARAM]\r\nID=MALOLETNI\r\nMDID1=ZEZNANIE\r\nALIAS=PITM_Z1\r\n[FormulData]\r\n[ENDDATA]\r\n",
         1, "Blok 2 (PITM_5, ID=MALOLETNI): Załącznik PITM_5 (PITM_Z1) jest dołączony do PIT37_18, który go nie przyjmuje: ten załącznik dołącza się do PIT36_18."},
        {"a file in UTF-16", [&] {
             const QString text = QString::fromLatin1(right);
             return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
         }(), 1, "in.txt jest zapisany w kodowaniu UTF-16: program go nie czyta."},
        {"an unknown position", pit37Set("6=01\r\n37=60000\r\n999=5\r\n"), 2,
         "Blok 1 (PIT37_18, bez ID) poz. 999: \"5\" - formularz nie ma takiej pozycji"},
        // the last line of a position holds, and the others are told with it (a stray empty
        // line after them empties the position); the same position in two returns is no repeat
        {"a position given twice", pit37Set("6=01\r\n37=96000\r\n37=60000\r\n37=\r\n"), 2,
         "Blok 1 (PIT37_18, bez ID) poz. 37: podana 3 razy (\"96000\", \"60000\", \"\") - wczytano ostatni wpis, \"\"."},
        {"a position in two returns of a set",
         pit37Set("6=01\r\n37=60000\r\n") + pit37Set("6=01\r\n37=60000\r\n").replace("1=1234563218", "1=5260250995"), 0,
         ""},
        {"a blank in an unquoted value", pit37Set("6=01\r\n37=50 000\r\n"), 2,
         "Blok 1 (PIT37_18, bez ID) poz. 37: \"50 000\" - wczytano tylko \"50\": wartość z odstępem zapisz w cudzysłowie (37=\"50 000\")."},
        // a value typed in quotes is shown once, its quotes doubled as the data text writes them
        {"a quoted value with more text after it", pit37Set("6=01\r\n37=\"12,505\" x\r\n"), 2,
         "Blok 1 (PIT37_18, bez ID) poz. 37: \"\"\"12,505\"\" x\" - wczytano tylko \"12,505\": wartość z odstępem zapisz w cudzysłowie "
         "(37=\"\"\"12,505\"\" x\")."},
        {"a set cut in its last block", right.left(right.indexOf("[ENDDATA]")), 1,
         "blok 1 (PIT37_18) nie kończy się wierszem \"[ENDDATA]\""},
        {"a set cut in its last block, written over itself", right.left(right.indexOf("37=")), 1,
         "blok 1 (PIT37_18) nie kończy się wierszem \"[ENDDATA]\"",
         {"DTX=in.txt", "CALC=1", "DTXOUT=in.txt", "HIDE=1"}},
        {"a block cut where the next begins", right.left(right.indexOf("37=")) + right, 1,
         "blok 1 (PIT37_18) nie kończy się wierszem \"[ENDDATA]\""},
        // every line of a block is read or told: a section the text does not know and what stands
        // under it, lines under no section, entries without a [FormulData] line before them
        {"a section header mistyped", edited("[FormulData]", "[FormulDta]"), 1,
         "Blok 1 (PIT37_18, bez ID), wiersz 4: sekcji \"[FormulDta]\" nie ma w tekście danych, więc nie wczytano niczego "
         "pod nią: wiersze 5-7 (\"1=1234563218\", \"6=01\", \"37=60000\"). Blok przyjmuje sekcje [Files] (symbol "
         "formularza), [PARAM] (ID, MDID1, LDID1, ALIAS, ...) i [FormulData] (wpisy pozycji)"},
        {"a blank before a section's name", edited("[FormulData]", "[ FormulData]"), 1,
         "sekcji \"[ FormulData]\" nie ma w tekście danych (odstęp w nazwie sekcji [FormulData])"},
        {"a blank after a section's name", edited("[FormulData]", "[FormulData ]"), 1,
         "sekcji \"[FormulData ]\" nie ma w tekście danych (odstęp w nazwie sekcji [FormulData])"},
        {"a blank before a section's line", edited("[FormulData]", "[PARAM]\r\n [FormulData]"), 1,
         "Blok 1 (PIT37_18, bez ID), wiersze 5-8 (\" [FormulData]\", \"1=1234563218\", \"6=01\", ...) nie są "
         "parametrami bloku w sekcji [PARAM], więc ich nie wczytano. Wiersz 5 to sekcja [FormulData] z odstępem."},
        {"no [FormulData] line", edited("[FormulData]\r\n", ""), 1,
         "Blok 1 (PIT37_18, bez ID): nie ma wiersza [FormulData], po którym idą wpisy pozycji, więc z bloku nie wczytano "
         "żadnej pozycji."},
        {"a section header in small letters", edited("[FormulData]", "[formuldata]"), 0, ""},
        {"an entry under no section", edited("[BEGINDATA]\r\n", "[BEGINDATA]\r\n37=60000\r\n"), 1,
         "Blok 1 (PIT37_18, bez ID), wiersz 2 (\"37=60000\") nie stoi w żadnej sekcji, więc go nie wczytano."},
        {"an entry without its position", pit37Set("6=01\r\n=60000\r\n"), 1,
         "wiersz 7 (\"=60000\") nie ma przed \"=\" numeru pozycji, więc go nie wczytano."},
        // each block has an ID of its own; an ID given twice in one block is told as a position
        {"two returns under one ID", edited("[FormulData]", "[PARAM]\r\nID=Z\r\n[FormulData]").repeated(2), 1,
         "Bloki 1 (PIT37_18, ID=Z) i 2 (PIT37_18, ID=Z) mają ten sam identyfikator ID=Z: każde zeznanie i każdy "
         "załącznik potrzebuje w zestawie własnego ID"},
        {"an ID given twice in a block", edited("[FormulData]", "[PARAM]\r\nID=A\r\nID=Z\r\n[FormulData]"), 2,
         "Blok 1 (PIT37_18, ID=Z) ID: podany 2 razy (\"A\", \"Z\") - wczytano ostatni wpis, \"Z\"."},
        // a message of the document itself, without a position, is told whole
        {"a message the document keeps", edited("[FormulData]", "[PARAM]\r\nErr3=Dokument uszkodzony.\r\n[FormulData]"), 3,
         "błąd - Blok 1 (PIT37_18, bez ID): Dokument uszkodzony.\n"},
        {"a plain argument that is a set's data text", right, 1,
         "Plik in.txt jest tekstem danych zestawu, nie plikiem zestawu: tekst danych wczytuje przełącznik DTX= "
         "(DTX=in.txt CALC=1 DTXOUT=wynik.txt HIDE=1).",
         {"HIDE=1", "in.txt"}},
        {"a plain argument that is no set", "Drogi Urzędzie,\r\nproszę o zwrot.\r\n", 1,
         "Plik in.txt jest uzywany przez inną aplikację, ma nieznany format", {"HIDE=1", "in.txt"}},
        {"a plain argument whose form is found nowhere", unknownForm, 1,
         "Nie znalazłem definicji dokumentu o symbolu XYZ_1 (plik XYZ_1.KVDDef).", {"HIDE=1", "in.txt"}},
        {"a plain argument that names no file", right, 1,
         "Nie można otworzyć pliku brak.TAVO2012NG: nie ma takiego pliku.", {"HIDE=1", "brak.TAVO2012NG"}},
        {"a plain word that names no file", right, 1, "Nie można otworzyć pliku zeznanie: nie ma takiego pliku.",
         {"HIDE=1", "zeznanie"}},
        {"a plain argument that names a folder", right, 1,
         "Nie można otworzyć pliku /tmp: to jest folder, a nie plik.", {"HIDE=1", "/tmp"}},
        {"a display that does not answer", right, 1,
         "Tavo 2012NG potrzebuje sesji graficznej (ekran X \":4711\" ze zmiennej DISPLAY nie odpowiada).",
         {"DTX=in.txt", "DTXOUT=out.txt"}, ":4711"},
        {"a Wayland display that does not answer", right, 1,
         "Tavo 2012NG potrzebuje sesji graficznej (ekran Wayland \"wayland-nikt\" ze zmiennej WAYLAND_DISPLAY nie odpowiada).",
         {"DTX=in.txt", "DTXOUT=out.txt"}, "", "wayland-nikt"},
    };
    const QString in = dir.filePath(QStringLiteral("in.txt"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(in, c.set));
        ASSERT_TRUE(WriteFileBytes(out, "previous output"));
        const ProgramRun run = runProgram(c.arguments.isEmpty() ? batch : c.arguments, dir.path(),
                                          QStringLiteral(TAVO_PROGRAM), QString::fromLatin1(c.display), QString::fromLatin1(c.wayland));
        EXPECT_EQ(run.exitCode, c.status) << run.errors.toStdString();
        const QString message = QString::fromUtf8(c.message);
        if (message.isEmpty())
            EXPECT_FALSE(run.errors.contains(QStringLiteral(" poz. "))) << run.errors.toStdString();
        else
            EXPECT_TRUE(run.errors.contains(message)) << run.errors.toStdString();
        if (c.status == 1 || !c.arguments.isEmpty()) {
            EXPECT_EQ(ReadFileBytes(in), c.set);
            EXPECT_EQ(ReadFileBytes(out), QByteArray("previous output"));
        } else {
            EXPECT_TRUE(readLines(out).contains(QStringLiteral("[ENDDATA]")));
        }
    }

    // What the program wrote reads back with nothing replaced: entries are compared as values.
    ASSERT_TRUE(WriteFileBytes(in, pit37Set("6=01\r\n37=\"60 000,00\"\r\n438=1335\r\n41=5000\r\n")));
    ProgramRun run = runProgram(batch, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    run = runProgram({"DTX=out.txt", "CALC=1", "DTXOUT=again.txt", "HIDE=1"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(QStringLiteral(" poz. "))) << run.errors.toStdString();
}

// A key with a blank around it names nothing to the reader: where it is a position, a
// sub-field or a parameter without the blank, the line is told and the run refused (status 1,
// nothing written), never computed without the entry. A block's end line mistyped is told as
// such. Blanks around a position's value are no part of it: those texts are read whole.
TEST_F(ProgramBatch, ABlankAroundAKeyIsToldAndTheRunRefused)
{
    const auto set = [](const QByteArray& Param, const QByteArray& Fields, const QByteArray& End = "[ENDDATA]") {
        return "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[PARAM]\r\n" + Param
               + "[FormulData]\r\n1=90010100009\r\n6=01\r\n11=KOWALSKI\r\n12=JAN\r\n" + Fields + End + "\r\n";
    };
    const QByteArray id = "ID=ZEZNANIE\r\n";
    const struct {
        const char* name;
        QByteArray set;
        int status;
        const char* message;
        const char* revenue = ""; // position 37 as written, with status 0
    } cases[] = {
        {"a blank before a position's \"=\"", set(id, "37 =84000\r\n438=1335\r\n"), 1,
         "Blok 1 (PIT37_18, ID=ZEZNANIE), wiersz 11 (\"37 =84000\"): odstęp przed \"=\", więc wpisu nie wczytano do "
         "poz. 37. Zapisz go bez odstępów: 37=84000."},
        {"a blank before a sub-field's \"=\"", set(id, "37=84000\r\n438 =1335\r\n"), 1,
         "wiersz 12 (\"438 =1335\"): odstęp przed \"=\", więc wpisu nie wczytano do poz. 438."},
        {"a blank at the line's start", set(id, " 37=84000\r\n"), 1,
         "wiersz 11 (\" 37=84000\"): odstęp na początku wiersza, więc wpisu nie wczytano do poz. 37."},
        {"blanks around the key and the value", set(id, "\t37 = 84000\r\n"), 1,
         "wiersz 11 (\"\t37 = 84000\"): odstępy na początku wiersza i przed \"=\", więc wpisu nie wczytano do poz. 37. "
         "Zapisz go bez odstępów: 37=84000."},
        {"a blank before a parameter's \"=\"", set("ID = ZEZNANIE\r\n", "37=84000\r\n"), 1,
         "Blok 1 (PIT37_18, bez ID), wiersz 5 (\"ID = ZEZNANIE\"): odstęp przed \"=\", więc parametru ID nie wczytano. "
         "Zapisz go bez odstępów: ID=ZEZNANIE."},
        {"the end line with a blank in it", set(id, "37=84000\r\n", "[END DATA]"), 1,
         "blok 1 (PIT37_18) kończy się błędnie zapisanym wierszem 12: \"[END DATA]\", a koniec bloku zapisuje się "
         "wierszem \"[ENDDATA]\" (od \"[\", bez odstępów): nie wczytano danych."},
        {"the end line without a letter", set(id, "37=84000\r\n", "[ENDATA]"), 1,
         "blok 1 (PIT37_18) kończy się błędnie zapisanym wierszem 12: \"[ENDATA]\""},
        {"the end line with a blank after it", set(id, "37=84000\r\n", "[EndData] "), 1,
         "blok 1 (PIT37_18) kończy się błędnie zapisanym wierszem 12: \"[EndData] \""},
        // a key the form lacks with or without the blank stays a position the form lacks
        {"a blank after a key the form lacks", set(id, "37=84000\r\n999 =5\r\n"), 2,
         "Blok 1 (PIT37_18, ID=ZEZNANIE) poz. 999 : \"5\" - formularz nie ma takiej pozycji"},
        {"a blank after the \"=\"", set(id, "37= 84000\r\n"), 0, "", "84000.00"},
        {"a blank after the value", set(id, "37=84000 \r\n"), 0, "", "84000.00"},
        {"a blank between thousands in quotes", set(id, "37= \"84 000\"\r\n"), 0, "", "84000.00"},
        {"the end line in small letters", set(id, "37=84000\r\n", "[enddata]"), 0, "", "84000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runBatch(c.set);
        EXPECT_EQ(run.exitCode, c.status) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.message))) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("tekst ucięty"))) << run.errors.toStdString();
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        if (c.status == 1)
            EXPECT_FALSE(QFile::exists(out));
        else if (c.status == 0)
            EXPECT_EQ(writtenBlocks(out)[QStringLiteral("PIT37_18")][QStringLiteral("37")], QString::fromUtf8(c.revenue));
    }
}

// A choice entry the report says was not read whole is not taken: the set is calculated and
// written as without it, the entry itself written back as typed.
TEST_F(ProgramBatch, AChoiceNotReadWholeTakesNoEffect)
{
    const QByteArray joint = "2=90010100009\r\n24=NOWAK\r\n25=ANNA\r\n37=60000\r\n438=1335\r\n41=5000\r\n"
                             "64=20000\r\n465=1335\r\n68=1000\r\n";
    const struct {
        const char* entry;
        const char* message;
    } cases[] = {
        {"6=0012", "Blok 1 (PIT37_18, ID=ZEZNANIE) poz. 6: \"0012\" - Wprowadzony tekst nie jest prawidłowym wzorem ani liczbą."},
        {"6=01x1", "Blok 1 (PIT37_18, ID=ZEZNANIE) poz. 6: \"01x1\" - Wprowadzony tekst nie jest prawidłowym wzorem ani liczbą."},
        {"126=001", "Blok 1 (PIT37_18, ID=ZEZNANIE) poz. 126: \"001\" - Pozycja nie ma kwadratu 2."},
    };
    const QStringList batch = {"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"};
    const auto output = [&](const QByteArray& Set, ProgramRun& Run) {
        EXPECT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), Set));
        Run = runProgram(batch, dir.path());
        return readLines(dir.filePath(QStringLiteral("out.txt")));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString entry = QString::fromLatin1(c.entry);
        const QString key = entry.left(entry.indexOf(QLatin1Char('=')) + 1);
        const QByteArray base = pit37Set(QByteArray(c.entry).startsWith("6=") ? joint : "6=01\r\n" + joint)
                                    .replace("[FormulData]", "[PARAM]\r\nID=ZEZNANIE\r\n[FormulData]");
        ProgramRun withRun, withoutRun;
        QStringList with = output(QByteArray(base).replace("[ENDDATA]", QByteArray(c.entry) + "\r\n[ENDDATA]"), withRun);
        const QStringList without = output(base, withoutRun);
        EXPECT_TRUE(withRun.exitCode == 2 || withRun.exitCode == 3) << withRun.errors.toStdString();
        EXPECT_TRUE(withRun.errors.contains(QString::fromUtf8(c.message))) << withRun.errors.toStdString();
        // the entry written back as typed, its options after it; else the same as without it
        const QRegularExpression typed(QLatin1Char('^') + QRegularExpression::escape(entry) + QStringLiteral("(?=,|$)"));
        ASSERT_EQ(with.filter(typed).size(), 1) << with.filter(QRegularExpression(QLatin1Char('^') + key)).join(QLatin1Char(' ')).toStdString();
        with.replaceInStrings(typed, key);
        EXPECT_EQ(with, without);
    }
}

// An entry not taken as typed is written back as it was typed, options and all: a set written
// over its own data text keeps the user's text, not the part that was read, and reads again
// to the same figures, the same findings and the same status. A text a field cannot read
// stays unread the second time too, though the written set holds system values, where
// "64.800" or "40909" would read as 64,80 or as a day number.
TEST_F(ProgramBatch, EntriesNotTakenAreWrittenBackAsTypedAndReadAgainAlike)
{
    const struct {
        const char* fields;
        const char* written;  // the entry's line in the written set
        const char* listed;   // what the finding names
    } cases[] = {
        {"6=01\r\n37=96 000\r\n", "37=96 000", "poz. 37: \"96 000\""},
        {"6=01\r\n37=96000,50\r\n", "37=96000,50", "poz. 37: \"96000,50\""},
        {"6=01\r\n37=96000,50,nc=1\r\n", "37=96000,50,nc=1", "poz. 37: \"96000,50,nc=1\""},
        {"6=01\r\n42=64.800,00\r\n", "42=64.800,00,sv=0", "poz. 42: \"64.800\""},
        {"6=01\r\n42=\"64.800,00\"\r\n", "42=\"64.800,00\",sv=0", "poz. 42: \"64.800,00\""},
        {"6=01\r\n37=1.5 000\r\n", "37=1.5 000,sv=0", "poz. 37: \"1.5\""},
        {"6=01\r\n13=40909\r\n", "13=40909,sv=0", "poz. 13: \"40909\""},
        {"6=2\r\n37=60000\r\n", "6=2,dt=6,hi=1,ne=1,nt=1", "poz. 6: \"2\""},
    };
    const QStringList overItself = {"DTX=in.txt", "CALC=1", "DTXOUT=in.txt", "HIDE=1"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), pit37Set(c.fields)));
        const ProgramRun once = runProgram(overItself, dir.path());
        EXPECT_EQ(once.exitCode, 2) << once.errors.toStdString();
        EXPECT_TRUE(once.errors.contains(QString::fromLatin1(c.listed))) << once.errors.toStdString();
        const QStringList written = readLines(dir.filePath(QStringLiteral("in.txt")));
        const QString key = QString::fromLatin1(c.written).section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        EXPECT_TRUE(written.contains(QString::fromLatin1(c.written)))
            << written.filter(QRegularExpression(QLatin1Char('^') + key)).join(QLatin1Char(' ')).toStdString();
        const ProgramRun twice = runProgram(overItself, dir.path());
        EXPECT_EQ(twice.exitCode, 2) << twice.errors.toStdString();
        // the block came without an ID, and is written with the one the program gave it
        static const QRegularExpression blockId(QStringLiteral("(Blok 1 \\(PIT37_18), [^)]*\\)"));
        EXPECT_EQ(QString(twice.errors).replace(blockId, QStringLiteral("\\1)")).toStdString(),
                  QString(once.errors).replace(blockId, QStringLiteral("\\1)")).toStdString());
        // the positions' lines: an ID the program makes for a document that came without one
        // is made again
        static const QRegularExpression position(QStringLiteral("^\\d"));
        EXPECT_EQ(readLines(dir.filePath(QStringLiteral("in.txt"))).filter(position).join(QLatin1Char('|')).toStdString(),
                  written.filter(position).join(QLatin1Char('|')).toStdString());
    }
}

// An entry the calculation replaces in a position that can be locked says how to keep it: the
// advances paid (188) of a PIT-36 without any of the positions they are computed from, typed
// by a taxpayer who paid his own advances, are kept locked.
TEST_F(ProgramBatch, AReplacedEntryTellsHowToKeepIt)
{
    const QByteArray pit36 = "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT36_18\r\n[FormulData]\r\n1=90010100009\r\n6=01\r\n"
                             "543=48000\r\n444=1335\r\n";
    const QStringList batch = {"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"};
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), pit36 + "188=\"6692,00\"\r\n[ENDDATA]\r\n"));
    ProgramRun run = runProgram(batch, dir.path());
    EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Blok 1 (PIT36_18, bez ID) poz. 188: \"6692,00\" - pozycję oblicza program: wpis zastąpiono "
                                                   "wartością \"0.00\"; wpis zachowasz, blokując obliczanie pola: "
                                                   "188=\"6692,00\",nc=1.")))
        << run.errors.toStdString();

    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), pit36 + "188=\"6692,00\",nc=1\r\n[ENDDATA]\r\n"));
    run = runProgram(batch, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QStringList out = readLines(dir.filePath(QStringLiteral("out.txt")));
    for (const char* figure : {"188=6692.00,nc=1", "184=7844", "203=1152.00"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(figure))) << figure;
}

// Every set data text the README shows runs through the batch road with status 0 and writes
// the figures the paragraph after it names ("`39=57497.44`"), so the README cannot drift.
// The rehabilitation expenses of PIT/O row 3 are entered item by item as the position's editor
// takes them (800 to 815 the taxpayer's: twelve months of medicines above 100 zł a month, the
// expenses without a limit, three kinds of at most 2 280 zł a year): the batch road gives the
// editor's total, and the row and the return take it. A total typed beside the items is
// replaced, and said so.
TEST_F(ProgramBatch, TheRehabilitationItemsGiveTheEditorsTotal)
{
    const QByteArray set = "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[PARAM]\r\nID=ZEZNANIE\r\n[FormulData]\r\n"
                           "1=90010100009\r\n6=01\r\n37=60000\r\n[ENDDATA]\r\n[BEGINDATA]\r\n[Files]\r\n"
                           "ProjectSymbol=PITO_18A\r\n[PARAM]\r\nID=ULGI\r\nMDID1=ZEZNANIE\r\nALIAS=PITO_Z1\r\n"
                           "[FormulData]\r\n800=150\r\n805=80\r\n811=\"300,50\"\r\n812=1000\r\n814=3000\r\n"
                           "815=200\r\n[ENDDATA]\r\n";
    // 50 + 0 + 200,50 (months) + 1 000 (no limit) + 2 280 (the car, capped) + 200
    const QStringList figures = {"215=3730.50", "15=3730.50", "28=3730.50", "97=3730.50"};
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), set));
    ProgramRun run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QStringList out = readLines(dir.filePath(QStringLiteral("out.txt")));
    for (const QString& f : figures)
        EXPECT_TRUE(std::any_of(out.begin(), out.end(),
                                [&](const QString& l) { return l == f || l.startsWith(f + QLatin1Char(',')); }))
            << f.toStdString() << "\n" << out.join(QLatin1Char('\n')).toStdString();

    QByteArray typed = set;
    typed.replace("800=150", "215=5000\r\n800=150");
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), typed));
    run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Blok 2 (PITO_18A, ID=ULGI) poz. 215: \"5000\" - pozycję oblicza program")))
        << run.errors.toStdString();
    out = readLines(dir.filePath(QStringLiteral("out.txt")));
    EXPECT_TRUE(out.contains(QStringLiteral("97=3730.50"))) << out.join(QLatin1Char('\n')).toStdString();

    // the spouse's items (820 to 835) on the PIT/O of a return filed alone are deducted nowhere
    QByteArray spouse = set;
    spouse.replace("800=150", "820=150");
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), spouse));
    run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    EXPECT_EQ(run.exitCode, 3) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("błąd - Blok 2 (PITO_18A, ID=ULGI) poz. 16: W poz.820 do 835 wpisano wydatki "
                                                   "rehabilitacyjne małżonka")))
        << run.errors.toStdString();
}

TEST_F(ProgramBatch, TheReadmeExamplesGiveTheirFigures)
{
    const std::vector<ReadmeExample> examples = ReadmeExamples();
    EXPECT_GE(examples.size(), 2u);
    for (const ReadmeExample& example : examples) {
        SCOPED_TRACE(QString::fromLatin1(example.set).toStdString());
        ASSERT_GE(example.figures.size(), 2) << "the paragraph after the example names no figures";
        ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), example.set));
        const ProgramRun run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QStringList out = readLines(dir.filePath(QStringLiteral("out.txt")));
        for (const QString& f : example.figures)
            EXPECT_TRUE(std::any_of(out.begin(), out.end(),
                                    [&](const QString& l) { return l == f || l.startsWith(f + QLatin1Char(',')); }))
                << f.toStdString();
    }
    // the trader's PIT-36 with a header line of its PIT/B mistyped: the PIT/B would be counted
    // nowhere, and the return taxed without its costs, so the run fails and writes nothing; so
    // does the couple's set with the spouse's return linked to none of the other's
    const char* const trader = "ALIAS=PITB_Z1";
    const char* const couple = "ALIAS=PIT37_18_M";
    const struct {
        const char* example;
        const char* typed;
        const char* mistyped;
        const char* line;
    } mistypes[] = {
        {trader, "MDID1=ZEZNANIE", "MDID1=ZEZNANE",
         "Blok 2 (PITB_11, ID=PITB): MDID1=ZEZNANE nie wskazuje żadnego bloku zestawu, więc załącznik nie należy do "
         "żadnego zeznania i nic z niego nie zostanie policzone. Wpisz w MDID1 identyfikator (ID) zeznania, do którego "
         "należy, a w ALIAS jego rolę: PITB_Z1 do PITB_Z5 (w PIT36_18, PIT36L_8); PITB_M_Z1 do PITB_M_Z5 (w "
         "PIT36_18, PIT36_18_M, PIT36L_8_M)."},
        {trader, "MDID1=ZEZNANIE\r\n", "",
         "Blok 2 (PITB_11, ID=PITB): brak MDID1, więc załącznik nie należy do żadnego zeznania"},
        {trader, "ALIAS=PITB_Z1", "ALIAS=PITB_1",
         "Blok 2 (PITB_11, ID=PITB) dołączony do PIT36_18 (ID=ZEZNANIE): ALIAS=PITB_1 nie jest aliasem PITB_11 w "
         "PIT36_18, więc zeznanie go nie uwzględni. Wpisz w ALIAS: PITB_Z1 do PITB_Z5."},
        {trader, "ALIAS=PITB_Z1", "ALIAS=PITB_Z2", ": ALIAS=PITB_Z2, a zeznanie nie ma załącznika PITB_Z1;"},
        {trader, "ALIAS=PITB_Z1", "ALIAS=PITO_Z1", ": ALIAS=PITO_Z1 nie jest aliasem PITB_11 w PIT36_18"},
        {trader, "ALIAS=PITB_Z1\r\n", "", ": brak ALIAS, więc zeznanie go nie uwzględni."},
        // a value typed with a blank after it is shown in quotes, as typed
        {trader, "MDID1=ZEZNANIE", "MDID1=ZEZNANIE ",
         ": MDID1=\"ZEZNANIE \" nie wskazuje żadnego bloku zestawu (bez odstępów: MDID1=ZEZNANIE), więc załącznik"},
        {trader, "ALIAS=PITB_Z1", "ALIAS=PITB_Z1 ", ": ALIAS=\"PITB_Z1 \" nie jest aliasem PITB_11 w PIT36_18"},
        // the spouse's PIT/B of a joint return, in a return the trader files alone
        {trader, "ALIAS=PITB_Z1", "ALIAS=PITB_M_Z1",
         "Blok 2 (PITB_11, ID=PITB) dołączony do PIT36_18 (ID=ZEZNANIE): ALIAS=PITB_M_Z1 jest aliasem załącznika "
         "małżonka, który uwzględnia tylko zeznanie wspólne małżonków, a PIT36_18 to zeznanie jednej osoby (w poz. 6 "
         "zaznaczono kwadrat 1), więc zeznanie go nie uwzględni. Wpisz w ALIAS: PITB_Z1 do PITB_Z5."},
        {couple, "LDID1=ON\r\n", "",
         "Blok 2 (PIT37_18, ID=ONA): ALIAS=PIT37_18_M to zeznanie małżonka, a nie jest powiązane z żadnym zeznaniem "
         "współmałżonka, więc program policzy je tak, jakby współmałżonka nie było (wspólny PIT/D, jego zeznania). "
         "Powiąż je z zeznaniem współmałżonka, blokiem 1 (PIT37_18, ID=ON): wpisz w [PARAM] LDID1=ON."},
        // the spouse's alias left out or mistyped: two returns of one person, each with the PIT/D
        {couple, "ALIAS=PIT37_18_M\r\n", "",
         "Bloki 1 (PIT37_18, ID=ON) i 2 (PIT37_18, ID=ONA) to zeznania PIT37_18 powiązane (LDID) jak zeznania jednej "
         "osoby (ALIAS=PIT37_18 i ALIAS=PIT37_18), a jedna osoba składa jedno zeznanie PIT37_18, więc każde z nich "
         "policzyłoby załączniki drugiego (wspólny PIT/D w obu). Zeznanie małżonka ma ALIAS=PIT37_18_M; zeznań osób, "
         "które nie są małżonkami, nie wiąże się: usuń ich LDID."},
        {couple, "ALIAS=PIT37_18_M", "ALIAS=PIT37_18_N",
         "Bloki 1 (PIT37_18, ID=ON) i 2 (PIT37_18, ID=ONA) to zeznania PIT37_18 powiązane (LDID) jak zeznania jednej "
         "osoby (ALIAS=PIT37_18 i ALIAS=PIT37_18_N)"},
    };
    for (const auto& m : mistypes) {
        SCOPED_TRACE(m.line);
        const auto example = std::find_if(examples.begin(), examples.end(),
                                          [&](const ReadmeExample& E) { return E.set.contains(m.example); });
        ASSERT_NE(example, examples.end()) << "the README shows no set with " << m.example;
        QByteArray set = example->set;
        set.replace(m.typed, m.mistyped);
        ASSERT_NE(set, example->set);
        const ProgramRun run = runBatch(set);
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(m.line))) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.txt"))));
    }
}

// Clients of an office in one data text, each with the README's PIT-37 and PIT/O: a second
// client copied with the first one's ID, a client's PIT/O tied to another client's return, or
// a client's return linked to another's, is refused and told, never calculated into the
// other's return. Two PIT/O of one person
// under one alias are told to be numbered; of two persons, to be tied each to its own return.
TEST_F(ProgramBatch, SeparateClientsInOneTextAreToldApart)
{
    const std::vector<ReadmeExample> examples = ReadmeExamples();
    const auto withPitO = std::find_if(examples.begin(), examples.end(), [](const ReadmeExample& E) {
        return E.set.contains("ALIAS=PITO_Z1") && E.set.contains("ProjectSymbol=PIT37_18");
    });
    ASSERT_NE(withPitO, examples.end()) << "the README shows no PIT-37 with a PIT/O";
    const std::vector<QByteArray> blocks = DataTextBlocks(withPitO->set);
    ASSERT_EQ(blocks.size(), 2u);
    const QByteArray kowalski = blocks[0], pitO = blocks[1];
    ASSERT_TRUE(kowalski.contains("ID=ZEZNANIE\r\n") && pitO.contains("ID=ULGI\r\n"));
    const QByteArray nowak = QByteArray(kowalski).replace("KOWALSKI", "NOWAK");
    const auto renamed = [](QByteArray Block, const char* From, const char* To) { return Block.replace(From, To); };
    const struct {
        const char* name;
        QByteArray set;
        const char* line;
        const char* notTold;
    } cases[] = {
        {"a second client under the first one's ID", kowalski + nowak + renamed(pitO, "ID=ULGI", "ID=ULGI2"),
         "Bloki 1 (PIT37_18, ID=ZEZNANIE) i 2 (PIT37_18, ID=ZEZNANIE) mają ten sam identyfikator ID=ZEZNANIE", ""},
        {"a client's PIT/O tied to the other client's return",
         kowalski + pitO + renamed(nowak, "ID=ZEZNANIE", "ID=NOWAK") + renamed(pitO, "ID=ULGI", "ID=ULGI2"),
         "Bloki 2 (PITO_18A, ID=ULGI) i 4 (PITO_18A, ID=ULGI2) dołączone do PIT37_18 (ID=ZEZNANIE) mają ten sam "
         "ALIAS=PITO_Z1: zeznanie uwzględni tylko jeden z nich. Stoją jednak po zeznaniach różnych osób (blok 2 po "
         "bloku 1 (PIT37_18, ID=ZEZNANIE), blok 4 po bloku 3 (PIT37_18, ID=NOWAK)): załącznik dołącza się do zeznania "
         "swojej osoby, wpisując w MDID1 jego ID, a każde zeznanie ma własne ID.",
         "Każdej kopii nadaj własny numer"},
        {"a second client's return linked to the first one's",
         kowalski + pitO + renamed(nowak, "ID=ZEZNANIE", "ID=NOWAK\r\nLDID1=ZEZNANIE"),
         "Bloki 1 (PIT37_18, ID=ZEZNANIE) i 3 (PIT37_18, ID=NOWAK) to zeznania PIT37_18 powiązane (LDID) jak zeznania "
         "jednej osoby", ""},
        {"two PIT/O of one client under one alias", kowalski + pitO + renamed(pitO, "ID=ULGI", "ID=ULGI2"),
         "Bloki 2 (PITO_18A, ID=ULGI) i 3 (PITO_18A, ID=ULGI2) dołączone do PIT37_18 (ID=ZEZNANIE) mają ten sam "
         "ALIAS=PITO_Z1: zeznanie uwzględni tylko jeden z nich. Każdej kopii nadaj własny numer (PITO_Z1 do PITO_Z20).",
         "różnych osób"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runBatch(c.set);
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.line))) << run.errors.toStdString();
        if (*c.notTold)
            EXPECT_FALSE(run.errors.contains(QString::fromUtf8(c.notTold))) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.txt"))));
    }
}

// What the program writes it reads back to the same figures: every fixture set and every
// example of the README, run through the batch road and its output run again, gives the same
// output with nothing replaced; a document is written before the documents attached to it,
// whatever their IDs.
TEST_F(ProgramBatch, WhatItWritesReadsBackToTheSameFigures)
{
    std::vector<std::pair<QString, QByteArray>> sets;
    QDirIterator files(FixturePath(QString()), {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (const QByteArray bytes = ReadFileBytes(path); bytes.contains("[BEGINDATA]"))
            sets.emplace_back(path, bytes);
    }
    ASSERT_GE(sets.size(), 20u);
    for (const ReadmeExample& example : ReadmeExamples())
        sets.emplace_back(QStringLiteral("README"), example.set);
    const QString first = dir.filePath(QStringLiteral("first.txt"));
    const QString second = dir.filePath(QStringLiteral("second.txt"));
    for (const auto& [name, set] : sets) {
        SCOPED_TRACE((name + QLatin1Char('\n') + QString::fromLatin1(set.left(400))).toStdString());
        ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), set));
        QFile::remove(first);
        const ProgramRun once = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=first.txt", "HIDE=1"}, dir.path());
        ASSERT_NE(once.exitCode, 1) << once.errors.toStdString();
        const ProgramRun twice = runProgram({"DTX=first.txt", "CALC=1", "DTXOUT=second.txt", "HIDE=1"}, dir.path());
        EXPECT_NE(twice.exitCode, 1) << twice.errors.toStdString();
        EXPECT_FALSE(twice.errors.contains(QStringLiteral("zastąpione obliczeniem"))) << twice.errors.toStdString();
        const QStringList written = readLines(first);
        const QStringList again = readLines(second);
        EXPECT_EQ(written.size(), again.size());
        // the same figures: keys and the definition's file name as the reader found them,
        // letter case aside, and the visible text of an amount aside
        const auto same = [](const QString& A, const QString& B) {
            static const QRegularExpression visible(QStringLiteral(",(\"vv=[^\"]*\"|vv=[^,]*)"));
            const auto figures = [](QString Line) {
                Line.remove(visible);
                const qsizetype eq = Line.indexOf(QLatin1Char('='));
                return Line.startsWith(QLatin1String("ProjectFileName=")) ? Line.toUpper() : Line.left(eq).toUpper() + Line.mid(eq);
            };
            return figures(A) == figures(B);
        };
        for (qsizetype i = 0; i < std::min(written.size(), again.size()); ++i)
            if (!same(written[i], again[i])) {
                ADD_FAILURE() << "line " << i + 1 << ": " << written[i].toStdString() << " read back gives "
                              << again[i].toStdString();
                break;
            }
        EXPECT_EQ(attachmentBeforeItsDocument(written), QString());
    }
}

// Every position the positions reference (docs/forms) calls typed keeps what a batch run
// writes there: each form's file, with a value of its own in every such position (an
// attachment in the set its file shows), runs with no entry replaced by the calculation. So
// does a PIT-36 with a PIT/M that brings the children's advances: the advances paid (188),
// typed beside them, stay.
TEST_F(ProgramBatch, ThePositionsTheFormFilesCallTypedKeepTheirEntries)
{
    const QDir docs(FixturePath(QStringLiteral("../../docs/forms")));
    const QStringList files = docs.entryList({QStringLiteral("*_*.md")}, QDir::Files);
    ASSERT_GE(files.size(), 15);
    static const QRegularExpression row(QStringLiteral("^\\| (\\d+) \\|.*\\| ([^|]+) \\| wpisuje użytkownik(;[^|]*)? \\|"));
    const auto fileLines = [&docs](const QString& Name) {
        QFile file(docs.filePath(Name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')) : QStringList();
    };
    // a value of its own in every position the file calls typed
    const auto typedEntries = [](const QStringList& Lines) {
        QStringList entries;
        for (const QString& line : Lines) {
            const QRegularExpressionMatch m = row.match(line);
            if (!m.hasMatch())
                continue;
            const int n = m.captured(1).toInt();
            const QString kind = m.captured(2);
            if (kind.startsWith(QLatin1String("kwota")))
                entries << QStringLiteral("%1=%2").arg(n).arg(7000 + 13 * n);
            else if (kind.startsWith(QLatin1String("liczba")))
                entries << QStringLiteral("%1=%2").arg(n).arg(3 + n % 7);
            else if (kind == QLatin1String("tekst"))
                entries << QStringLiteral("%1=PROBA%1").arg(n);
            else if (kind == QLatin1String("data"))
                entries << QStringLiteral("%1=01.01.2012").arg(n);
        }
        return entries;
    };
    const auto runSet = [this](const QStringList& Set) {
        EXPECT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")),
                                   WideToCp1250(Set.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))));
        const ProgramRun run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
        EXPECT_NE(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("pozycję oblicza program"))) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("formularz nie ma takiej pozycji"))) << run.errors.toStdString();
        return readLines(dir.filePath(QStringLiteral("out.txt")));
    };
    const auto block = [](const QString& Symbol, const QStringList& Params, const QStringList& Entries) {
        return QStringList{QStringLiteral("[BEGINDATA]"), QStringLiteral("[Files]"), QStringLiteral("ProjectSymbol=") + Symbol,
                           QStringLiteral("[PARAM]")}
               + Params + QStringList{QStringLiteral("[FormulData]")} + Entries + QStringList{QStringLiteral("[ENDDATA]")};
    };
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QStringList lines = fileLines(name);
        const QStringList entries = typedEntries(lines);
        ASSERT_FALSE(entries.isEmpty());
        // the set the file shows, its last block taking the entries; a return on its own
        QStringList set;
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String("    ")))
                set << (line.trimmed() == QLatin1String("...") ? entries.join(QStringLiteral("\r\n")) : line.mid(4));
        if (set.isEmpty())
            set = block(QFileInfo(name).completeBaseName(), {QStringLiteral("ID=DOK1")}, entries);
        runSet(set);
    }

    SCOPED_TRACE("PIT-36 with a PIT/M bringing advances");
    const QStringList pit36 = typedEntries(fileLines(QStringLiteral("PIT36_18.md")));
    ASSERT_TRUE(pit36.contains(QStringLiteral("188=%1").arg(7000 + 13 * 188)));
    const QStringList out = runSet(block(QStringLiteral("PIT36_18"), {QStringLiteral("ID=ZEZNANIE")}, pit36)
                                   + block(QStringLiteral("PITM_5"),
                                           {QStringLiteral("ID=DZIECI"), QStringLiteral("MDID1=ZEZNANIE"), QStringLiteral("ALIAS=PITM_Z1")},
                                           {QStringLiteral("6=20000"), QStringLiteral("8=1500")}));
    const auto holds = [&out](const QString& Figure) {
        return std::any_of(out.begin(), out.end(), [&](const QString& l) { return l == Figure || l.startsWith(Figure + QLatin1Char(',')); });
    };
    EXPECT_TRUE(holds(QStringLiteral("131=1500.00"))) << out.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(holds(QStringLiteral("188=%1.00").arg(7000 + 13 * 188))) << out.join(QLatin1Char('\n')).toStdString();
}

// PIT/Z, PIT-2K and SSE-R/A belong to the return their attachment's row (PIT/B, PIT/D, SSE-R)
// hangs on: tied to it they are calculated; tied to that attachment, as older sets and notes
// wrote them, they are read as tied to its return and written so; tied to a return that takes
// no such attachment they are refused, naming the returns that do.
TEST_F(ProgramBatch, AnAttachmentBelongsToTheReturnOfTheAttachmentItComesWith)
{
    const auto attachment = [](const char* Symbol, const char* Id, const char* Main, const char* Alias, const char* Entries) {
        return QByteArray("[BEGINDATA]\r\n[Files]\r\nProjectSymbol=") + Symbol + "\r\n[PARAM]\r\nID=" + Id + "\r\nMDID1=" + Main
               + "\r\nALIAS=" + Alias + "\r\n[FormulData]\r\n" + Entries + "[ENDDATA]\r\n";
    };
    const QByteArray business = ReadFileBytes(FixturePath(QStringLiteral("pit36/business_with_attachments.txt")));
    const QByteArray joint = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt")));
    const QByteArray pitZ = "6=80000\r\n7=30000\r\n";
    const QByteArray pit2K = "29=01\r\n30=5000\r\n";
    const QByteArray pit37 = pit37Set("6=01\r\n37=60000\r\n").replace("[FormulData]", "[PARAM]\r\nID=ZEZNANIE\r\n[FormulData]");
    const struct {
        const char* name;
        QByteArray set;
        const char* id;     // the attachment's
        const char* tiedTo; // what it is written tied to
        std::vector<const char*> figures;
        const char* refused = nullptr;
    } cases[] = {
        {"PIT/Z tied to its PIT-36", business + attachment("PITZ_3", "PITZ", "RETURN4-PIT36", "PITZ", pitZ), "PITZ",
         "RETURN4-PIT36", {"6=80000.00", "7=30000.00", "8=50000.00", "18=80000.00", "19=30000.00"}},
        {"PIT/Z tied to its PIT/B", ReadFileBytes(FixturePath(QStringLiteral("pit36/business_pitz_under_pitb.txt"))),
         "RETURN6-PITZ", "RETURN6-PIT36", {"6=80000.00", "7=30000.00", "8=50000.00", "18=80000.00", "19=30000.00"}},
        {"PIT-2K tied to its PIT-37", joint + attachment("PIT2K_6", "PIT2K", "JOINT-PIT37", "PIT2K", pit2K), "PIT2K",
         "JOINT-PIT37", {"3=KOWALSKI", "30=5000.00"}},
        {"PIT-2K tied to its PIT/D", joint + attachment("PIT2K_6", "PIT2K", "JOINT-PITD", "PIT2K", pit2K), "PIT2K",
         "JOINT-PIT37", {"3=KOWALSKI", "30=5000.00"}},
        {"PIT/Z tied to a PIT-37", pit37 + attachment("PITZ_3", "PITZ", "ZEZNANIE", "PITZ", pitZ), "PITZ", "", {},
         "Załącznik PITZ_3 (PITZ) jest dołączony do PIT37_18, który go nie przyjmuje: ten załącznik dołącza się do "
         "PIT36_18 lub PIT36L_8."},
        {"PIT-2K tied to a PIT-38",
         pit37Set("").replace("PIT37_18", "PIT38_8").replace("[FormulData]", "[PARAM]\r\nID=ZEZNANIE\r\n[FormulData]")
             + attachment("PIT2K_6", "PIT2K", "ZEZNANIE", "PIT2K", pit2K),
         "PIT2K", "", {},
         "Załącznik PIT2K_6 (PIT2K) jest dołączony do PIT38_8, który go nie przyjmuje: ten załącznik dołącza się do "
         "P28_16A lub PIT36_18 lub PIT37_18."},
        {"PIT/B and PIT/Z tied to each other",
         pit37Set("").replace("PIT37_18", "PIT36_18").replace("[FormulData]", "[PARAM]\r\nID=ZEZNANIE\r\n[FormulData]")
             + attachment("PITB_11", "PITB", "PITZ", "PITB_Z1", "") + attachment("PITZ_3", "PITZ", "PITB", "PITZ", pitZ),
         "PITZ", "", {},
         "Załącznik PITZ_3 (PITZ) jest dołączony do PITB_11 (PITB_Z1), który go nie przyjmuje: ten załącznik dołącza się "
         "do PIT36_18 lub PIT36L_8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runBatch(c.set);
        if (c.refused) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.refused))) << run.errors.toStdString();
            continue;
        }
        EXPECT_NE(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("nie przyjmuje"))) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("Brak roku"))) << run.errors.toStdString();
        // the attachment's block as written: its tie and its figures
        const QStringList out = readLines(dir.filePath(QStringLiteral("out.txt")));
        const qsizetype at = out.indexOf(QStringLiteral("ID=") + QLatin1String(c.id));
        ASSERT_GE(at, 0) << out.join(QLatin1Char('\n')).toStdString();
        const qsizetype end = out.indexOf(QStringLiteral("[ENDDATA]"), at);
        const QStringList own = out.mid(at, end - at);
        EXPECT_TRUE(own.contains(QStringLiteral("MDID1=") + QLatin1String(c.tiedTo))) << own.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(own.filter(QRegularExpression(QStringLiteral("^MDID\\d+="))).size(), 1) << own.join(QLatin1Char('\n')).toStdString();
        for (const char* figure : c.figures)
            EXPECT_TRUE(std::any_of(own.begin(), own.end(), [&](const QString& l) {
                return l == QLatin1String(figure) || l.startsWith(QLatin1String(figure) + QLatin1Char(','));
            })) << figure << "\n" << own.join(QLatin1Char('\n')).toStdString();
    }
}

// A couple filing apart, each with a PIT-37 and a PIT-28, and one mortgage PIT/D, their returns
// linked each to the one before as the window links the returns of a set: the return the PIT/D
// is tied to carries it, the other returns say where it went (the same person's other return
// box 1, the other person's box 2 with the carrier's PESEL), and every figure is the same
// whatever the order of the returns, which is the order they are calculated in.
TEST_F(ProgramBatch, ASharedPitDGoesWithTheReturnItIsTiedToWhateverTheOrderOfTheReturns)
{
    const QByteArray text = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_pit28_separate_pitd.txt")));
    // his PIT-37, his PIT-28, her PIT-37, hers, the PIT/D tied to his PIT-37; linked below in the
    // order of each case
    std::vector<QByteArray> blocks = DataTextBlocks(text);
    for (QByteArray& block : blocks)
        block = QString::fromLatin1(block).remove(QRegularExpression(QStringLiteral("LDID\\d+=\\w+\r\n"))).toLatin1();
    ASSERT_EQ(blocks.size(), 5u);
    ASSERT_TRUE(blocks[4].contains("MDID1=MAZ\r\n"));
    const auto written = [this] { return writtenBlocks(dir.filePath(QStringLiteral("out.txt"))); };
    const struct {
        const char* tie;
        std::vector<std::array<const char*, 3>> figures;  // alias, position, value
    } ties[] = {
        {"MAZ",
         {{"PIT37_18", "129", "1"}, {"PIT37_18", "132", ""}, {"PIT37_18", "99", "8149.75"}, {"PIT37_18", "105", "7056.00"},
          {"PIT37_18_M", "129", ""}, {"PIT37_18_M", "99", "0.00"}, {"PIT37_18_M", "105", "3123.00"},
          {"PIT37_18_M", "132", "001"}, {"PIT37_18_M", "134", "90010100009"}, {"P28_16A", "135", "01"},
          {"P28_16A_M", "135", "001"}, {"P28_16A_M", "137", "90010100009"}}},
        {"ZONA28",
         {{"P28_16A_M", "131", "1"}, {"P28_16A_M", "135", ""}, {"PIT37_18_M", "129", ""}, {"PIT37_18_M", "132", "01"},
          {"PIT37_18", "129", ""}, {"PIT37_18", "132", "001"}, {"PIT37_18", "134", "92071300002"},
          {"P28_16A", "135", "001"}, {"P28_16A", "137", "92071300002"}}},
    };
    // his, hers, his PIT-28 and hers; hers first; the PIT-28s first; her PIT-28 first
    const std::array<int, 4> orders[] = {{0, 2, 1, 3}, {2, 0, 3, 1}, {1, 3, 0, 2}, {3, 2, 1, 0}};
    for (const auto& tie : ties) {
        TWrittenBlocks first;
        for (const auto& order : orders) {
            SCOPED_TRACE(testing::Message() << "tied to " << tie.tie << ", returns in the order " << order[0] << order[1]
                                            << order[2] << order[3]);
            QByteArray set, before;
            for (const int i : order) {
                QByteArray block = blocks[size_t(i)];
                const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("\r\nID=(\\w+)\r\n")).match(QString::fromLatin1(block));
                ASSERT_TRUE(id.hasMatch());
                if (!before.isEmpty())
                    block.insert(id.capturedEnd(), "LDID1=" + before + "\r\n");
                before = id.captured(1).toLatin1();
                set += block;
            }
            set += QByteArray(blocks[4]).replace("MDID1=MAZ\r\n", QByteArray("MDID1=") + tie.tie + "\r\n");
            ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), set));
            const ProgramRun run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
            EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
            const auto out = written();
            for (const auto& [alias, position, value] : tie.figures) {
                const auto block = out.find(QString::fromLatin1(alias));
                ASSERT_NE(block, out.end()) << alias;
                const auto field = block->second.find(QString::fromLatin1(position));
                EXPECT_EQ(field == block->second.end() ? QString() : field->second, QString::fromLatin1(value))
                    << alias << " " << position;
            }
            if (first.empty())
                first = out;
            else
                EXPECT_TRUE(out == first) << "the figures differ from those of the first order";
        }
    }
}

// The couple's set of the test above read back from the text the program wrote of it, its PIT/D
// then tied to another return by hand: the marks the program wrote of where the PIT/D goes
// follow the new tie, and every figure is that of the set written with that tie from the
// start (the figures the program had written and now replaces are listed, status 2); so do the
// program's marks of a set without a PIT/D when one is added to its text. A mark a person
// wrote against the tie refuses the text (status 1, nothing written), naming the PIT/D's block,
// its tie and the mark; a person's mark that agrees with the tie stands.
TEST_F(ProgramBatch, ThePitDsMarksFollowItsTieOrTheTextIsRefused)
{
    const QByteArray fixture = ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_pit28_separate_pitd.txt")));
    ASSERT_TRUE(fixture.contains("\r\nMDID1=MAZ\r\n"));
    const auto tiedTo = [](QByteArray Text, const char* Id) {
        return Text.replace("\r\nMDID1=MAZ\r\n", QByteArray("\r\nMDID1=") + Id + "\r\n");
    };
    // Text run as in.txt: its status, and what it wrote
    const auto run = [this](const QByteArray& Text) {
        QFile::remove(dir.filePath(QStringLiteral("out.txt")));
        EXPECT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), Text));
        return runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    };
    const auto written = [this] { return writtenBlocks(dir.filePath(QStringLiteral("out.txt"))); };
    const auto programsText = [&](const QByteArray& Text) {
        const ProgramRun first = run(Text);
        EXPECT_EQ(first.exitCode, 0) << first.errors.toStdString();
        return ReadFileBytes(dir.filePath(QStringLiteral("out.txt")));
    };
    const std::vector<QByteArray> blocks = DataTextBlocks(fixture);
    ASSERT_EQ(blocks.size(), 5u);
    const QByteArray withoutPitD = programsText(blocks[0] + blocks[1] + blocks[2] + blocks[3]);
    const QByteArray programs = programsText(fixture);

    for (const char* tie : {"ZONA", "ZONA28", "MAZ28"}) {
        SCOPED_TRACE(tie);
        const ProgramRun fresh = run(tiedTo(fixture, tie));
        ASSERT_EQ(fresh.exitCode, 0) << fresh.errors.toStdString();
        const TWrittenBlocks expected = written();
        // the text the program wrote with the PIT/D on his PIT-37, tied anew
        const ProgramRun moved = run(tiedTo(programs, tie));
        EXPECT_EQ(moved.exitCode, 2) << moved.errors.toStdString();
        EXPECT_TRUE(written() == expected) << "the figures differ from those of the set tied so from the start";
        // the text the program wrote without a PIT/D, and the PIT/D's block added
        const ProgramRun added = run(withoutPitD + tiedTo(blocks[4], tie));
        EXPECT_NE(added.exitCode, 1) << added.errors.toStdString();
        EXPECT_TRUE(written() == expected) << "the figures differ from those of the set written with its PIT/D";
    }
    // her PIT-37 carries the PIT/D: his says it went with hers
    const ProgramRun moved = run(tiedTo(programs, "ZONA"));
    EXPECT_EQ(moved.exitCode, 2) << moved.errors.toStdString();
    const TWrittenBlocks out = written();
    EXPECT_EQ(out.at(QStringLiteral("PIT37_18")).at(QStringLiteral("132")), QStringLiteral("001"));
    EXPECT_EQ(out.at(QStringLiteral("PIT37_18")).at(QStringLiteral("99")), QStringLiteral("0.00"));
    EXPECT_EQ(out.at(QStringLiteral("PIT37_18_M")).at(QStringLiteral("132")), QString());
    EXPECT_EQ(out.at(QStringLiteral("PIT37_18_M")).at(QStringLiteral("129")), QStringLiteral("1"));
    EXPECT_EQ(out.at(QStringLiteral("PIT37_18_M")).at(QStringLiteral("99")), QStringLiteral("8149.75"));

    // his PIT-37 written by a person as sending the PIT/D with her return, the PIT/D tied to his
    QByteArray his = fixture;
    his.replace("\r\n37=60000\r\n", "\r\n37=60000\r\n132=001\r\n");
    ASSERT_NE(his, fixture);
    const ProgramRun contrary = run(his);
    EXPECT_EQ(contrary.exitCode, 1) << contrary.errors.toStdString();
    EXPECT_TRUE(contrary.errors.contains(
        QStringLiteral("Blok 5 (PITD_22A, ID=ODSETKI) jest dołączony (MDID1) do PIT37_18 (ID=MAZ), a zeznania mówią, że PIT/D "
                       "dołączono gdzie indziej: PIT37_18 (ID=MAZ) poz. 132=\"001\" (do zeznania małżonka).")))
        << contrary.errors.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.txt"))));
    // her PIT-37 saying so, as the tie does: it stands, the figures are the set's
    const ProgramRun agreed = run(QByteArray(fixture).replace("\r\n37=30000\r\n", "\r\n37=30000\r\n132=001\r\n"));
    EXPECT_EQ(agreed.exitCode, 0) << agreed.errors.toStdString();
    EXPECT_EQ(written().at(QStringLiteral("PIT37_18_M")).at(QStringLiteral("132")), QStringLiteral("001"));
    EXPECT_EQ(written().at(QStringLiteral("PIT37_18")).at(QStringLiteral("99")), QStringLiteral("8149.75"));
}

// Four clients of an office in one data text, in two orders (the in-process table of the
// efiling tests takes every order): each client's blocks are written as its text alone writes
// them, every line the clients alone list is listed once (naming the client's block by its
// number in the joint text), no other, and the run ends as the worst of them alone ends.
TEST_F(ProgramBatch, SeparateClientsInOneTextComeOutAsTheirTextsAlone)
{
    const std::vector<OfficeClient> all = OfficeClients();
    const std::vector<OfficeClient> clients{all[1], all[2], all[4], all[7]};
    static const QRegularExpression blockId(QStringLiteral("\r\nID=([^\r]+)\r\n"));
    struct Written {
        int status = -1;
        std::map<QString, QByteArray> blocks;  // by ID
        QStringList lines;                     // sorted, the headings left out
    };
    const auto run = [&](const QByteArray& Text) {
        Written w;
        EXPECT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), Text));
        QFile::remove(dir.filePath(QStringLiteral("out.txt")));
        const ProgramRun r = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
        w.status = r.exitCode;
        // the set's own head (the forms it uses), which the first block carries, is no client's
        static const QRegularExpression setHead(QStringLiteral("\\[FileInfo\\]\r\n.*(?=\\[Files\\])"),
                                                QRegularExpression::DotMatchesEverythingOption
                                                    | QRegularExpression::InvertedGreedinessOption);
        for (const QByteArray& block : DataTextBlocks(ReadFileBytes(dir.filePath(QStringLiteral("out.txt"))))) {
            const QString text = QString::fromLatin1(block);
            w.blocks[blockId.match(text).captured(1)] = QString(text).remove(setHead).toLatin1();
        }
        for (const QString& line : r.errors.split(QLatin1Char('\n')))
            if (!line.isEmpty() && !line.endsWith(QLatin1Char(':')))
                w.lines << line;
        w.lines.sort();
        return w;
    };
    // the exit statuses from the least to the most serious
    const auto rank = [](int Status) { return Status == 1 ? 3 : Status == 3 ? 2 : Status == 2 ? 1 : 0; };
    std::vector<Written> alone;
    for (const OfficeClient& client : clients) {
        alone.push_back(run(client.text));
        ASSERT_NE(alone.back().status, 1) << client.name;
    }
    for (const std::vector<size_t>& order : {std::vector<size_t>{0, 1, 2, 3}, std::vector<size_t>{3, 2, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2] << order[3]);
        QByteArray text;
        for (const size_t c : order)
            text += clients[c].text;
        const Written together = run(text);
        int worst = 0;
        QStringList lines;
        size_t blocks = 0;
        for (const size_t c : order) {
            for (const auto& [id, block] : alone[c].blocks)
                EXPECT_EQ(together.blocks.count(id) ? together.blocks.at(id).toStdString() : std::string("<none>"),
                          block.toStdString())
                    << clients[c].name << ", " << id.toStdString();
            lines << LinesAfterBlocks(alone[c].lines, int(blocks));
            blocks += alone[c].blocks.size();
            if (rank(alone[c].status) > rank(worst))
                worst = alone[c].status;
        }
        EXPECT_EQ(together.blocks.size(), blocks);
        lines.sort();
        EXPECT_EQ(together.lines.join(QLatin1Char('\n')).toStdString(), lines.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(together.status, worst);
    }
}

// A file without write bits is the user's protection: refused also when the run is root's.
TEST_F(ProgramBatch, AWriteProtectedOutputIsRefused)
{
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(WriteFileBytes(out, "protected"));
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const ProgramRun run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Wystąpił błąd w zapisie pliku: %1 .").arg(out)));
    EXPECT_TRUE(run.errors.contains(QStringLiteral("zabezpieczony przed zapisem"))) << run.errors.toStdString();
    EXPECT_EQ(ReadFileBytes(out), QByteArray("protected"));
    EXPECT_EQ(QFile::permissions(out) & 0x7077, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// Data texts are code page 1250; a Linux editor's UTF-8 is recognised, the output stays 1250.
TEST_F(ProgramBatch, TheInputsEncodingIsRecognised)
{
    const QString polish = QStringLiteral("21=\"UL. PÓŁNOCNA\"\r\n9=\"Łucja Żółć\"\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", pit37Set(polish.toUtf8())},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + pit37Set(polish.toUtf8())},
        {"code page 1250", pit37Set(WideToCp1250(polish))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), c.bytes));
        const ProgramRun run = runProgram({"DTX=in.txt", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QByteArray out = ReadFileBytes(dir.filePath(QStringLiteral("out.txt")));
        EXPECT_TRUE(out.contains(WideToCp1250(QStringLiteral("\r\n21=\"UL. PÓŁNOCNA\"\r\n"))));
        EXPECT_TRUE(out.contains(WideToCp1250(QStringLiteral("\r\n9=\"Łucja Żółć\"\r\n"))));
    }

    // A letter code page 1250 lacks is reported like an unreadable entry and never written
    // over the text it came from.
    // With or without the mark of UTF-8, and beside letters the code page holds.
    const QByteArray unmarked = pit37Set(QStringLiteral("11=ŻÓŁWIŃSKI\r\n9=Жук\r\n").toUtf8());
    for (const QByteArray& bytes : {"\xEF\xBB\xBF" + unmarked, unmarked}) {
        SCOPED_TRACE(bytes.startsWith("\xEF") ? "marked" : "unmarked");
        ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), bytes));
        const ProgramRun run = runProgram({"DTX=in.txt", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("Blok 1 (PIT37_18, bez ID) poz. 9: \"Жук\" - "))) << run.errors.toStdString();
        const QStringList out = readLines(dir.filePath(QStringLiteral("out.txt")));
        EXPECT_TRUE(out.contains(QStringLiteral("9=???")));
        EXPECT_TRUE(out.contains(QStringLiteral("11=ŻÓŁWIŃSKI")));
    }
    const QByteArray cyrillic = "\xEF\xBB\xBF" + pit37Set(QStringLiteral("9=Жук\r\n").toUtf8());
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), cyrillic));
    // The input is known by the file itself, under any name that reaches it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("in.txt")), dir.filePath(QStringLiteral("soft.txt"))));
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath(QStringLiteral("in.txt"))).constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("hard.txt"))).constData()),
              0);
    for (const char* out : {"DTXOUT=in.txt", "DTXOUT=./nosub/../in.txt", "DTXOUT=soft.txt", "DTXOUT=hard.txt"}) {
        SCOPED_TRACE(out);
        const ProgramRun run = runProgram({"DTX=in.txt", out, "HIDE=1"}, dir.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("in.txt"))), cyrillic);
    }
}

// DTXOUT naming a folder or a pipe: status 1 with the reason, and the target stays what it was.
TEST_F(ProgramBatch, AnOutputThatIsNoFileIsRefused)
{
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("in.txt")), pit37Set("11=KOWALSKI\r\n")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0644), 0);
    const struct {
        const char* out;
        const char* reason;
    } cases[] = {{"DTXOUT=folder", "to jest folder"}, {"DTXOUT=pipe", "to nie jest zwykły plik"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const ProgramRun run = runProgram({"DTX=in.txt", c.out, "HIDE=1"}, dir.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.reason))) << run.errors.toStdString();
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Without a display a window cannot open: the program says so and how to run a batch job,
// instead of an abort.
TEST_F(ProgramBatch, WithoutADisplayTheProgramSaysWhatToDo)
{
    const ProgramRun run = runProgram({"DTX=in.txt"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("potrzebuje sesji graficznej"))) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("HIDE=1")));
}

// A hidden run that names a file to open takes the window road, in the program's window part
// loaded beside it: the batch steps there write what the windowless road writes.
TEST_F(ProgramBatch, TheWindowRoadWritesWhatTheWindowlessRoadWrites)
{
    const auto written = [&] {
        QByteArray text = ReadFileBytes(dir.filePath(QStringLiteral("out.txt")));
        // the time the set was written
        const qsizetype id = text.indexOf("\r\nID=");
        if (id >= 0)
            text.remove(id, text.indexOf("\r\n", id + 2) - id);
        QFile::remove(dir.filePath(QStringLiteral("out.txt")));
        return text;
    };
    ProgramRun run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    ASSERT_EQ(run.exitCode, 2) << run.errors.toStdString();
    const QByteArray windowless = written();
    ASSERT_TRUE(windowless.contains("\r\n39=43665.50\r\n"));

    // the data text named once more as a file to open: it is no set file but a data text,
    // which only the window road says, and its status tells it
    run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1", "in.txt"}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Blok 1 (PIT37_18, bez ID) poz. 40: \"3850,00\" - pozycję oblicza program")))
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("jest tekstem danych zestawu, nie plikiem zestawu")))
        << run.errors.toStdString();
    EXPECT_EQ(written(), windowless);
}

// A program whose window part is missing, damaged or of another build says so in Polish and
// ends with an error instead of a crash; its windowless batch road still runs. The window part
// is looked for beside the program file only, never in the working folder.
TEST_F(ProgramBatch, WithoutItsWindowPartTheProgramSaysSoAndStillRunsTheBatch)
{
    const QString program = dir.filePath(QStringLiteral("Tavo2012NG"));
    const QByteArray from = QFile::encodeName(QStringLiteral(TAVO_PROGRAM)), to = QFile::encodeName(program);
    // a hard link is a program file in another folder without copying it, where it can be had
    if (::link(from.constData(), to.constData()) != 0)
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVO_PROGRAM), program));
    const QString module = dir.filePath(QStringLiteral("libtavo_windows.so"));
    QDir(dir.path()).mkdir(QStringLiteral("work"));
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("in.txt")), work + QStringLiteral("/in.txt")));
    // the real window part in the working folder is not taken
    ASSERT_TRUE(QFile::link(QFileInfo(QStringLiteral(TAVO_PROGRAM)).absolutePath() + QStringLiteral("/libtavo_windows.so"),
                            work + QStringLiteral("/libtavo_windows.so")));

    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        if (damaged) {
            QFile file(module);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("\x7f" "ELF, or not");
        }
        const ProgramRun run = runProgram({"HIDE=1", "in.txt"}, work, program);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("nie może załadować części okienkowej programu")))
            << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(module)) << run.errors.toStdString();
        if (!damaged)
            EXPECT_TRUE(run.errors.contains(module + QStringLiteral(":\n  plik nie istnieje\n"))) << run.errors.toStdString();
    }
    // a window part of another build (its build stamp differs) is refused before it is loaded
    {
        QByteArray bytes = ReadFileBytes(QFileInfo(QStringLiteral(TAVO_PROGRAM)).absolutePath()
                                         + QStringLiteral("/libtavo_windows.so"));
        const qsizetype stamp = bytes.indexOf("tavo-build-") + 11;
        ASSERT_GE(stamp, 11);
        bytes[stamp] = bytes[stamp] == 'x' ? 'y' : 'x';
        ASSERT_TRUE(WriteFileBytes(module, bytes));
        const ProgramRun run = runProgram({"HIDE=1", "in.txt"}, work, program);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("nie może załadować części okienkowej programu z pliku ") + module
                                        + QStringLiteral(":\n  część okienkowa pochodzi z innej kompilacji programu")))
            << run.errors.toStdString();
    }
    const ProgramRun run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, work, program);
    EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
    EXPECT_TRUE(readLines(work + QStringLiteral("/out.txt")).contains(QStringLiteral("39=43665.50")));
}
