// The library's print window offscreen: the pages text and the print order, the frame with its
// tabs, visible page, order boxes and actions on two documents, the preview's sheet and pages,
// and the print form's close query and title.

#include "PrintTestSupport.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/LibSafeFile.h"
#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/frame/PagesOrder.h"
#include "layoutlib/print/PdfSetupDialog.h"
#include "layoutlib/print/corrections/FieldsCorrectEditor.h"
#include "layoutlib/print/frame/FramePictures.h"
#include "layoutlib/print/frame/PrintForm.h"
#include "layoutlib/print/frame/ProfileEditor.h"
#include "layoutlib/print/frame/PrinterFrame.h"
#include "layoutlib/print/viewers/DocumentsEditor.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace formqel;

namespace {

struct Scripted {
    Scripted()
    {
        saved = LibSeams();
        LibSeams().MessageBox = [this](const QString& Text, const QString&, int) {
            shown << Text;
            return ID_OKANSWER;
        };
        LibSeams().SaveFileName = [this](const QString& Caption, const QString& Proposal, const QString&) {
            asked << Caption << Proposal;
            return answer;
        };
        LibSeams().Now = [] { return QDateTime(QDate(2013, 3, 1), QTime(9, 5)); };
    }
    ~Scripted() { LibSeams() = saved; }
    TLibSeams saved;
    QStringList shown, asked;
    QString answer;
};

// Stops and page numbers of a list, "s" before a stopping entry: "1 2 s3".
QString Shape(const TPagesToPrint& L)
{
    QStringList out;
    for (const TRPagesToPrint& e : L)
        out << (e.StopBeforePrint ? QStringLiteral("s") : QString()) + (e.EmptyPage ? QStringLiteral("p") : QString()) +
                   QString::number(e.PageNo);
    return out.join(QLatin1Char(' '));
}

// Two documents: ZAL_A of three sheets, then ZAL_B of one.
struct TwoDocs {
    TwoDocs()
    {
        formuls.LoadFromStrings(LayoutFixture(QStringLiteral("two_defs.kvd2")));
        AddDocument(formuls, QStringLiteral("A"), QStringLiteral("ZAL_A"), QStringLiteral("2"));
        AddDocument(formuls, QStringLiteral("B"), QStringLiteral("ZAL_B"), QStringLiteral("1"));
        frame.resize(900, 640);
        frame.SetFormuls(&formuls);
    }
    template <class T>
    T* child(const char* Name)
    {
        return frame.findChild<T*>(QString::fromLatin1(Name));
    }
    void typePages(const QString& Text)
    {
        auto* pages = child<QLineEdit>("e_Pages");
        pages->setFocus();
        pages->clear();
        QTest::keyClicks(pages, Text);
        QTest::keyClick(pages, Qt::Key_Return);
    }
    TKVD2VCLFormuls formuls;
    TKVD2VCLCustomPrinterFrame frame;
};

}  // namespace

TEST(FormQelFramePages, PagesTextsReadAndWriteWithStopsAndBadTextsThrow)
{
    struct Case {
        const char* text;
        int last;
        bool padding;
        const char* shape;
        const char* written;
    };
    const Case cases[] = {
        {"1..3,5", 0, false, "1 2 3 5", "1..3,5"},
        {"1,2,s,3..5", 0, false, "1 2 s3 4 5", "1,2,s,3..5"},
        {"s1,2s", 0, false, "1 2", "1,2"},               // leading and trailing stops do nothing
        {" 4 .. 2 ", 0, false, "4 3 2", "4..2"},         // blanks ignored, falling ranges
        {"1,2,3,4", 4, true, "1 2 3 p4", "1..4"},        // the last page of a padded document
        {"1,2,3,4", 0, true, "1 2 3 4", "1..4"},         // with all documents no padding
        {"2-4,s,6-5", 0, false, "2 3 4 s6 5", "2..4,s,6,5"},  // ranges as people write them
    };
    for (const Case& c : cases) {
        const TPagesToPrint l = ParsePagesToPrint(QString::fromUtf8(c.text), c.last, c.padding);
        EXPECT_EQ(Shape(l), QString::fromUtf8(c.shape)) << c.text;
        EXPECT_EQ(PagesToPrintText(l), QString::fromUtf8(c.written)) << c.text;
    }
    // an upper-case S is no stop: a character the text does not take, as a letter is
    for (const char* bad : {"1..2000000000", "99999999999999", "1,2..20000", "1,S,2", "2 bis 4"})
        EXPECT_THROW(ParsePagesToPrint(QString::fromUtf8(bad)), EConvertError) << bad;
}

TEST(FormQelFramePages, OddFirstEvenReversedStopsBeforeTurningThePaper)
{
    const TPagesToPrint five = ParsePagesToPrint(QStringLiteral("5,4,3,2,1"));
    struct Case {
        bool sorted, odd, even, stop;
        const char* shape;
    };
    const Case cases[] = {
        {false, false, false, false, "5 4 3 2 1"},
        {true, false, false, false, "1 2 3 4 5"},
        {true, true, false, false, "1 3 5 s2 4"},
        {true, true, true, false, "1 3 5 s4 2"},
        {true, false, false, true, "s1 s2 s3 s4 s5"},
    };
    for (const Case& c : cases) {
        const TPagesToPrint l =
            ArrangePages(five, {.Sorted = c.sorted, .OddFirst = c.odd, .EvenReverse = c.even, .Stop = c.stop});
        EXPECT_EQ(Shape(l), QString::fromUtf8(c.shape));
        for (size_t i = 0; i < l.size(); ++i)
            EXPECT_EQ(l[i].PageSetupIndex, int(i));  // the setups follow the new order
    }
    // numbers beyond 9999 keep their place among the keys without breaking the order
    EXPECT_EQ(Shape(ArrangePages(ParsePagesToPrint(QStringLiteral("10,9")), {.Sorted = true})), QStringLiteral("9 10"));
}

TEST(FormQelFrame, TabsPagesAndTheVisibleSheetFollowTheDocumentShown)
{
    Scripted s;
    TwoDocs d;
    auto* tabs = d.child<QTabBar>("tc_Document");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Wszystkie"));
    EXPECT_EQ(d.frame.MaxPageNum(), 4);
    EXPECT_EQ(d.child<QLineEdit>("e_Pages")->text(), QStringLiteral("1..4"));
    // the second document alone: one sheet
    tabs->setCurrentIndex(2);
    EXPECT_EQ(d.frame.FormulDataIndex(), 1);
    EXPECT_EQ(d.frame.MaxPageNum(), 1);
    EXPECT_EQ(d.child<QLineEdit>("e_Pages")->text(), QStringLiteral("1"));
    ASSERT_EQ(d.frame.NewPagesSetup(false).Count(), 1);
    EXPECT_EQ(d.frame.NewPagesSetup(false).DataID(0), QStringLiteral("B"));
    // back to all: the wheel turns the sheets and stops at the ends
    tabs->setCurrentIndex(0);
    auto* viewer = d.frame.PrintDocumentViewer();
    const auto wheel = [&](int Delta) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer, &e);
    };
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(d.frame.PageVisible().PageNo, 3);
    for (int i = 0; i < 5; ++i)
        wheel(-120);
    EXPECT_EQ(d.frame.PageVisible().PageNo, 4);
    wheel(120);
    EXPECT_EQ(d.frame.PageVisible().PageNo, 3);
    // a typed number beyond the pages shows the last, anything else the first
    auto* visible = d.child<QComboBox>("e_VisiblePage");
    visible->setEditText(QStringLiteral("99"));
    QTest::keyClick(visible->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(d.frame.PageVisible().PageNo, 4);
    visible->setEditText(QStringLiteral("x"));
    QTest::keyClick(visible->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(d.frame.PageVisible().PageNo, 1);
}

TEST(FormQelFrame, TypedPagesAndOrderBoxesBuildTheListAndBadTextsAreSaid)
{
    Scripted s;
    TwoDocs d;
    d.typePages(QStringLiteral("4,s,2"));
    EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("4 s2"));
    EXPECT_EQ(d.frame.NewPagesSetup(false).Count(), 2);
    EXPECT_EQ(d.frame.NewPagesSetup(false).DataID(0), QStringLiteral("B"));
    EXPECT_EQ(d.child<QCheckBox>("c_OddFirst")->checkState(), Qt::PartiallyChecked);  // an order of the user's
    // pages beyond the documents drop out
    d.typePages(QStringLiteral("3..7"));
    EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("3 4"));
    // texts the reader refuses, and texts that name no sheet of the documents (they would print
    // every sheet): a Polish message naming the text, the list stays
    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"1..2000000000", "'2000000000' nie jest poprawną liczbą całkowitą"},
        {"99999999999999", "'99999999999999' nie jest poprawną liczbą całkowitą"},
        {"2;4", "znak ';' nie należy do spisu stron"},
        {"24", "spis nie wskazuje żadnej strony dokumentu (strony do wydruku: 1..4)"},
        {"0", "spis nie wskazuje żadnej strony dokumentu (strony do wydruku: 1..4)"},
        {"5-9", "spis nie wskazuje żadnej strony dokumentu (strony do wydruku: 1..4)"},
    };
    for (const auto& c : bad) {
        s.shown.clear();
        d.typePages(QString::fromUtf8(c.text));
        ASSERT_EQ(s.shown.size(), 1) << c.text;
        EXPECT_EQ(s.shown[0], QStringLiteral("Nieprawidłowy spis stron do druku: %1\n%2").arg(QString::fromUtf8(c.text), QString::fromUtf8(c.why)));
        EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("3 4"));
    }
    // "2-4" is the pages 2 to 4
    s.shown.clear();
    d.typePages(QStringLiteral("2-4"));
    EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("2 3 4"));
    EXPECT_TRUE(s.shown.isEmpty());
    // a blank text gives the default list back; odd first and even reversed rearrange it
    d.typePages(QString());
    EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("1 2 3 4"));
    d.child<QCheckBox>("c_EvenInReverseOrder")->click();
    EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("1 3 s4 2"));
    EXPECT_EQ(d.child<QCheckBox>("c_OddFirst")->checkState(), Qt::Checked);
    EXPECT_EQ(d.child<QCheckBox>("c_EvenInReverseOrder")->checkState(), Qt::Checked);
    EXPECT_EQ(d.child<QLineEdit>("e_Pages")->text(), QStringLiteral("1,3,s,4,2"));
    d.child<QCheckBox>("c_StopPages")->click();
    EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("s1 s3 s4 s2"));
}

TEST(FormQelFrame, TheActionMakesAPdfOfThePagesToPrintUnderTheChosenName)
{
    Scripted s;
    TwoDocs d;
    d.frame.SetDefaultPrintAction(dpa_CreatePDF);
    auto* run = d.child<QPushButton>("b_Print");
    EXPECT_EQ(run->text(), QStringLiteral("Twórz PDF"));
    // cancelled: no file and the window stays
    run->click();
    ASSERT_EQ(s.asked.size(), 2);
    EXPECT_EQ(s.asked[0], QStringLiteral("Ustal nazwę tworzonego pliku PDF"));
    EXPECT_TRUE(s.asked[1].endsWith(QStringLiteral("PDF_01-03-2013g09m05"))) << s.asked[1].toStdString();
    EXPECT_TRUE(run->isEnabled());
    // named without an extension: the default one is added
    const QString folder = QDir(PrintTestDir()).filePath(QStringLiteral("frame-pdf"));
    QDir().mkpath(folder);
    d.frame.PDFOpenFolder = false;
    s.answer = QDir(folder).filePath(QStringLiteral("zestaw"));
    d.typePages(QStringLiteral("1,4"));
    run->click();
    EXPECT_EQ(s.shown, QStringList{QStringLiteral("Plik PDF zapisano:\n") + s.answer + QStringLiteral(".PDF")});
    EXPECT_EQ(PdfPageCount(s.answer + QStringLiteral(".PDF")), 2);
    EXPECT_TRUE(run->isEnabled());
    // pages typed and not yet taken that do not read: said, and no file is asked for
    auto* pages = d.child<QLineEdit>("e_Pages");
    pages->setFocus();
    pages->clear();
    QTest::keyClicks(pages, QStringLiteral("1,x4a"));
    s.shown.clear();
    s.asked.clear();
    run->click();
    ASSERT_EQ(s.shown.size(), 1);
    EXPECT_TRUE(s.shown[0].startsWith(QStringLiteral("Nieprawidłowy spis stron do druku: 1,x4a\n"))) << s.shown[0].toStdString();
    EXPECT_TRUE(s.asked.isEmpty());
}

TEST(FormQelFrame, PrintingOnThePdfProfileSaysWhereTheFileWentOrWhyItDidNot)
{
    Scripted s;
    TwoDocs d;
    ASSERT_TRUE(d.frame.PrintDocumentViewer()->Printer()->IsPdf());
    auto* run = d.child<QPushButton>("b_Print");
    d.frame.PDFOpenFolder = false;
    // the disk is full: said, the window stays, nothing is written
    struct FullDisk : TLibFileLayer {
        qint64 Write(int, const char*, qint64) override { return -ENOSPC; }
    };
    const QString folder = PrivatePdfFolder();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    auto saved = InstallLibFileLayer(std::make_unique<FullDisk>());
    run->click();
    InstallLibFileLayer(std::move(saved));
    ASSERT_EQ(s.shown.size(), 1);
    EXPECT_TRUE(s.shown[0].contains(QStringLiteral("na dysku brak miejsca"))) << s.shown[0].toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_TRUE(run->isEnabled());
    // written under a name of its own in the user's folder, and the name is told
    s.shown.clear();
    run->click();
    ASSERT_EQ(s.shown.size(), 1);
    const QString file = s.shown[0].section(QLatin1Char('\n'), 1, 1);
    EXPECT_EQ(QFileInfo(file).absolutePath(), folder);
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("PDFFormul_01-03-2013g09m05"))) << file.toStdString();
    EXPECT_EQ(PdfPageCount(file), 4);
}

TEST(FormQelViewer, TheSheetIsCentredGreyWithTheWhitePrintableAreaAndItsPage)
{
    Scripted s;
    TwoDocs d;
    auto* viewer = d.frame.PrintDocumentViewer();
    viewer->resize(400, 300);
    const QImage shot = viewer->grab().toImage();
    const QRect sheet = viewer->SheetRect();
    ASSERT_FALSE(sheet.isEmpty());
    // an A4 sheet fitted to the height and centred across
    EXPECT_NEAR(double(sheet.width()) / sheet.height(), 210.0 / 297.0, 0.02);
    EXPECT_LE(std::abs(sheet.left() - (viewer->width() - sheet.right() - 1)), 2);
    EXPECT_EQ(shot.pixelColor(sheet.topLeft() + QPoint(1, 1)), QColor(0xF6, 0xF6, 0xF6));
    // the printable area holds the page's ink and its outline is red
    int ink = 0, red = 0;
    for (int y = sheet.top(); y <= sheet.bottom(); ++y)
        for (int x = sheet.left(); x <= sheet.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
            else if (c.lightness() < 100)
                ++ink;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(ink, 20);
}

TEST(FormQelFrame, TheFormAsksBeforeClosingAndTellsWhenItGoes)
{
    Scripted s;
    TKVD2VCLFormuls formuls;
    formuls.LoadFromStrings(LayoutFixture(QStringLiteral("two_defs.kvd2")));
    AddDocument(formuls, QStringLiteral("A"), QStringLiteral("ZAL_A"), QStringLiteral("2"));
    QPointer<TPrintForm> form = new TPrintForm();
    form->PrinterFrame()->SetFormuls(&formuls);
    form->SetPrintTitle(QStringLiteral("ABC"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Drukowanie, tworzenie PDF, wysyłanie e-mail: ABC"));
    EXPECT_TRUE(form->property("tavoOwnFont").toBool());
    EXPECT_GE(form->PrinterFrame()->minimumWidth(), 695);
    // one document: its tab alone
    EXPECT_EQ(form->findChild<QTabBar*>(QStringLiteral("tc_Document"))->count(), 1);
    bool allow = false;
    int destroyed = 0;
    form->OnCloseQuery = [&] { return allow; };
    form->OnDestroy = [&] { ++destroyed; };
    form->show();
    form->findChild<QPushButton*>(QStringLiteral("b_Cancel"))->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    // a host failing in its answer: a message, the window stays
    form->OnCloseQuery = [] () -> bool { throw std::runtime_error("host"); };
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(s.shown.size(), 1);
    form->OnCloseQuery = [&] { return allow; };
    allow = true;
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
    EXPECT_EQ(destroyed, 1);
}

TEST(FormQelFrame, PageLayoutControlsChangeTheSheetShownOrEverySheet)
{
    Scripted s;
    TwoDocs d;
    TPagesSetup& working = d.frame.NewPagesSetup(false);
    ASSERT_EQ(working.Count(), 4);
    const auto angles = [&] {
        QStringList out;
        for (int i = 0; i < working.Count(); ++i)
            out << QString::number(working.LargePages(i)->PageAngle);
        return out.join(QLatin1Char(' '));
    };
    auto* angle = d.child<QComboBox>("cb_PageAngle");
    angle->setCurrentIndex(1);
    angle->activated(1);
    EXPECT_EQ(angles(), QStringLiteral("900 0 0 0"));
    d.child<QCheckBox>("cb_AnglePageForAll")->setChecked(true);
    angle->setCurrentIndex(3);
    angle->activated(3);
    EXPECT_EQ(angles(), QStringLiteral("2700 2700 2700 2700"));
    // the size modes; a scale is taken only within 1..1000, anything else is said
    d.child<QRadioButton>("rb_fitToPages")->click();
    EXPECT_EQ(working.LargePages(0)->ScaleMethod, psm_ProportionalJustify);  // "Zachowaj proporcje" is on
    auto* scale = d.child<QComboBox>("e_Scale");
    for (const char* bad : {"abc", "0", "100000"}) {
        s.shown.clear();
        scale->setEditText(QString::fromUtf8(bad));
        scale->lineEdit()->editingFinished();
        EXPECT_EQ(s.shown.size(), 1) << bad;
        EXPECT_EQ(working.LargePages(0)->ScaleMethod, psm_ProportionalJustify) << bad;
    }
    scale->setEditText(QStringLiteral("90"));
    scale->lineEdit()->editingFinished();
    EXPECT_EQ(working.LargePages(0)->ScaleMethod, psm_scale);
    EXPECT_EQ(working.LargePages(0)->Scale.scaleX, 90);
    // shifts in millimetres become the first page's correction in 0.01 mm
    d.child<QSpinBox>("e_MoveHorz")->setValue(-12);
    d.child<QSpinBox>("e_MoveVert")->setValue(7);
    EXPECT_EQ(working.LargePages(0)->SmallPages[0].PagePosCorrect, QPoint(-1200, 700));
    EXPECT_EQ(working.LargePages(3)->SmallPages[0].PagePosCorrect, QPoint(0, 0));  // not for all
    // a second look at the frame shows what was set
    d.frame.UpdateFrame();
    EXPECT_TRUE(d.child<QRadioButton>("rb_InScale")->isChecked());
    EXPECT_EQ(d.child<QSpinBox>("e_MoveHorz")->value(), -12);
    EXPECT_EQ(angle->currentIndex(), 3);
}

namespace {

// The host's store of print data, by kind and identifier.
struct FakeHost {
    void attach(TKVD2VCLCustomPrinterFrame& Frame)
    {
        Frame.OnDataTransfer = [this](const QString& ID, QByteArray& Data, TDataTransferType Type, TDataTransferAction Action) {
            const QString key = QString::number(int(Type)) + QLatin1Char(':') + ID;
            if (Action == dta_Load)
                Data = store.value(key);
            else if (Action == dta_Save)
                store[key] = Data;
            else
                store.remove(key);
        };
    }
    QString text(const QString& Key) const
    {
        const QByteArray v = store.value(Key);
        const qsizetype comma = v.indexOf(',');
        return QString::fromUtf8(QByteArray::fromHex(comma < 0 ? v : v.left(comma)));
    }
    QHash<QString, QByteArray> store;
};

}  // namespace

TEST(FormQelFrame, ProfileDataAndPerFormSetupsAreKeptByTheHost)
{
    Scripted s;
    FakeHost host;
    {
        TwoDocs d;
        host.attach(d.frame);
        d.frame.SetFormuls(&d.formuls);
        ASSERT_EQ(d.frame.ProfileID(), QStringLiteral("WPPDFPrinter"));
        d.child<QCheckBox>("c_OddFirst")->click();
        d.child<QCheckBox>("c_DocsSeparate")->click();  // on by default: now off
        auto* angle = d.child<QComboBox>("cb_PageAngle");
        angle->setCurrentIndex(2);
        angle->activated(2);
        d.child<QPushButton>("b_Apply")->click();
    }
    const QStringList lines = host.text(QStringLiteral("0:WPPDFPrinter")).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 11);
    EXPECT_EQ(lines.mid(0, 2), QStringList({QStringLiteral("PID=WPPDFPrinter"), QStringLiteral("PDID=300")}));
    EXPECT_EQ(lines.mid(2, 9).join(QLatin1Char(' ')),
              QStringLiteral("DM=0 OF=1 FS=0 SP=0 RO=0 CN=1 CC=0 PDFAL=0 PDFOF=1"));
    EXPECT_TRUE(host.text(QStringLiteral("0:ProfileList")).endsWith(QStringLiteral("SelectID=WPPDFPrinter")));
    const QString setup = host.text(QStringLiteral("1:WPPDFPrinter#ZAL_A"));
    EXPECT_TRUE(setup.startsWith(QStringLiteral("FS=ZAL_A\r\nFV=2\r\n1="))) << setup.toStdString();
    // a new window over the same host takes it all back
    {
        TwoDocs d;
        host.attach(d.frame);
        d.frame.SetFormuls(&d.formuls);
        EXPECT_TRUE(d.frame.OddFirstPrint);
        EXPECT_FALSE(d.frame.FormulsSeparate);
        EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("1 3 s2 4"));
        TPagesSetup& working = d.frame.NewPagesSetup(false);
        ASSERT_GT(working.Count(), 0);
        EXPECT_EQ(working.LargePages(0)->PageAngle, 1800);
    }
    // stored texts that do not read: the defaults, nothing said, nothing broken
    for (const char* bad : {"zz,", "4B4B", ",", "%%%%,junk", "434E3D3939393939393939393939"}) {
        FakeHost broken;
        broken.store[QStringLiteral("0:WPPDFPrinter")] = bad;
        broken.store[QStringLiteral("0:ProfileList")] = bad;
        broken.store[QStringLiteral("1:WPPDFPrinter#ZAL_A")] = bad;
        TwoDocs d;
        broken.attach(d.frame);
        d.frame.SetFormuls(&d.formuls);
        EXPECT_TRUE(d.frame.FormulsSeparate) << bad;
        EXPECT_EQ(d.frame.PagesToPrint().size(), 4u) << bad;
        EXPECT_TRUE(s.shown.isEmpty()) << bad;
    }
}

namespace {

// The profile editor answered as a user would: the name typed (kept when null), the printer
// chosen by its list position (kept when -1), then "Akceptuj"; what the dialog showed is kept.
struct ProfileEditorAnswers {
    ProfileEditorAnswers()
    {
        saved = LibDialogRunner();
        InstallLibDialogRunner([this](QDialog& Dialog) {
            auto* editor = dynamic_cast<TKVD2VCLProfileEditorForm*>(&Dialog);
            if (!editor)
                return int(QDialog::Rejected);
            titles << editor->windowTitle();
            proposed << editor->e_ProfileName->text();
            preselected << editor->c_Printers->currentIndex();
            if (!name.isNull())
                editor->e_ProfileName->setText(name);
            if (printer >= 0)
                editor->c_Printers->setCurrentIndex(printer);
            editor->b_OK->click();
            return editor->result();
        });
    }
    ~ProfileEditorAnswers() { InstallLibDialogRunner(saved); }
    std::function<int(QDialog&)> saved;
    QString name;
    int printer = -1;
    QStringList titles, proposed;
    QList<int> preselected;
};

}  // namespace

TEST(FormQelFrameProfiles, UserProfilesAreMadeStoredAndSortedWithTheirOwnSettings)
{
    Scripted s;
    FakeHost host;
    ProfileEditorAnswers answers;
    QString idA, idB;
    {
        TwoDocs d;
        host.attach(d.frame);
        d.frame.SetFormuls(&d.formuls);
        // from the PDF profile nothing is proposed: accepting without a printer is refused
        d.frame.NewProfile();
        EXPECT_EQ(answers.titles.value(0), QStringLiteral("Tworzenie nowego profilu drukowania"));
        EXPECT_EQ(answers.proposed.value(0), QStringLiteral("Nowy "));
        EXPECT_EQ(answers.preselected.value(0), -1);
        EXPECT_EQ(s.shown, QStringList{QStringLiteral("Profil musi mieć wybraną drukarkę!")});
        EXPECT_EQ(d.frame.ProfileNames().size(), 1);
        // an empty name is refused the same way
        s.shown.clear();
        answers.name = QStringLiteral("  ");
        answers.printer = 0;
        d.frame.NewProfile();
        EXPECT_EQ(s.shown, QStringList{QStringLiteral("Profil musi mieć nazwę!")});
        // "Wydruk na oryginałach" on the PDF printer: current at once, with the defaults
        answers.name = QStringLiteral("Wydruk na oryginałach");
        d.frame.NewProfile();
        ASSERT_EQ(d.frame.ProfileNames(), QStringList({QStringLiteral("=> Do pliku PDF"), QStringLiteral("Wydruk na oryginałach")}));
        idB = d.frame.ProfileID();
        EXPECT_NE(idB, QStringLiteral("WPPDFPrinter"));
        EXPECT_TRUE(d.frame.FormulsSeparate);
        EXPECT_EQ(host.text(QStringLiteral("0:ProfileList")),
                  QStringLiteral("WPPDFPrinter=\r\n%1=\"NAME=Wydruk na oryginałach\",CN=TTARVIKLIBPDFPrinter,PID=WPPDFPrinter\r\n"
                                 "SelectID=%1")
                      .arg(idB));
        d.child<QCheckBox>("c_OddFirst")->click();
        d.child<QPushButton>("b_Apply")->click();
        // a second one, "Adres", starts from the settings shown and keeps its own from then on
        answers.name = QStringLiteral("Adres");
        d.frame.NewProfile();
        idA = d.frame.ProfileID();
        EXPECT_TRUE(d.frame.OddFirstPrint);
        d.child<QCheckBox>("c_OddFirst")->click();
        d.child<QPushButton>("b_Apply")->click();
        EXPECT_FALSE(d.frame.OddFirstPrint);
        auto* list = d.child<QComboBox>("c_Printers");
        EXPECT_EQ(list->currentText(), QStringLiteral("Adres"));
        list->activated(list->findText(QStringLiteral("Wydruk na oryginałach")));
        EXPECT_EQ(d.frame.ProfileID(), idB);
        EXPECT_TRUE(d.frame.OddFirstPrint);
        list->activated(list->findText(QStringLiteral("Adres")));
        EXPECT_FALSE(d.frame.OddFirstPrint);
        list->activated(list->findText(QStringLiteral("Wydruk na oryginałach")));
        // renamed through the editor: the same identifier
        answers.name = QStringLiteral("Na oryginałach");
        d.frame.EditProfile();
        EXPECT_EQ(answers.titles.last(), QStringLiteral("Edycja profilu drukowania"));
        EXPECT_EQ(answers.proposed.last(), QStringLiteral("Wydruk na oryginałach"));
        EXPECT_EQ(d.frame.ProfileID(), idB);
    }
    // a new window lists the user's profiles sorted by name and opens the one chosen last
    TwoDocs d;
    host.attach(d.frame);
    d.frame.SetFormuls(&d.formuls);
    EXPECT_EQ(d.frame.ProfileNames(),
              QStringList({QStringLiteral("=> Do pliku PDF"), QStringLiteral("Adres"), QStringLiteral("Na oryginałach")}));
    EXPECT_EQ(d.frame.ProfileID(), idB);
    EXPECT_TRUE(d.frame.OddFirstPrint);
    EXPECT_EQ(d.child<QComboBox>("c_Printers")->currentText(), QStringLiteral("Na oryginałach"));
}

namespace {

// The two documents in a window whose host is Host, as the program opens it.
struct HostedDocs : TwoDocs {
    explicit HostedDocs(FakeHost& Host)
    {
        Host.attach(frame);
        frame.SetFormuls(&formuls);
    }
};

}  // namespace

TEST(FormQelFrameProfiles, APageListTypedIsKeptByTheProfileAndANewProfileStartsFromIt)
{
    Scripted s;
    FakeHost host;
    ProfileEditorAnswers answers;
    QString id;
    {
        HostedDocs d(host);
        ASSERT_EQ(d.frame.FormulDataIndex(), -1);  // every document shown
        // typed, not yet taken (the field still has the focus), then a new profile made
        d.child<QCheckBox>("c_DocsSeparate")->click();  // on by default: now off
        auto* pages = d.child<QLineEdit>("e_Pages");
        pages->setFocus();
        pages->clear();
        QTest::keyClicks(pages, QStringLiteral("1,2"));
        answers.name = QStringLiteral("Dwie strony");
        answers.printer = 0;
        d.frame.NewProfile();
        d.child<QCheckBox>("c_DocsSeparate")->setFocus();  // where the editor's "Akceptuj" leaves it
        id = d.frame.ProfileID();
        ASSERT_NE(id, QStringLiteral("WPPDFPrinter"));
        EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("1 2"));
        EXPECT_EQ(pages->text(), QStringLiteral("1,2"));
        EXPECT_FALSE(d.frame.FormulsSeparate);
        // stored with it at once: the PDF profile has its own, the new one gives them back
        auto* list = d.child<QComboBox>("c_Printers");
        list->activated(0);
        EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("1 2 3 4"));
        EXPECT_TRUE(d.frame.FormulsSeparate);
        list->activated(list->findText(QStringLiteral("Dwie strony")));
        EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("1 2"));
        EXPECT_FALSE(d.frame.FormulsSeparate);
        // another list typed and taken with "Akceptuj"; a document's tab has its own pages
        d.typePages(QStringLiteral("4,s,2"));
        d.child<QPushButton>("b_Apply")->click();
        d.frame.SetFormulDataIndex(0);
        EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("1 2 3"));
        d.frame.SetFormulDataIndex(-1);
        EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("4 s2"));
    }
    // a new window gives back the pages stored, in their order and with their stops
    {
        HostedDocs d(host);
        EXPECT_EQ(d.frame.ProfileID(), id);
        EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("4 s2"));
        EXPECT_EQ(d.child<QLineEdit>("e_Pages")->text(), QStringLiteral("4,s,2"));
        // an order box drops the typed list, as on a document's tab
        d.child<QCheckBox>("c_OddFirst")->click();
        EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("1 3 s2 4"));
        d.child<QPushButton>("b_Apply")->click();
    }
    HostedDocs d(host);
    EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("1 3 s2 4"));
    // a stored list that no longer reads gives the documents' pages
    QString data = host.text(QStringLiteral("0:") + id);
    data.replace(QStringLiteral("OF=1"), QStringLiteral("OF=0"));
    host.store[QStringLiteral("0:") + id] = StrToHexUTF8(data + QStringLiteral("\r\nPTP=1..2000000000"));
    HostedDocs again(host);
    EXPECT_EQ(Shape(again.frame.PagesToPrint()), QStringLiteral("1 2 3 4"));
    EXPECT_TRUE(s.shown.isEmpty()) << s.shown.join(QLatin1Char('\n')).toStdString();
}

TEST(FormQelFrameProfiles, DeletingAProfileKeepsTheCurrentOneByItsIdentifier)
{
    Scripted s;
    FakeHost host;
    ProfileEditorAnswers answers;
    TwoDocs d;
    host.attach(d.frame);
    d.frame.SetFormuls(&d.formuls);
    answers.printer = 0;
    QStringList ids;
    for (const char* name : {"A", "B", "C"}) {
        answers.name = QString::fromLatin1(name);
        d.frame.NewProfile();
        ids << d.frame.ProfileID();
    }
    // B prints odd pages first, C does not
    d.child<QComboBox>("c_Printers")->activated(2);
    ASSERT_EQ(d.frame.ProfileID(), ids[1]);
    d.child<QCheckBox>("c_OddFirst")->click();
    d.child<QPushButton>("b_Apply")->click();
    const QByteArray storedC = host.store.value(QStringLiteral("0:") + ids[2]);
    // A, listed before B, goes: B stays current and C's settings stay C's
    d.frame.DeleteProfile(ids[0]);
    EXPECT_EQ(d.frame.ProfileID(), ids[1]);
    EXPECT_EQ(d.child<QComboBox>("c_Printers")->currentText(), QStringLiteral("B"));
    EXPECT_EQ(host.store.value(QStringLiteral("0:") + ids[2]), storedC);
    EXPECT_TRUE(host.text(QStringLiteral("0:") + ids[1]).contains(QStringLiteral("\r\nOF=1\r\n")));
    EXPECT_FALSE(host.text(QStringLiteral("0:ProfileList")).contains(ids[0]));
    // the current one goes: the profile before it is current with its own settings
    const QByteArray storedPdf = host.store.value(QStringLiteral("0:WPPDFPrinter"));
    d.frame.DeleteProfile(ids[1]);
    EXPECT_EQ(d.frame.ProfileID(), QStringLiteral("WPPDFPrinter"));
    EXPECT_FALSE(d.frame.OddFirstPrint);
    EXPECT_TRUE(host.text(QStringLiteral("0:WPPDFPrinter")).contains(QStringLiteral("\r\nOF=0\r\n")));
    Q_UNUSED(storedPdf);
    // basic profiles are never deleted
    d.frame.DeleteProfile(QStringLiteral("WPPDFPrinter"));
    EXPECT_EQ(d.frame.ProfileNames(), QStringList({QStringLiteral("=> Do pliku PDF"), QStringLiteral("C")}));
    // the delete menu lists the user's profiles, or says there are none
    d.frame.DeleteProfile(ids[2]);
    auto* menu = d.frame.findChild<QMenu*>(QStringLiteral("m_ProfileDelete"));
    ASSERT_TRUE(menu);
    menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("- Brak profili do usunięcia -"));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(s.shown.isEmpty()) << s.shown.join(QLatin1Char('\n')).toStdString();
}

TEST(FormQelFrameProfiles, StoredProfileListsThatDoNotReadGiveWhatCanBeRead)
{
    Scripted s;
    struct Case {
        const char* list;
        const char* names;
        const char* current;
    };
    const Case cases[] = {
        {"X=CN=TUnknownPrinter,NAME=a,PID=b\r\nSelectID=X", "=> Do pliku PDF", "=> Do pliku PDF"},
        {"=\"NAME=bez identyfikatora\",CN=TTARVIKLIBPDFPrinter\r\nSelectID=", "=> Do pliku PDF", "=> Do pliku PDF"},
        {"U1=\"NAME=Zz\",CN=TTARVIKLIBPDFPrinter,PID=WPPDFPrinter\r\nU1=\"NAME=drugi\",CN=TTARVIKLIBPDFPrinter\r\n"
         "U2=NAME=Aa,CN=TTARVIKLIBPDFPrinter,PID=/etc/passwd\r\nSelectID=U1",
         "=> Do pliku PDF|Aa|Zz", "Zz"},
        {"\"\"\"\r\n==\r\nSelectID=nie-ma", "=> Do pliku PDF", "=> Do pliku PDF"},
        {"WPPDFPrinter=HD=1\r\nSelectID=WPPDFPrinter", "=> Do pliku PDF", "=> Do pliku PDF"},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.store[QStringLiteral("0:ProfileList")] = StrToHexUTF8(QString::fromUtf8(c.list));
        TwoDocs d;
        host.attach(d.frame);
        d.frame.SetFormuls(&d.formuls);
        EXPECT_EQ(d.frame.ProfileNames().join(QLatin1Char('|')), QString::fromUtf8(c.names)) << c.list;
        EXPECT_EQ(d.child<QComboBox>("c_Printers")->currentText(), QString::fromUtf8(c.current)) << c.list;
        // a user profile on the PDF printer prints to the PDF printer, whatever its text says
        EXPECT_TRUE(d.frame.PrintDocumentViewer()->Printer()->IsPdf()) << c.list;
    }
    for (const char* bad : {"zz", "4", "%%%%"}) {
        FakeHost host;
        host.store[QStringLiteral("0:ProfileList")] = bad;
        TwoDocs d;
        host.attach(d.frame);
        d.frame.SetFormuls(&d.formuls);
        EXPECT_EQ(d.frame.ProfileNames(), QStringList{QStringLiteral("=> Do pliku PDF")}) << bad;
    }
    EXPECT_TRUE(s.shown.isEmpty()) << s.shown.join(QLatin1Char('\n')).toStdString();
}

TEST(FormQelFrameProfiles, TheResetForgetsTheFormsSetupsOfBothModesAndTheCancelledPrinterDialogChangesNothing)
{
    Scripted s;
    FakeHost host;
    TwoDocs d;
    host.attach(d.frame);
    d.frame.SetFormuls(&d.formuls);
    auto* angle = d.child<QComboBox>("cb_PageAngle");
    angle->setCurrentIndex(2);
    angle->activated(2);
    d.child<QPushButton>("b_Apply")->click();
    d.child<QCheckBox>("c_DualModePage")->click();
    angle->setCurrentIndex(1);
    angle->activated(1);
    d.child<QPushButton>("b_Apply")->click();
    ASSERT_TRUE(host.store.contains(QStringLiteral("1:WPPDFPrinter#ZAL_A")));
    ASSERT_TRUE(host.store.contains(QStringLiteral("1:WPPDFPrinter#DM#ZAL_A")));
    // the printer's dialog cancelled: nothing stored
    const auto before = host.store;
    const auto savedRunner = LibDialogRunner();
    int dialogs = 0;
    InstallLibDialogRunner([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    d.child<QPushButton>("b_printerSetup")->click();
    InstallLibDialogRunner(savedRunner);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(host.store, before);
    d.frame.ResetProfile();
    for (const char* key : {"1:WPPDFPrinter#ZAL_A", "1:WPPDFPrinter#DM#ZAL_A", "1:WPPDFPrinter#ZAL_B"})
        EXPECT_FALSE(host.store.contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(d.frame.DualPageMode());
    EXPECT_TRUE(host.text(QStringLiteral("0:WPPDFPrinter")).contains(QStringLiteral("DM=0")));
    TPagesSetup& working = d.frame.NewPagesSetup(false);
    ASSERT_EQ(working.Count(), 4);
    EXPECT_EQ(working.LargePages(0)->PageAngle, 0);
    EXPECT_TRUE(s.shown.isEmpty()) << s.shown.join(QLatin1Char('\n')).toStdString();
}

namespace {

QByteArray CorrectionsText(const QString& Xml)
{
    return StrToHexUTF8(Xml);
}

const char* const OwnCorrection =
    "<FSC ID=\"K1\" T=\"Moja korekta\"><FC S=\"A1\"><XY>9000,20000,17500,20600</XY></FC></FSC>";

}  // namespace

TEST(FormQelCorrections, StoredCorrectionsAreChosenPerFormAndApplyOnlyWhenTheDataLayerAlonePrints)
{
    Scripted s;
    FakeHost host;
    host.store[QStringLiteral("2:FieldsCorrects_ZAL_A_2")] = CorrectionsText(QString::fromUtf8(OwnCorrection));
    host.store[QStringLiteral("2:FieldsCorrects_ZAL_B_1")] = CorrectionsText(QStringLiteral("<FSC ID=\"K2\" T=\"zła"));
    TwoDocs d;
    host.attach(d.frame);
    d.frame.SetFormuls(&d.formuls);
    // the form whose text does not read is left without corrections, the window opens
    ASSERT_EQ(d.frame.CorrectionErrors.size(), 1);
    EXPECT_TRUE(d.frame.CorrectionErrors[0].contains(QStringLiteral("ZAL_B"))) << d.frame.CorrectionErrors[0].toStdString();
    EXPECT_EQ(d.child<QTabBar>("tc_Document")->count(), 3);
    EXPECT_EQ(d.frame.LoadedUserFieldsCorrect().Count(), 1);
    // all documents of two forms: no choice, only the note
    auto* list = d.child<QComboBox>("cb_CorrectFieldList");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Zaznaczono \"Wszystkie\" - wskaż formularz do korekty."));
    // the first form: its correction and "none"
    d.child<QTabBar>("tc_Document")->setCurrentIndex(1);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Moja korekta"));
    EXPECT_EQ(list->itemText(1), QStringLiteral(" - Bez korekty rozmieszczenia pól formularza - "));
    // the choice goes to the sheets of the form that are printed and shown (the painter applies
    // it when the data layer alone is printed)
    list->activated(0);
    EXPECT_EQ(d.frame.FieldsCorrectID(), QStringLiteral("K1"));
    EXPECT_EQ(d.frame.NewPagesSetup(false).FieldCorrectIDByDataID(QStringLiteral("A")), QStringLiteral("K1"));
    list->activated(1);
    EXPECT_EQ(d.frame.FieldsCorrectID(), QString());
    EXPECT_EQ(d.frame.NewPagesSetup(false).FieldCorrectIDByDataID(QStringLiteral("A")), QString());
    // the choice is kept with the form's page setups
    list->activated(0);
    d.child<QPushButton>("b_Apply")->click();
    EXPECT_TRUE(host.text(QStringLiteral("1:WPPDFPrinter#ZAL_A")).contains(QStringLiteral("FCID")))
        << host.text(QStringLiteral("1:WPPDFPrinter#ZAL_A")).toStdString();
    // deleted: the form has no correction, the host keeps none
    d.frame.DeleteFieldsCorrect(QStringLiteral("K1"));
    EXPECT_EQ(d.frame.FieldsCorrectID(), QString());
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Dla wybranego formularza brak dostępnych korekt pól."));
    EXPECT_TRUE(host.store.value(QStringLiteral("2:FieldsCorrects_ZAL_A_2")).isEmpty());
    EXPECT_TRUE(s.shown.isEmpty()) << s.shown.join(QLatin1Char('\n')).toStdString();
}

TEST(FormQelCorrections, NewAndCopiedCorrectionsGetUniqueTitlesAndAreStoredWhenTheEditorSaves)
{
    Scripted s;
    FakeHost host;
    host.store[QStringLiteral("2:FieldsCorrects_ZAL_A_2")] = CorrectionsText(QString::fromUtf8(OwnCorrection));
    {
        TwoDocs d;
        host.attach(d.frame);
        d.frame.SetFormuls(&d.formuls);
        d.child<QTabBar>("tc_Document")->setCurrentIndex(1);
        QStringList titles;
        int edits = 0;
        d.frame.OnEditFieldsCorrect = [&](TKVD2CustomFieldsCorrect* Correct, TKVD2FormulData* Document) {
            ++edits;
            titles << Correct->Title;
            EXPECT_EQ(Document->FormulDefSymbol, QStringLiteral("ZAL_A"));
            if (edits == 3)
                return;  // the third one is cancelled
            if (!Correct->FieldCorrectByFieldSymbol(QStringLiteral("A1"))) {
                auto* f = new TKVD2FieldCorrect(Correct->FormulDesign());
                f->FieldSymbol = QStringLiteral("A1");
                f->RectNew = {100, 200, 300, 400};
                Correct->Add(f);
            }
            d.frame.DoSaveCorrect(Correct);
        };
        d.frame.NewFieldsCorrect(false);
        EXPECT_EQ(titles.value(0), QStringLiteral("Załącznik - korekta użytkownika."));
        d.frame.NewFieldsCorrect(true);
        EXPECT_EQ(titles.value(1), QStringLiteral("Załącznik - korekta użytkownika (2)."));
        d.frame.NewFieldsCorrect(false);
        EXPECT_EQ(d.frame.LoadedUserFieldsCorrect().Count(), 3);  // the cancelled one is not kept
        EXPECT_EQ(d.child<QComboBox>("cb_CorrectFieldList")->count(), 4);
    }
    // the host holds all three, a new window reads them
    TwoDocs d;
    host.attach(d.frame);
    d.frame.SetFormuls(&d.formuls);
    EXPECT_EQ(d.frame.LoadedUserFieldsCorrect().Count(), 3);
    EXPECT_TRUE(d.frame.CorrectionErrors.isEmpty());
    EXPECT_TRUE(s.shown.isEmpty()) << s.shown.join(QLatin1Char('\n')).toStdString();
}

TEST(FormQelCorrections, TheEditorMovesAFieldInTenthsOfAMillimetreAndAsksBeforeLosingChanges)
{
    Scripted s;
    int answer = ID_NOANSWER;
    LibSeams().MessageBox = [&](const QString& Text, const QString& Caption, int) {
        s.shown << Caption + QStringLiteral(": ") + Text;
        return answer;
    };
    TwoDocs d;
    TKVD2FormulData* doc = d.formuls.FormulData(0);
    KRef<TKVD2CustomFieldsCorrect> c(new TKVD2FieldsCorrect(doc->FormulDesign()));
    c->Title = QStringLiteral("Na oryginał");
    doc->FieldDataList().ItemBySymbol(QStringLiteral("A1"))->SetValueVisible(0, QStringLiteral("JAN"));
    TFieldsCorrectPositionForm form;
    TKVD2VCLCustomFieldsCorrectFrame* f = form.FieldsCorrectFrame;
    f->SetFieldsCorrect(c.get());
    f->Init(doc);
    form.resize(702, 478);
    form.show();
    TKVD2VCLFieldsCorrectPositionEditor* editor = f->FieldsCorrectPositionEditor;
    EXPECT_EQ(f->e_CorrectName->text(), QStringLiteral("Na oryginał"));
    EXPECT_EQ(f->l_FormulName->text(), QStringLiteral("Korekta pól formularza:\nZałącznik"));
    ASSERT_EQ(f->cb_FieldCaption->count(), 1);
    EXPECT_EQ(f->cb_FieldCaption->itemText(0), QStringLiteral("A1"));
    EXPECT_FALSE(f->e_Width->isEnabled());
    // the pages are those of the documents editor, the field's editor the one it opens
    EXPECT_TRUE(dynamic_cast<TKVD2VCLCustomDocumentsEditor*>(editor));
    ASSERT_GE(editor->PagePanelsCount(), 1);
    TKVD2VCLCustomPagePanel* page = editor->PagePanels(0);
    // the pages fitted to the width of the shown window
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->width() > editor->viewport()->width() / 2; }, 5000));
    page->repaint();  // drawn at its new size, as the user sees it
    // a click on the field on its page opens it: its place in 0.1 mm, lime
    auto* field = static_cast<TKVD2FieldDefinition*>(f->cb_FieldCaption->itemData(0).value<void*>());
    const TRect own = editor->OriginalRect(field, page);
    EXPECT_EQ(own, (TRect{1500, 4000, 10000, 4600}));
    const QPoint at = page->mapTo(editor->viewport(), page->LPToDP(QRect(QPoint(own.Left, own.Top), QPoint(own.Right, own.Bottom))).center());
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(editor->EditField(), field);
    ASSERT_TRUE(editor->Editor());
    EXPECT_FALSE(editor->Editor()->isEnabled());  // moved here, never typed into
    // the page and the field show the document's value
    EXPECT_EQ(editor->Editor()->Text(), QStringLiteral("JAN"));
    QString shownText;
    TRParamForFieldData param;
    ASSERT_TRUE(page->GraphicsDefs()->GetVisibleTextAndParamForElement(page->PageDefinition()->ElementByID(40), doc->DocID(),
                                                                      shownText, param));
    EXPECT_EQ(shownText, QStringLiteral("JAN"));
    EXPECT_EQ(f->cb_FieldCaption->currentIndex(), 0);
    EXPECT_EQ(QList<int>({f->e_LeftPosition->value(), f->e_TopPosition->value(), f->e_Width->value(), f->e_Height->value()}),
              QList<int>({150, 400, 851, 61}));
    EXPECT_TRUE(f->e_Width->isEnabled());
    EXPECT_EQ(editor->EditColor(), CorrectLime);
    EXPECT_EQ(f->e_Width->singleStep(), 5);
    // moved and narrowed: the new rectangle in 0.01 mm, aqua, one redraw once the typing stops
    const int repaints = editor->Repaints();
    f->e_LeftPosition->setValue(123);
    f->e_Width->setValue(101);
    const TKVD2CustomFieldCorrect* moved = c->FieldCorrectByFieldSymbol(QStringLiteral("A1"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->RectNew, (TRect{1230, 4000, 2230, 4600}));
    EXPECT_EQ(editor->EditColor(), CorrectAqua);
    EXPECT_TRUE(f->Timer1->isActive());
    EXPECT_EQ(editor->Repaints(), repaints);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f->Timer1->isActive(); }, 5000));
    EXPECT_EQ(editor->Repaints(), repaints + 1);
    // the editor lies over the new place; the page holds the aqua rectangle, never saved
    EXPECT_EQ(editor->Editor()->geometry(), page->LPToDP(QRect(QPoint(1230, 4000), QPoint(2230, 4600))).normalized());
    const auto corrected = [&] {
        std::vector<TKVD2CorrectFieldRectangle*> found;
        for (int i = 0; i < field->GraphicElementCount(); ++i)
            if (auto* r = dynamic_cast<TKVD2CorrectFieldRectangle*>(page->PageDefinition()->ElementByID(field->GetGraphicElementID(i))))
                found.push_back(r);
        return found;
    };
    ASSERT_EQ(corrected().size(), 1u);
    EXPECT_EQ(PointsBoundsRect(corrected()[0]->GetPoints(nullptr, false, false)), (TRect{1230, 4000, 2230, 4600}));
    EXPECT_TRUE(corrected()[0]->Has(bgs_noSave));
    // the document's own pages are not touched: the editor shows a copy
    ASSERT_EQ(f->Formuls.FormulDataCount(), 1);
    EXPECT_NE(f->Formuls.FormulData(0)->FormulDesign(), doc->FormulDesign());
    TKVD2FormulDesign* shown = doc->FormulDesign();
    for (int i = 0; i < shown->FieldsDefinitions()->Count(); ++i)
        for (int e = 0; e < shown->FieldsDefinitions()->Fields(i)->GraphicElementCount(); ++e)
            EXPECT_FALSE(dynamic_cast<TKVD2CorrectFieldRectangle*>(
                    shown->GetElementByID(shown->FieldsDefinitions()->Fields(i)->GetGraphicElementID(e))));
    EXPECT_TRUE(f->Modified);
    // "Nie" to the question keeps the dialog and the change
    form.close();
    EXPECT_EQ(s.shown, QStringList{QStringLiteral("UWAGA!: Czy anulować naniesione zmiany?")});
    EXPECT_TRUE(form.isVisible());
    // saved: no question any more; the original place back is no change either
    int saves = 0;
    f->OnSaveCorrect = [&](TKVD2VCLCustomFieldsCorrectFrame*) { ++saves; };
    f->b_ok->click();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(f->Modified);
    f->b_Restore->click();
    EXPECT_FALSE(c->FieldCorrectByFieldSymbol(QStringLiteral("A1")));
    EXPECT_EQ(editor->EditColor(), CorrectLime);
    EXPECT_TRUE(corrected().empty());
    EXPECT_EQ(f->e_LeftPosition->value(), 150);
    f->e_CorrectName->setText(QStringLiteral("Inna nazwa"));
    EXPECT_EQ(c->Title, QStringLiteral("Inna nazwa"));
    f->b_FieldOK->click();
    EXPECT_FALSE(editor->EditField());
    EXPECT_FALSE(f->e_Width->isEnabled());
    s.shown.clear();
    form.close();
    EXPECT_TRUE(s.shown.isEmpty());
    EXPECT_FALSE(form.isVisible());
}

TEST(FormQelCorrections, TheEditorOpenedFromThePrintWindowStoresTheNewCorrectionAtTheHost)
{
    Scripted s;
    FakeHost host;
    TKVD2VCLFormuls formuls;
    formuls.LoadFromStrings(LayoutFixture(QStringLiteral("two_defs.kvd2")));
    AddDocument(formuls, QStringLiteral("A"), QStringLiteral("ZAL_A"), QStringLiteral("2"));
    QPointer<TPrintForm> form = new TPrintForm();
    host.attach(*form->PrinterFrame());
    form->PrinterFrame()->SetFormuls(&formuls);
    const auto saved = LibDialogRunner();
    InstallLibDialogRunner([](QDialog& Dialog) {
        auto* editor = dynamic_cast<TFieldsCorrectPositionForm*>(&Dialog);
        if (!editor)
            return int(QDialog::Rejected);
        TKVD2VCLCustomFieldsCorrectFrame* f = editor->FieldsCorrectFrame;
        f->cb_FieldCaption->activated(0);
        f->e_TopPosition->setValue(420);
        f->b_ok->click();
        return int(QDialog::Accepted);
    });
    form->PrinterFrame()->NewFieldsCorrect(false);
    InstallLibDialogRunner(saved);
    const QString stored = host.text(QStringLiteral("2:FieldsCorrects_ZAL_A_2"));
    EXPECT_TRUE(stored.contains(QStringLiteral("<XY>1500,4200,10000,4800</XY>"))) << stored.toStdString();
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("cb_CorrectFieldList"))->currentText(),
              QStringLiteral("Załącznik - korekta użytkownika."));
    EXPECT_TRUE(s.shown.isEmpty()) << s.shown.join(QLatin1Char('\n')).toStdString();
    delete form;
}

TEST(FormQelFrame, TheSecondPageShiftsEveryPageAfterTheFirstOfTheSheetInDualMode)
{
    Scripted s;
    TwoDocs d;
    d.frame.show();
    auto* toggle = d.child<QPushButton>("b_DuoPageMarg");
    EXPECT_FALSE(toggle->isEnabled());
    d.child<QCheckBox>("c_DualModePage")->click();
    ASSERT_TRUE(d.frame.DualPageMode());
    ASSERT_TRUE(toggle->isEnabled());
    toggle->click();
    EXPECT_TRUE(d.frame.SecondPagePanelShown());
    EXPECT_EQ(toggle->text(), QStringLiteral("<< schowaj"));
    // a sheet of two pages (the fixture's forms have none)
    d.frame.NewPagesSetup(false).SetSmallPage(0, 1, TRPageSetup_{12, 0, {}, {}});
    d.child<QSpinBox>("e_MoveHorzDuoPage")->setValue(-7);
    d.child<QSpinBox>("e_MoveVertDuoPage")->setValue(3);
    const TRLargePages* sheet = d.frame.NewPagesSetup(false).LargePages(0);
    ASSERT_TRUE(sheet);
    ASSERT_GE(sheet->SmallPages.size(), 2u);
    EXPECT_EQ(sheet->SmallPages[0].PagePosCorrect, QPoint(0, 0));
    EXPECT_EQ(sheet->SmallPages[1].PagePosCorrect, QPoint(-700, 300));
    // "Zastosuj do wszystkich stron" of the size menu toggles its box; the menu shows the mode
    auto* sizeMenu = d.frame.findChild<QMenu*>(QStringLiteral("m_PageSize"));
    ASSERT_TRUE(sizeMenu);
    d.frame.findChild<QAction*>(QStringLiteral("m_fitToPages"))->trigger();
    EXPECT_EQ(sheet->ScaleMethod, psm_Justify);
    sizeMenu->aboutToShow();
    EXPECT_TRUE(d.frame.findChild<QAction*>(QStringLiteral("m_fitToPages"))->isChecked());
    EXPECT_FALSE(d.frame.findChild<QAction*>(QStringLiteral("m_fitToPagesProportional"))->isChecked());
    // single pages again: the panel closes and the button says what it did
    d.frame.UpdateFrame();
    EXPECT_EQ(d.child<QSpinBox>("e_MoveHorzDuoPage")->value(), -7);
    d.child<QCheckBox>("c_DualModePage")->click();
    EXPECT_FALSE(d.frame.SecondPagePanelShown());
    EXPECT_EQ(toggle->text(), QStringLiteral("strona obok ->"));
}

namespace {

// A printer on A4 that can change only what it is given.
class TCapsPrinter : public TTARVIKLIBCustomPrinter {
public:
    explicit TCapsPrinter(int Caps) : Caps(Caps)
    {
        M.sheetWidth = 21000;
        M.sheetHeight = 29700;
        M.sheetAreaW = 20000;
        M.sheetAreaH = 28700;
        M.LeftMarg = M.TopMarg = M.RightMarg = M.BottomMarg = 500;
        M.lpx = M.lpy = 600;
    }
    int Caps;
    TPrinterMargins M;
    QPainter* Canvas() override { return nullptr; }
    int Capabilities() const override { return Caps; }
    bool Collate() const override { return false; }
    void SetCollate(bool) override {}
    int Copies() const override { return 1; }
    void SetCopies(int) override {}
    QString ID() const override { return QStringLiteral("Sekretariat"); }
    void SetID(const QString&) override {}
    QPageLayout::Orientation Orientation() const override { return QPageLayout::Landscape; }
    void SetOrientation(QPageLayout::Orientation) override {}
    QByteArray PrinterData() const override { return {}; }
    void SetPrinterData(const QByteArray&) override {}
    TPrinterMargins PrinterMargins() override { return M; }
    void BeginDoc() override {}
    QString DriverID() const override { return {}; }
    void EndDoc() override {}
    void NewPage() override {}
    bool PauseInclude() const override { return true; }
    bool Printing() const override { return false; }
};

}  // namespace

TEST(FormQelFrame, OnlyWhatThePrinterCanChangeIsOffered)
{
    Scripted s;
    TwoDocs d;
    auto* portrait = d.child<QRadioButton>("r_Portrait");
    auto* landscape = d.child<QRadioButton>("r_Landscape");
    auto* landscapeItem = d.frame.findChild<QAction*>(QStringLiteral("m_landscape"));
    auto* copies = d.child<QSpinBox>("e_CopiesCount");
    auto* copiesLabel = d.child<QLabel>("l_CopiesCount");
    auto* collate = d.child<QCheckBox>("c_Collate");
    ASSERT_TRUE(landscapeItem && copiesLabel);
    // the PDF profile's printer turns the paper and makes one copy
    ASSERT_TRUE(d.frame.PrintDocumentViewer()->Printer()->IsPdf());
    EXPECT_TRUE(landscape->isEnabled());
    EXPECT_FALSE(copies->isEnabled());
    EXPECT_EQ(copies->value(), 1);
    EXPECT_FALSE(collate->isEnabled());
    const QColor silver(0xC0, 0xC0, 0xC0);
    struct Case {
        int caps, copiesSet;
        bool turns, copies, collates;
        int copiesShown;
    };
    const Case cases[] = {
            {pcOrientation | pcCopies | pcCollation, 3, true, true, true, 3},
            {pcCopies | pcCollation, 1, false, true, false, 1},  // one copy: nothing to sort
            {pcOrientation | pcCopies, 3, true, true, false, 3},
            {0, 4, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        d.frame.PrintDocumentViewer()->SetPrinter(new TCapsPrinter(c.caps));  // set in landscape
        copies->setValue(c.copiesSet);
        d.frame.UpdateFrame();
        EXPECT_EQ(landscape->isEnabled(), c.turns);
        EXPECT_EQ(landscapeItem->isEnabled(), c.turns);
        EXPECT_EQ(portrait->isChecked(), !c.turns);
        EXPECT_EQ(landscape->isChecked(), c.turns);
        EXPECT_EQ(copies->isEnabled(), c.copies);
        EXPECT_EQ(copiesLabel->isEnabled(), c.copies);
        EXPECT_EQ(copies->palette().color(QPalette::Base), c.copies ? QColor(Qt::white) : silver);
        EXPECT_EQ(copies->value(), c.copiesShown);
        EXPECT_EQ(collate->isEnabled(), c.collates);
    }
}

TEST(FormQelFrame, ThePicturesShowTheStateOfTheirButtonsAndAClickOnOneIsAClickOnItsButton)
{
    Scripted s;
    TwoDocs d;
    d.frame.show();
    const auto picture = [&](const char* Name) { return d.child<TFramePicture>(Name); };
    const auto look = [](QWidget* W) { return W->grab().toImage(); };
    const char* names[] = {"i_Portrait", "i_landscape", "i_DuoPageMode", "i_OddFirst"};
    std::map<std::string, QImage> first;
    for (const char* n : names) {
        ASSERT_TRUE(picture(n)) << n;
        first[n] = look(picture(n));
    }
    auto* portrait = d.child<QRadioButton>("r_Portrait");
    auto* odd = d.child<QCheckBox>("c_OddFirst");
    auto* dual = d.child<QCheckBox>("c_DualModePage");
    ASSERT_TRUE(portrait->isChecked() && !odd->isChecked() && !dual->isChecked());
    // each click: the picture clicked, what its button is then, and the pictures that look new
    const struct {
        const char* click;
        bool landscape, oddFirst, dualMode;
        std::vector<std::string> changed;
    } steps[] = {
            {"i_landscape", true, false, false, {"i_Portrait", "i_landscape"}},
            {"i_OddFirst", true, true, false, {"i_Portrait", "i_landscape", "i_OddFirst"}},
            {"i_Portrait", false, true, false, {"i_OddFirst"}},
            {"i_OddFirst", false, false, false, {}},
            // two pages on a sheet: the order box is off and its picture faded
            {"i_DuoPageMode", false, false, true, {"i_DuoPageMode", "i_OddFirst"}},
            {"i_OddFirst", false, false, true, {"i_DuoPageMode", "i_OddFirst"}},  // a faded picture does nothing
            {"i_DuoPageMode", false, false, false, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.click);
        QTest::mouseClick(picture(step.click), Qt::LeftButton);
        EXPECT_EQ(d.child<QRadioButton>("r_Landscape")->isChecked(), step.landscape);
        EXPECT_EQ(odd->checkState() == Qt::Checked, step.oddFirst);
        EXPECT_EQ(d.frame.DualPageMode(), step.dualMode);
        EXPECT_EQ(picture("i_OddFirst")->isEnabled(), !step.dualMode);
        for (const char* n : names) {
            const bool changed = std::find(step.changed.begin(), step.changed.end(), n) != step.changed.end();
            EXPECT_EQ(look(picture(n)) != first[n], changed) << n;
        }
    }
    // a printer that cannot turn the paper: the landscape picture is faded and does nothing
    d.frame.PrintDocumentViewer()->SetPrinter(new TCapsPrinter(0));
    d.frame.UpdateFrame();
    EXPECT_FALSE(picture("i_landscape")->isEnabled());
    QTest::mouseClick(picture("i_landscape"), Qt::LeftButton);
    EXPECT_TRUE(portrait->isChecked());
}

TEST(FormQelFrame, MenuCommandsPaintTheControlTheyFocusYellowUntilTheFocusLeaves)
{
    Scripted s;
    TwoDocs d;
    d.frame.show();
    d.frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d.frame));
    const struct {
        const char* action;
        const char* control;
    } cases[] = {
            {"m_PagesToPrint", "e_Pages"}, {"m_MoveHorz", "e_MoveHorz"}, {"m2_VisiblePage", "e_VisiblePage"},
            {"m_Printers", "c_Printers"},  {"m_Layers", "cb_Layers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        auto* action = d.frame.findChild<QAction*>(QString::fromLatin1(c.action));
        auto* control = d.child<QWidget>(c.control);
        ASSERT_TRUE(action && control);
        action->trigger();
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            EXPECT_TRUE(combo->view()->isVisible());  // a list drops down
            combo->hidePopup();
            d.frame.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d.frame));
        }
        EXPECT_TRUE(control->hasFocus());
        EXPECT_EQ(control->palette().color(QPalette::Base), QColor(Qt::yellow));
        d.frame.PrintDocumentViewer()->setFocus();
        QCoreApplication::processEvents();
        const QColor back = control == d.child<QWidget>("cb_Layers")
                                    ? control->parentWidget()->palette().color(QPalette::Window)
                                    : QColor(Qt::white);
        EXPECT_EQ(control->palette().color(QPalette::Base), back);
    }
}
