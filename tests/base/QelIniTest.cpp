#include "base/QelIni.h"

#include "TestFileLayer.h"
#include "TestSupport.h"
#include "base/Cp1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct IniTest : ::testing::Test {
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/ini-XXXXXX")};
    QString path(const char* Name) const { return dir.path() + QLatin1Char('/') + QLatin1String(Name); }
    void TearDown() override { FreeIniCache(); }

    static void write(const QString& Path, const QByteArray& Bytes)
    {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    static QByteArray read(const QString& Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

// The file name a "saved under another name" message gives.
QString tempCopyName(const QString& Text)
{
    const QString head = QStringLiteral("Nowa nazwa pliku: ");
    return Text.mid(head.size(), Text.indexOf(QStringLiteral(" .\n")) - head.size());
}

} // namespace

TEST_F(IniTest, LinesKeysAndValues)
{
    const QString file = path("a.ini");
    write(file, "; comment\r\n[Dane]\r\nKlucz=1\r\nKlucz = 1\r\n\r\nKLUCZ=2\r\nbare\r\n[Liczby]\r\nhex=0x1F\r\n"
                "dollar=$10\r\ntext=abc\r\nlead=  12\r\ntrail=12 \r\nneg=-5\r\nbig=99999999999\r\nfull=0xFFFFFFFF\r\n"
                "f1=1 234,5\r\nf2=-1.5e3\r\nf3=1,5,0\r\n[dane]\r\nKlucz=3\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("dane"), QStringLiteral("klucz"), QString()), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DANE"), QStringLiteral("KLUCZ "), QString()), QStringLiteral(" 1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Dane"), QStringLiteral("bare"), QStringLiteral("d")), QString());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Dane"), QString(), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Brak"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("; comment"), QStringLiteral("d")), QString());

    const struct {
        const char* key;
        int expected;
    } integers[] = {{"hex", 31}, {"dollar", 16}, {"text", -7}, {"lead", 12}, {"trail", -7},
                    {"neg", -5}, {"big", -7},    {"full", -1}, {"none", -7}};
    for (const auto& c : integers)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Liczby"), QLatin1String(c.key), -7), c.expected) << c.key;
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Liczby"), QStringLiteral("f1"), 0), 1234.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Liczby"), QStringLiteral("f2"), 0), -1500);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Liczby"), QStringLiteral("none"), 2.5), 2.5);

    QStringList names, lines, sections;
    ini.ReadSection(QStringLiteral("dane"), names);
    EXPECT_EQ(names, QStringList({"KLUCZ", "Klucz ", "bare"}));
    ini.ReadSectionValues(QStringLiteral("dane"), lines);
    EXPECT_EQ(lines, QStringList({"KLUCZ=2", "Klucz = 1", "bare"}));
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"", "Dane", "Liczby"})); // the repeated [dane] is not kept
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("LICZBY")));
    EXPECT_FALSE(ini.Modified());
}

TEST_F(IniTest, WriteBackRules)
{
    const QString file = path("b.ini");
    const QByteArray original = "top=1\r\n[b]\r\nx=1\r\n\r\n[Dane]\r\nKlucz=1\r\nKLUCZ=2\r\n[b]\r\ny=2\r\n";
    write(file, original);
    {
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString(QStringLiteral("b"), QStringLiteral("x"), QString()), QStringLiteral("1"));
        EXPECT_TRUE(ini.WriteString(QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("1"))); // same text
        EXPECT_FALSE(ini.Modified());
    }
    FreeIniCache();
    // Another program's file that was only read is never rewritten.
    EXPECT_EQ(read(file), original);

    {
        TIniFile first(file);
        TIniFile second(file);
        EXPECT_TRUE(first.WriteString(QStringLiteral("a"), QStringLiteral("nowy"), QStringLiteral("zażółć")));
        EXPECT_EQ(second.ReadString(QStringLiteral("A"), QStringLiteral("NOWY"), QString()), QStringLiteral("zażółć"));
    }
    // Sections in name order, the lines before the first header after an empty line, the
    // duplicate key once in the place of the first, the repeated section dropped.
    EXPECT_EQ(read(file), WideToCp1250(QStringLiteral("\r\ntop=1\r\n\r\n[a]\r\nnowy=zażółć\r\n\r\n[b]\r\nx=1\r\n\r\n"
                                                      "[Dane]\r\nKLUCZ=2\r\n\r\n")));

    const QByteArray now = read(file);
    {
        TIniFile ini(file, IniFlags::NoWriteBack);
        ini.WriteInteger(QStringLiteral("a"), QStringLiteral("n"), 5);
        ini.DeleteKey(QStringLiteral("a"), QStringLiteral("NOWY"));
    }
    EXPECT_EQ(read(file), now); // changed, but never written on release
    {
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("a"), QStringLiteral("n"), 0), 5); // the cached image
        ini.EraseSection(QStringLiteral("dane"));
        EXPECT_TRUE(ini.UpdateFile());
        EXPECT_FALSE(ini.Modified());
    }
    EXPECT_EQ(read(file), QByteArray("\r\ntop=1\r\n\r\n[a]\r\nn=5\r\n\r\n[b]\r\nx=1\r\n\r\n"));
}

TEST_F(IniTest, KeepOrderWritesSectionsAsReadOrMade)
{
    const QString file = path("order.ini");
    write(file, "[zeta]\r\nz=1\r\n\r\n[alfa]\r\na=1\r\n");
    {
        TIniFile ini(file, IniFlags::NoWriteBack | IniFlags::KeepOrder);
        ini.WriteString(QStringLiteral("beta"), QStringLiteral("b"), QStringLiteral("2"));
        ini.EraseSection(QStringLiteral("ZETA"));
        ini.WriteString(QStringLiteral("zeta"), QStringLiteral("z"), QStringLiteral("3")); // made anew: last
        EXPECT_TRUE(ini.TryUpdateFile());
    }
    EXPECT_EQ(read(file), QByteArray("[alfa]\r\na=1\r\n\r\n[beta]\r\nb=2\r\n\r\n[zeta]\r\nz=3\r\n\r\n"));
}

TEST_F(IniTest, RefusesTextsThatWouldBreakTheFile)
{
    TIniFile ini(path("c.ini"));
    const struct {
        const char *section, *ident, *value;
    } refused[] = {{"s", "", "v"},       {"s", "a=b", "v"},   {"s", " [x]", "v"},
                   {"s", "k", "a\nb"},   {"s\r", "k", "v"},   {"s", "k", "Ж"}};
    for (const auto& c : refused)
        EXPECT_FALSE(ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.ident),
                                     QString::fromUtf8(c.value)))
            << c.ident << c.value;
    EXPECT_FALSE(ini.Modified());
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("s")));
    EXPECT_TRUE(ini.WriteSectionValues(QStringLiteral("s"), {QStringLiteral("a=1"), QStringLiteral("b=2=3")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("b"), QString()), QStringLiteral("2=3"));
}

TEST_F(IniTest, ChangedFilesAreReadAgain)
{
    FileLayerGuard layer;
    const QString file = path("d.ini");
    write(file, "[s]\r\nk=1\r\n");
    { TIniFile ini(file); }
    write(file, "[s]\r\nk=2\r\n");
    {
        TIniFile ini(file); // checked less than a second ago: the kept image serves
        EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral("1"));
    }
    layer->clock += 1000;
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral("2"));
    EXPECT_FALSE(ini.Modified());
}

TEST_F(IniTest, MemoryImagesAndTheOldSystemFiles)
{
    auto lines = TIniFile::CreateFromLines({QStringLiteral("[A]"), QStringLiteral("x=1"), QStringLiteral(" [B]"),
                                            QStringLiteral("y=2")},
                                           0);
    EXPECT_EQ(lines->ReadString(QStringLiteral("a"), QStringLiteral(" [B]"), QString()), QString()); // not a header
    EXPECT_EQ(lines->ReadString(QStringLiteral("a"), QStringLiteral("y"), QString()), QStringLiteral("2"));
    lines->WriteString(QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("3"));
    EXPECT_TRUE(lines->UpdateFile()); // nowhere to write
    lines.reset();

    TIniFile win(QStringLiteral("C:\\WINDOWS\\WIN.INI"));
    EXPECT_TRUE(win.WriteString(QStringLiteral("windows"), QStringLiteral("device"), QStringLiteral("x")));
    EXPECT_TRUE(win.FileName().contains(QStringLiteral("WIN.INI")));
}

TEST_F(IniTest, LockedFilesAreWaitedForWithPauses)
{
    FileLayerGuard layer;
    ScriptedUi ui;
    const QString file = path("e.ini");
    write(file, "[s]\r\nk=1\r\n");

    int failures = 3;
    layer->readError = [&](const QString&) { return failures-- > 0 ? EBUSY : 0; };
    {
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral("1"));
    }
    EXPECT_EQ(layer->sleeps, 3);
    FreeIniCache();

    // Still locked after 30 seconds: the user is asked; OK tries once more, Cancel ends it.
    layer->sleeps = 0;
    layer->readCalls = 0;
    layer->readError = [](const QString&) { return EBUSY; };
    ui->answers = {ID::OK, ID::CANCEL};
    EXPECT_THROW(TIniFile{file}, EAbort);
    EXPECT_EQ(layer->sleeps, 300);
    EXPECT_EQ(layer->readCalls, 302);
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Zbiór ") + file + QStringLiteral(" jest chwilowo zablokowany.\nNależy czekać ..."));
    EXPECT_EQ(ui->shown[0].flags & MB::TypeMask, MB::OKCANCEL);
}

TEST_F(IniTest, UnreadableFilesNeitherWaitNorGetReplaced)
{
    FileLayerGuard layer;
    ScriptedUi ui;
    const QString file = path("f.ini");
    write(file, "[s]\r\nk=1\r\n");
    layer->readError = [](const QString&) { return EACCES; };
    {
        TIniFile ini(file);
        EXPECT_TRUE(ini.LoadFailed());
        EXPECT_EQ(layer->sleeps, 0);
        EXPECT_TRUE(ini.WriteString(QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("2")));
        EXPECT_FALSE(ini.TryUpdateFile());
        EXPECT_TRUE(ui->shown.empty());
    }
    EXPECT_EQ(read(file), QByteArray("[s]\r\nk=1\r\n"));

    // A missing file reads as empty and is created by the first write-back.
    layer->readError = nullptr;
    {
        TIniFile ini(path("new.ini"));
        EXPECT_FALSE(ini.LoadFailed());
        ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    }
    EXPECT_EQ(read(path("new.ini")), QByteArray("[s]\r\nk=v\r\n\r\n"));
}

TEST_F(IniTest, AFileThatCannotBeWrittenGoesToATemporaryCopy)
{
    FileLayerGuard layer;
    ScriptedUi ui;
    const QString file = path("g.ini");
    write(file, "[s]\r\nk=1\r\n");
    for (const int error : {EBUSY, EACCES}) {
        layer->sleeps = 0;
        ui->shown.clear();
        layer->openError = [&](const QString& Path, int) {
            return Path.startsWith(dir.path() + QStringLiteral("/.")) ? error : 0;
        };
        {
            TIniFile ini(file);
            ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
        }
        EXPECT_EQ(layer->sleeps, error == EBUSY ? 100 : 0); // only a lock is waited for (10 s)
        EXPECT_EQ(read(file), QByteArray("[s]\r\nk=1\r\n"));
        ASSERT_EQ(ui->shown.size(), 2u);
        EXPECT_EQ(ui->shown[0].text, QStringLiteral("Program nie może zapisać pliku: %1 ! (%2)\nPlik zostanie zapisany po "
                                                    "inną nazwą w katalogu tymczasowym. ")
                                         .arg(file, SaveErrorText(error)));
        EXPECT_EQ(ui->shown[1].caption, QStringLiteral("Proszę zanotować: "));
        const QString copy = tempCopyName(ui->shown[1].text);
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("fri")));
        EXPECT_TRUE(ui->shown[1].text.endsWith(QStringLiteral("Właściwa nazwa pliku: ") + file
                                               + QStringLiteral(" .\nPo usunięciu przyczyny blokady pliku należy "
                                                                "zapamiętany plik skopiować pod właściwą nazwą.")));
        EXPECT_EQ(read(copy), QByteArray("[s]\r\nk=2\r\n\r\n"));
        QFile::remove(copy);
        FreeIniCache();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("g.ini")}));
}

// A store reached through another user's link in a shared sticky folder is found as a save finds
// its file: the link is not followed, so nothing of the file it names is read, kept in the copy
// of a refused write or written there.
TEST_F(IniTest, AStoreBehindAnotherUsersLinkIsNeitherReadNorCopied)
{
    ScriptedUi ui;
    const QString shared = path("shared"), home = path("home"), secret = path("home/secret.ini");
    const QString link = shared + QStringLiteral("/tavo.ini");
    ASSERT_TRUE(QDir().mkdir(shared) && QDir().mkdir(home));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    write(secret, "[s]\r\nsecret=abc\r\n");
    ASSERT_TRUE(QFile::link(secret, link));
    if (::lchown(QFile::encodeName(link).constData(), ::geteuid() + 4242, ::getegid() + 4242) != 0)
        GTEST_SKIP() << "this user cannot give a link to another user";
    {
        TIniFile ini(link);
        EXPECT_TRUE(ini.LoadFailed());
        EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("secret"), QStringLiteral("-")), QStringLiteral("-"));
        ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
    }
    FreeIniCache();
    EXPECT_EQ(read(secret), QByteArray("[s]\r\nsecret=abc\r\n"));
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_TRUE(ui->shown[0].text.contains(SaveErrorText(EFOREIGNLINK))) << ui->shown[0].text.toStdString();
    const QString copy = tempCopyName(ui->shown[1].text);
    EXPECT_EQ(read(copy), QByteArray("[s]\r\nk=2\r\n\r\n"));
    QFile::remove(copy);
}

// Another program's file in code page 1250 reads and is written back as it always was, letters
// whose bytes happen to form UTF-8 included; a file an editor wrote in UTF-8 without the mark
// keeps its letters and its form; a text whose code page bytes would read back as UTF-8 (and
// so as other letters) takes the mark.
TEST_F(IniTest, AFileIsWrittenBackInTheEncodingItWasReadIn)
{
    const QByteArray mark("\xEF\xBB\xBF");
    const struct {
        const char* name;
        QByteArray bytes;
        QString value, added;
        QByteArray expected;
    } cases[] = {
        {"code page 1250", WideToCp1250(QStringLiteral("[s]\r\nk=Gęślą jaźń\r\n")), QStringLiteral("Gęślą jaźń"),
         QStringLiteral("Łódź"), WideToCp1250(QStringLiteral("[s]\r\nk=Gęślą jaźń\r\nn=Łódź\r\n\r\n"))},
        {"code page 1250 that forms UTF-8", WideToCp1250(QStringLiteral("[s]\r\nk=PÓŁNOCNA\r\n")),
         QStringLiteral("PÓŁNOCNA"), QStringLiteral("Łódź"),
         WideToCp1250(QStringLiteral("[s]\r\nk=PÓŁNOCNA\r\nn=Łódź\r\n\r\n"))},
        {"UTF-8 without the mark", QStringLiteral("[s]\r\nk=Profil ŻÓŁĆ\r\n").toUtf8(), QStringLiteral("Profil ŻÓŁĆ"),
         QStringLiteral("Łódź"), QStringLiteral("[s]\r\nk=Profil ŻÓŁĆ\r\nn=Łódź\r\n\r\n").toUtf8()},
        {"code page bytes that read as UTF-8", QByteArray("[s]\r\nk=1\r\n"), QStringLiteral("1"),
         QStringLiteral("Ĺ»"), mark + QStringLiteral("[s]\r\nk=1\r\nn=Ĺ»\r\n\r\n").toUtf8()},
    };
    const QString file = path("enc.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(file, c.bytes);
        {
            TIniFile ini(file);
            EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), c.value);
            EXPECT_TRUE(ini.WriteString(QStringLiteral("s"), QStringLiteral("n"), c.added));
            EXPECT_TRUE(ini.UpdateFile());
        }
        FreeIniCache();
        EXPECT_EQ(read(file), c.expected);
        TIniFile again(file);
        EXPECT_EQ(again.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), c.value);
        EXPECT_EQ(again.ReadString(QStringLiteral("s"), QStringLiteral("n"), QString()), c.added);
        FreeIniCache();
    }
}

// A UTF-16 file reads right and is never rewritten: in the code page or in UTF-8 it would no
// longer be the file its writer reads, and read as code page 1250 it was two garbled sections.
TEST_F(IniTest, AUtf16FileIsReadAndKeptAsItIs)
{
    const QString text = QStringLiteral("[Profil 1]\r\nNazwa=Profil ŻÓŁĆ\r\n[Profil 2]\r\nNazwa=Łódź\r\n");
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian);
        QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            bytes += littleEndian ? lo : hi;
            bytes += littleEndian ? hi : lo;
        }
        const QString file = path("utf16.ini");
        write(file, bytes);
        {
            TIniFile ini(file, IniFlags::NoWriteBack);
            QStringList sections;
            ini.ReadSections(sections);
            EXPECT_EQ(sections, QStringList({"Profil 1", "Profil 2"}));
            EXPECT_EQ(ini.ReadString(QStringLiteral("profil 1"), QStringLiteral("nazwa"), QString()),
                      QStringLiteral("Profil ŻÓŁĆ"));
            EXPECT_TRUE(ini.KeptAsRead());
            EXPECT_TRUE(ini.WriteString(QStringLiteral("Profil 3"), QStringLiteral("Nazwa"), QStringLiteral("x")));
            EXPECT_FALSE(ini.TryUpdateFile());
        }
        FreeIniCache();
        EXPECT_EQ(read(file), bytes);
    }
}

// A file whose bytes would not come back the same is read as well as it can be and never
// rewritten: UTF-8 without the mark with one line an editor wrote in another code page keeps
// its Polish letters (read whole as code page 1250 it was garbled, and the garbled letters were
// written back), and so does a file with a NUL or with bytes no UTF-8 reader takes.
TEST_F(IniTest, AFileThatWouldNotComeBackTheSameIsKeptAsItIs)
{
    const QByteArray utf8 = QStringLiteral("[s]\r\nk=Profil ŻÓŁĆ\r\n").toUtf8();
    const struct {
        const char* name;
        QByteArray bytes;
        QString k, c;
    } cases[] = {
        {"UTF-8 with one byte of code page 1250", utf8 + "c=Caf\xE9\r\n", QStringLiteral("Profil ŻÓŁĆ"),
         QStringLiteral("Café")},
        {"UTF-8 with a NUL", utf8 + QByteArray("c=a\0b\r\n", 7), QStringLiteral("Profil ŻÓŁĆ"), QStringLiteral("a") + QChar(0) + u'b'},
        {"marked UTF-8 with a broken sequence", "\xEF\xBB\xBF" + utf8 + "c=\xC5\r\n", QStringLiteral("Profil ŻÓŁĆ"),
         QString(QChar(0xFFFD))},
    };
    const QString file = path("kept.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(file, c.bytes);
        {
            TIniFile ini(file);
            EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), c.k);
            EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("c"), QString()), c.c);
            EXPECT_TRUE(ini.KeptAsRead());
            EXPECT_TRUE(ini.WriteString(QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("Łódź")));
            EXPECT_FALSE(ini.TryUpdateFile());
        }
        FreeIniCache();
        EXPECT_EQ(read(file), c.bytes);
    }
    // code page 1250 text whose letters form UTF-8 sequences only by chance stays code page 1250
    write(file, WideToCp1250(QStringLiteral("[s]\r\nk=PÓŁNOCNA ĆŚ é\r\n")));
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral("PÓŁNOCNA ĆŚ é"));
    EXPECT_FALSE(ini.KeptAsRead());
    // and no file of ours takes a NUL
    EXPECT_FALSE(ini.WriteString(QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("a") + QChar(0)));
}

// Texts held at once never share an image.
TEST(IniFromLines, TextsHeldAtOnceAreIndependent)
{
    const auto a = TIniFile::CreateFromLines({QStringLiteral("[s]"), QStringLiteral("k=a")}, 0);
    const auto b = TIniFile::CreateFromLines({QStringLiteral("[s]"), QStringLiteral("k=b")}, 0);
    EXPECT_EQ(a->ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral("a"));
    EXPECT_EQ(b->ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral("b"));
}

// Lines are cut at CR LF, LF or CR wherever the break stands: inside the first eight
// characters, at a block's edge, in the tail after the last whole block.
TEST(TextLines, EveryBreakIsFoundWhereverItStands)
{
    const auto reference = [](const QString& Text) {
        QStringList lines;
        QString line;
        for (qsizetype i = 0; i < Text.size(); ++i) {
            if (Text[i] != QLatin1Char('\r') && Text[i] != QLatin1Char('\n')) {
                line += Text[i];
                continue;
            }
            if (Text[i] == QLatin1Char('\r') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n'))
                ++i;
            lines.append(line);
            line.clear();
        }
        if (!line.isEmpty())
            lines.append(line);
        return lines;
    };
    for (const char* brk : {"\r\n", "\n", "\r", "\r\r", "\n\r"}) {
        for (int at = 0; at <= 26; ++at) {
            for (int rest : {0, 1, 7, 8, 9, 17}) {
                const QString text = QString(at, QChar(u'ą')) + QLatin1String(brk) + QString(rest, QLatin1Char('b'));
                EXPECT_EQ(SplitTextLines(text), reference(text)) << brk << " " << at << " " << rest;
                qsizetype pos = 0;
                QStringView line;
                QStringList cut;
                while (NextTextLine(text, pos, line))
                    cut.append(line.toString());
                EXPECT_EQ(cut, reference(text)) << brk << " " << at << " " << rest;
            }
        }
    }
}
