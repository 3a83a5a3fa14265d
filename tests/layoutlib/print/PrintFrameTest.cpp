// The library's print window offscreen: the pages text and the print order, the frame with its
// tabs, visible page, order boxes and actions on two documents, the preview's sheet and pages,
// and the print form's close query and title.

#include "PrintTestSupport.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/frame/PagesOrder.h"
#include "layoutlib/print/frame/PrintForm.h"
#include "layoutlib/print/frame/PrinterFrame.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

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
        {"1,S,2", 0, false, "1 2", "1,2"},               // an upper-case S is no stop
    };
    for (const Case& c : cases) {
        const TPagesToPrint l = ParsePagesToPrint(QString::fromUtf8(c.text), c.last, c.padding);
        EXPECT_EQ(Shape(l), QString::fromUtf8(c.shape)) << c.text;
        EXPECT_EQ(PagesToPrintText(l), QString::fromUtf8(c.written)) << c.text;
    }
    for (const char* bad : {"1..2000000000", "99999999999999", "1,2..20000"})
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
        const TPagesToPrint l = ArrangePages(five, c.sorted, c.odd, c.even, c.stop);
        EXPECT_EQ(Shape(l), QString::fromUtf8(c.shape));
        for (size_t i = 0; i < l.size(); ++i)
            EXPECT_EQ(l[i].PageSetupIndex, int(i));  // the setups follow the new order
    }
    // numbers beyond 9999 keep their place among the keys without breaking the order
    EXPECT_EQ(Shape(ArrangePages(ParsePagesToPrint(QStringLiteral("10,9")), true, false, false, false)), QStringLiteral("9 10"));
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
    // texts the reader refuses: a Polish message, the list stays
    for (const char* bad : {"1..2000000000", "99999999999999"}) {
        s.shown.clear();
        d.typePages(QString::fromUtf8(bad));
        ASSERT_EQ(s.shown.size(), 1) << bad;
        EXPECT_TRUE(s.shown[0].startsWith(QStringLiteral("Nieprawidłowy spis stron do druku"))) << bad;
        EXPECT_EQ(Shape(d.frame.PagesToPrint()), QStringLiteral("3 4"));
    }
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
    EXPECT_TRUE(s.shown.isEmpty()) << s.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(PdfPageCount(s.answer + QStringLiteral(".PDF")), 2);
    EXPECT_TRUE(run->isEnabled());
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
