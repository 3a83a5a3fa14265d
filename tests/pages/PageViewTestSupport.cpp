/*
 * Loads fixture definitions into documents, paints and compares their pages, and opens whole sets
 * in real windows for tests to click through. Panels, views and edit managers are handed plain
 * pointers to a document, so the document has to outlive them; the teardown orders here follow
 * from that. Opening a set also changes state shared by the whole program, namely the command line
 * parameters, the window list and the folder cache, which the destructor of TOpenedPit37Set clears
 * again. Two such sets cannot be open together, because the constructor accepts exactly one listed
 * window.
 */
#include "PageViewTestSupport.h"

#include "pages/editing/FormulEditor.h"
#include "pages/view/FormulScrollBox.h"

#include <QApplication>

#include "TestSupport.h"

#include "base/QelUtils.h"
#include "formmodel/fields/FormulField.h"
#include "pages/view/FormulElements.h"
#include "pages/view/FormulPanel.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "sets/FormulUtils.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

QStringList FixtureDefinitionLines(const QString& Relative)
{
    QFile f(FixturePath(Relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Empty lines are kept, so a text ending in a line break gives an empty last entry. A file
    // that cannot be opened gives no lines at all, and the caller sees no other sign of it.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

std::unique_ptr<TFormulData> LoadFixtureDocument(const QString& Relative)
{
    auto doc = std::make_unique<TFormulData>();
    doc->LoadDefinition(FixtureDefinitionLines(Relative), 2, 1);
    doc->SetActive(true);
    return doc;
}

QImage RenderPage(TFormulData* Doc, int Page, double Zoom)
{
    TFormulPanel panel;
    panel.SetAALevel(1);
    panel.SetActivePage(Page);
    panel.SetFormulData(Doc);
    panel.SetScale(Zoom);
    // Elements are otherwise built only on a panel's first paint as a widget, and this panel is
    // never shown. The image size is read after SetScale, so it fits the zoomed page.
    panel.BuildElements();
    QImage image(panel.PagePixelSize(), QImage::Format_RGB32);
    QPainter p(&image);
    panel.PaintPage(p, QRect());
    return image;
}

::testing::AssertionResult MatchesGolden(const QImage& Actual, const QString& Name)
{
    const QString golden = FixturePath(QStringLiteral("pages/") + Name + QStringLiteral(".png"));
    // Only the value 1 rewrites the fixture; an unset variable reads as 0. In this mode nothing is
    // compared, so a pass says only that the file was saved.
    if (qEnvironmentVariableIntValue("TAVO_UPDATE_GOLDEN") == 1) {
        if (!Actual.save(golden))
            return ::testing::AssertionFailure() << "cannot write " << golden.toStdString();
        return ::testing::AssertionSuccess();
    }
    // One common format lets the scan lines be read as QRgb below. A missing golden file gives a
    // null image, which stays null here and is reported as a size mismatch.
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    const QImage actual = Actual.convertToFormat(QImage::Format_RGB32);
    const QString outDir = TestRootDir() + QStringLiteral("/golden");
    QDir().mkpath(outDir);
    const auto keep = [&](const QImage& Diff) {
        actual.save(outDir + QLatin1Char('/') + Name + QStringLiteral(".actual.png"));
        if (!Diff.isNull())
            Diff.save(outDir + QLatin1Char('/') + Name + QStringLiteral(".diff.png"));
    };
    if (expected.isNull() || expected.size() != actual.size()) {
        keep({});
        return ::testing::AssertionFailure() << Name.toStdString() << ": size " << actual.width() << "x"
                                             << actual.height() << " against the golden image "
                                             << golden.toStdString() << "; actual in " << outDir.toStdString();
    }
    QImage diff(actual.size(), QImage::Format_RGB32);
    diff.fill(Qt::white);
    qint64 off = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            // The largest single channel difference decides, not the sum: 30 in all three channels
            // gives 30 and passes, 41 in one channel counts.
            const int d = std::max({std::abs(qRed(a[x]) - qRed(e[x])), std::abs(qGreen(a[x]) - qGreen(e[x])),
                                    std::abs(qBlue(a[x]) - qBlue(e[x]))});
            if (d > 40) {
                ++off;
                diff.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    // Multiplied before dividing, in 64 bits, so the share is not lost to rounding: 1000 x 500
    // pixels allow 1000. Below 500 pixels in all the result is 0 and no pixel may be off.
    const qint64 allowed = qint64(actual.width()) * actual.height() * 2 / 1000;
    if (off <= allowed)
        return ::testing::AssertionSuccess();
    keep(diff);
    return ::testing::AssertionFailure() << Name.toStdString() << ": " << off << " pixels off (at most " << allowed
                                         << "); actual and diff in " << outDir.toStdString();
}

TEditingPage::TEditingPage(const QString& Relative)
{
    Doc = LoadFixtureDocument(Relative);
    Box = std::make_unique<TFormulScrollBox>();
    Box->resize(900, 600);
    Box->SetScale(100);
    Box->SetFormulData(Doc.get());
    Box->show();
    // Lets the view handle its show and layout events before the edit manager is attached to it.
    QApplication::processEvents();
    Manager = std::make_unique<TFormulEditManager>();
    Manager->SetFormulData(Doc.get());
    Manager->SetFormulScrollBox(Box.get());
    Box->setFocus();
}

// The manager goes first, as it was given both the view and the document, then the view, then the
// document. The destructor is defined here because the header only declares the view and manager
// types, and unique_ptr needs them complete to delete them.
TEditingPage::~TEditingPage()
{
    Manager.reset();
    Box.reset();
    Doc.reset();
}

TOpenedPit37Set::TOpenedPit37Set(const QString& Fixture)
    : Dir(std::make_unique<QTemporaryDir>(TestRootDir() + QStringLiteral("/window-XXXXXX")))
{
    SetFile = Dir->filePath(QStringLiteral("in.txt"));
    // The program works on a copy, so the fixture stays as it is. When copying fails, Main and
    // Window both stay null, which the destructor copes with.
    if (!QFile::copy(FixturePath(Fixture), SetFile))
        return;
    const QStringList arguments = {QStringLiteral("DTX=") + SetFile};
    SetCmdLineParams(arguments);
    Main = std::make_unique<TForm_MainFormFormul>(arguments);
    Main->FormCreate();
    if (FormWindowList().size() != 1)
        return;
    Window = FormWindowList().at(0);
    Window->resize(1280, 900);
    Window->show();
    QApplication::processEvents();
    // the set fills the window once it is shown
    if (!QTest::qWaitFor([this] { return !Main->SetPending(); }))
        Window = nullptr;
}

// Closes the windows and leaves the program's state as a fresh test finds it.
TOpenedPit37Set::~TOpenedPit37Set()
{
    Main.reset();
    for (TForm_FormWindow* w : FormWindowList())
        w->deleteLater();
    // Carries out the deleteLater calls now instead of waiting for an event loop. The windows are
    // thus gone before the shared state is reset and before Dir, destroyed after this body,
    // removes the folder.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetCmdLineParams({});
    MainFormCreated = false;
    ClearFormulFolderCache();
}

TFrame_FormulWindow* frameOf(const TOpenedPit37Set& Opened)
{
    if (!Opened.Window)
        return nullptr;
    Opened.Window->activateWindow();
    // A failure is recorded but does not stop the function, so the frame is returned even when the
    // window did not become active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(Opened.Window));
    TFrame_FormulWindow* frame = Opened.Window->FormulWindowFrame();
    frame->UpdateMenus();
    return frame;
}

// The ASSERT checks leave only this function; the calling test runs on unless it checks for a
// fatal failure itself.
void ClickField(TFormulScrollBox* View, TFormulData* D, const char* Symbol)
{
    TFormulField* f = D->FindField(QString::fromLatin1(Symbol));
    ASSERT_NE(f, nullptr) << Symbol;
    View->ScrollToPage(f->GetPage());
    // Scrolling may move or build pages, so pending events are handled before the panel is looked
    // up and its rectangle read.
    QApplication::processEvents();
    TFormulPanel* panel = View->FindPagePanel(f->GetPage());
    ASSERT_NE(panel, nullptr);
    QRect r;
    ASSERT_TRUE(panel->ElementRectOf(f->Element(), r)) << Symbol;
    QTest::mouseClick(panel, Qt::LeftButton, {}, r.center());
}

TFormulData* OpenReferenceSet(TFrame_FormulWindow& Reference, const QString& SetFile)
{
    QFile in(SetFile);
    if (!in.open(QIODevice::ReadOnly))
        return nullptr;
    // Empty lines are dropped here, unlike in FixtureDefinitionLines.
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!Reference.OpenData(QString(), &lines, {.Calculate = true}))
        return nullptr;
    return Reference.Documents().GetData(0);
}

int ExpectSameValues(TFormulData* Doc, TFormulData* Ref)
{
    int compared = 0;
    // The walk goes over Ref, so fields that only Doc has are not noticed. A missing twin is
    // recorded as a failure and the rest are still compared.
    for (int i = 0; i < Ref->Fields().Count(); ++i) {
        TFormulField* r = Ref->Fields().GetField(i);
        TFormulField* d = Doc->FindField(r->Symbol(), r->SubSymbol());
        EXPECT_NE(d, nullptr) << r->GetKey().toStdString();
        if (!d)
            continue;
        EXPECT_EQ(d->GetValueText(), r->GetValueText()) << r->GetKey().toStdString();
        // Adds 0 or 1. Callers should check the total, since a reference with no computed values
        // would otherwise pass with nothing proved.
        compared += r->Calculated() && !r->GetValueText().isEmpty();
    }
    return compared;
}

int ExpectPageShowsComputed(TFormulPanel* Page)
{
    int shown = 0;
    for (int i = 0; i < Page->Elements().Count(); ++i) {
        auto* label = dynamic_cast<TFormulFieldLabel*>(Page->Elements().Items(i));
        // Elements that are no field labels, and labels without a control, end up as null and are
        // skipped.
        TFormulField* f = label && label->LabelControl() ? label->LabelControl()->Field : nullptr;
        if (!f || !f->Calculated())
            continue;
        EXPECT_EQ(label->LabelControl()->Caption(), f->GetShownText()) << f->GetKey().toStdString();
        shown += !f->GetVisibleText().isEmpty();
    }
    return shown;
}
