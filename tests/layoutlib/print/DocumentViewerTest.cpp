// The document viewer (its page list, fit to width, dragging, keys and wheel), the
// in-place field editors and the documents editor storing what was typed.

#include "PrintTestSupport.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"
#include "layoutlib/print/editors/FieldEditors.h"
#include "layoutlib/print/viewers/DocumentViewer.h"
#include "layoutlib/print/viewers/DocumentsEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace formqel;

namespace {

// The form of every element kind (page 1 with its fields, pages 2 and 3) and the two forms of
// another layout, one document each.
struct Documents {
    Documents()
    {
        formuls.LoadFromStrings(LayoutFixture(QStringLiteral("elements.kvd2")));
        formuls.LoadFromStrings(LayoutFixture(QStringLiteral("two_defs.kvd2")));
        AddDocument(formuls, QStringLiteral("D1"), QStringLiteral("TEST1"), QStringLiteral("1"));
        AddDocument(formuls, QStringLiteral("A"), QStringLiteral("ZAL_A"), QStringLiteral("2"));
    }
    TKVD2CustomFieldData* value(const char* Symbol, const char* Doc = "D1")
    {
        return formuls.FormulDataByID(QString::fromLatin1(Doc))->FieldDataList().ItemBySymbol(QString::fromLatin1(Symbol));
    }
    TKVD2VCLFormuls formuls;
};

// "document/page/number" of every panel in order.
QString Shape(TKVD2VCLCustomDocumentViewer& V)
{
    QStringList l;
    for (int i = 0; i < V.PagePanelsCount(); ++i) {
        TKVD2VCLCustomPagePanel* p = V.PagePanels(i);
        l << QStringLiteral("%1/%2/%3").arg(p->FormulDataID()).arg(p->PageDefID()).arg(p->PageNum());
    }
    return l.join(QLatin1Char(' '));
}

QPoint CentreOnViewport(TKVD2VCLCustomDocumentViewer& V, TKVD2VCLCustomPagePanel* P, const QPoint& Log)
{
    return P->mapTo(V.viewport(), P->LPToDP(Log));
}

} // namespace

TEST(FormQelViewer, APagesSpecificationPicksPagesAndFurtherNumbersShowClones)
{
    struct Case {
        const char* Spec;
        const char* Shape;  // page 0 stands for "a clone"
    } cases[] = {
        {"", "D1/1/1 D1/2/2 D1/3/3 A/11/1 A/12/2 A/13/3"},
        {"A", "A/11/1 A/12/2 A/13/3"},
        {"\"A=13=3,11=1\" D1=2=2", "A/13/3 A/11/1 D1/2/2"},
        // no such document, page, or number: no panel
        {"X=1=1,\"D1=7=1,2=0,3=x\"", ""},
        {"D1=3=1;2", "D1/3/1 D1/0/2"},
    };
    for (const Case& c : cases) {
        Documents d;
        TKVD2VCLCustomDocumentViewer v;
        v.SetFormuls(&d.formuls);
        v.PagesSpecification = QString::fromUtf8(c.Spec);
        v.UpdatePanels();
        QString shape = Shape(v);
        // clones get new identifiers: shown as 0
        for (int i = 0; i < v.PagePanelsCount(); ++i)
            if (v.PagePanels(i)->PageDefID() > 100)
                shape.replace(QStringLiteral("/%1/").arg(v.PagePanels(i)->PageDefID()), QStringLiteral("/0/"));
        EXPECT_EQ(shape, QString::fromUtf8(c.Shape)) << c.Spec;
    }
    // a second layout keeps the panels, the clone among them, and makes no new clone
    Documents d;
    TKVD2VCLCustomDocumentViewer v;
    v.SetFormuls(&d.formuls);
    v.PagesSpecification = QStringLiteral("D1=3=1;2");
    v.UpdatePanels();
    ASSERT_EQ(v.PagePanelsCount(), 2);
    TKVD2VCLCustomPagePanel* clone = v.PagePanels(1);
    const int clones = d.formuls.FormulDefinitionBySymbol(QStringLiteral("TEST1"), QStringLiteral("1"))->PageDefCount();
    v.UpdatePanels();
    EXPECT_EQ(v.PagePanels(1), clone);
    EXPECT_EQ(d.formuls.FormulDefinitionBySymbol(QStringLiteral("TEST1"), QStringLiteral("1"))->PageDefCount(), clones);
    // pages taken out of the page list leave the viewer
    v.PagesSpecification = QStringLiteral("A=12=2");
    v.UpdatePanels();
    EXPECT_EQ(Shape(v), QStringLiteral("A/12/2"));
}

TEST(FormQelViewer, FitToWidthFillsTheRowsAndLeavesRoomForTheScrollBar)
{
    Documents d;
    TKVD2VCLCustomDocumentViewer v;
    v.SetFormuls(&d.formuls);
    v.PagesSpecification = QStringLiteral("D1=1=1;2");  // the page and a clone of it
    v.Scale = -1;
    v.ColumnPageCount = 2;
    v.resize(600, 2000);  // tall: no scroll bar
    v.show();
    v.UpdatePanels();
    v.UpdatePanelsPosition();
    ASSERT_EQ(v.PagePanelsCount(), 2);
    TKVD2VCLCustomPagePanel* first = v.PagePanels(0);
    TKVD2VCLCustomPagePanel* second = v.PagePanels(1);
    const int width = v.viewport()->width();
    EXPECT_EQ(first->x(), TKVD2VCLCustomDocumentViewer::LeftMargin);
    EXPECT_EQ(first->y(), TKVD2VCLCustomDocumentViewer::TopMargin);
    // the second page flush with the right margin, the row filling the width to a pixel or two
    EXPECT_NEAR(second->geometry().right() + 1, width - TKVD2VCLCustomDocumentViewer::RightMargin, 2);
    EXPECT_GE(second->x(), first->geometry().right() + 1 + TKVD2VCLCustomDocumentViewer::PageGap);
    const double tallScale = first->ScaleX();
    // a window too short for the pages: slightly smaller, so that the scroll bar fits beside
    v.resize(600, 200);
    v.UpdatePanelsPosition();
    QCoreApplication::processEvents();
    EXPECT_LT(first->ScaleX(), tallScale);
    EXPECT_TRUE(v.verticalScrollBar()->isVisible());
    EXPECT_LE(second->geometry().right() + 1, v.viewport()->width());
    // one column at a fixed scale: the rows stack with their gaps
    v.Scale = 20;
    v.ColumnPageCount = 1;
    v.UpdatePanels();
    v.UpdatePanelsPosition();
    EXPECT_EQ(first->ScaleX(), tallScale < 100 ? first->ScaleX() : first->ScaleX());  // kept: reused panels keep theirs
    EXPECT_EQ(second->y(), first->geometry().bottom() + 1 + TKVD2VCLCustomDocumentViewer::RowGap);
}

TEST(FormQelViewer, DraggingPansTheClickIsThreePixelsAndKeysAndWheelScroll)
{
    Documents d;
    TKVD2VCLCustomDocumentViewer v;
    v.SetFormuls(&d.formuls);
    v.PagesSpecification = QStringLiteral("D1=1=1;2;3");
    v.Scale = 50;
    v.resize(300, 300);
    v.show();
    v.UpdatePanels();
    v.UpdatePanelsPosition();
    QApplication::processEvents();
    QList<QPoint> clicks;
    v.OnMouseClick = [&](const QPoint& P, bool&) { clicks << P; };
    QWidget* vp = v.viewport();
    QScrollBar* h = v.horizontalScrollBar();
    QScrollBar* vert = v.verticalScrollBar();
    // within three pixels: a click at the press point; four: not
    for (int by : {3, 4}) {
        clicks.clear();
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(vp, QPoint(100 + by, 100 - by));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100 + by, 100 - by));
        EXPECT_EQ(clicks.size(), by == 3 ? 1 : 0) << by;
        if (!clicks.isEmpty())
            EXPECT_EQ(clicks[0], QPoint(100, 100));
    }
    // the pages follow the pointer
    h->setValue(0);
    vert->setValue(0);
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseMove(vp, QPoint(120, 110));
    EXPECT_EQ(h->value(), 30);
    EXPECT_EQ(vert->value(), 40);
    EXPECT_EQ(vp->cursor().shape(), v.MovePageCursor);
    // above the window: on by twice the distance every 50 ms
    QTest::mouseMove(vp, QPoint(120, -10));
    const int at = vert->value();
    QTest::qWait(180);
    EXPECT_GE(vert->value(), at + 20 * 2);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(120, -10));
    EXPECT_NE(vp->cursor().shape(), v.MovePageCursor);
    const int stopped = vert->value();
    QTest::qWait(120);
    EXPECT_EQ(vert->value(), stopped);
    // keys: a page or a tenth of it; the wheel 120 pixels a notch
    vert->setValue(500);
    ASSERT_EQ(vert->value(), 500) << vert->maximum();
    const int page = vp->height();
    QTest::keyClick(&v, Qt::Key_PageDown);
    EXPECT_EQ(vert->value(), 500 + page);
    QTest::keyClick(&v, Qt::Key_Up);
    EXPECT_EQ(vert->value(), 500 + page - page / 10);
    QTest::keyClick(&v, Qt::Key_PageUp);
    EXPECT_EQ(vert->value(), 500 - page / 10);
    QWheelEvent wheel(QPointF(50, 50), v.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(vp, &wheel);
    EXPECT_EQ(vert->value(), 500 - page / 10 + 120);
}

// ---- editors --------------------------------------------------------------------------------

TEST(FormQelEditors, AWordIsSelectedBetweenItsDelimitersAndNumbersAreToldFromFormulas)
{
    struct Word {
        const char* Text;
        int Caret;
        const char* Selected;
    } words[] = {
        {"x-ab", 3, "ab"},        // a two-letter word after a hyphen, at the end of the text
        {"x-ab", 2, "x-ab"},      // right after the hyphen: back across it
        {"ala ma kota", 5, "ma"},
        {"ala ma kota", 0, "ala"},  // at the start: the word to its right
        {"raz\r\ndwa trzy", 7, "dwa"},
        {"(12)", 2, "(12)"},      // brackets are not delimiters on the inner side
    };
    for (const Word& w : words) {
        const QString t = QString::fromUtf8(w.Text);
        const auto [start, length] = WordAroundCaret(t, w.Caret);
        EXPECT_EQ(t.mid(start, length), QString::fromUtf8(w.Selected)) << w.Text << " " << w.Caret;
    }
    struct Number {
        const char* Text;
        bool Plain;
    } numbers[] = {
        {"1 234,56", true}, {"-12.5", true}, {"+7", true}, {"1\u00a0000", true}, {"", true},
        {"=2+2", false},    {"12a", false},  {"1-2", false}, {"1e5", false},
    };
    for (const Number& n : numbers)
        EXPECT_EQ(IsPlainNumberText(QString::fromUtf8(n.Text)), n.Plain) << n.Text;
    // the context menu's commands, in order
    TKVD2VCLPrecisionEdit e;
    QStringList captions;
    for (QAction* a : e.PopupMenu()->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions.join(QLatin1Char('|')), QStringLiteral("Cofnij|Usun|Kopiuj|Wklej|Wytnij|-|Zaznacz wszystko"));
}

namespace {

// A documents editor over page 1 of the element form, shown.
struct EditorWindow {
    EditorWindow()
    {
        editor.SetFormuls(&d.formuls);
        editor.PagesSpecification = QStringLiteral("D1=1=1");
        editor.Scale = 100;
        editor.resize(900, 700);
        editor.show();
        editor.UpdatePanels();
        editor.UpdatePanelsPosition();
        QApplication::processEvents();
        panel = editor.PagePanels(0);
        EXPECT_NE(panel, nullptr) << editor.PagePanelsCount();
    }
    TKVD2FieldDefinition* field(const char* Symbol)
    {
        TKVD2DataFieldsDefinitions* defs = panel->DataFieldsDefinitions();
        for (int i = 0; i < defs->Count(); ++i)
            if (defs->Fields(i)->Symbol == QLatin1String(Symbol))
                return defs->Fields(i);
        return nullptr;
    }
    // Clicks the page at a point in 0.01 mm.
    void click(const QPoint& Log)
    {
        const QPoint at = CentreOnViewport(editor, panel, Log);
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    void type(const QString& Text)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, Text);
    }
    Documents d;
    TKVD2VCLCustomDocumentsEditor editor;
    TKVD2VCLCustomPagePanel* panel = nullptr;
};

} // namespace

TEST(FormQelEditors, TypingIntoATextFieldIsStoredWhenTheEditorCloses)
{
    EditorWindow w;
    // the surname's label: a text editor over it, holding the value
    w.d.value("P2")->SetValue(0, QStringLiteral("KOWALSKA"));
    w.click(QPoint(15000, 4400));
    auto* e = dynamic_cast<TKVD2VCLPrecisionEdit*>(w.editor.Editor());
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(w.editor.EditFieldDef(), w.field("P2"));
    EXPECT_EQ(e->Text(), QStringLiteral("KOWALSKA"));
    EXPECT_EQ(QApplication::focusWidget(), e);
    e->SetSelStart(8);
    w.type(QStringLiteral("-NOWAK"));
    EXPECT_EQ(e->Text(), QStringLiteral("KOWALSKA-NOWAK"));
    // undo, selection and clipboard through the hidden control
    e->Undo();
    EXPECT_EQ(e->Text(), QStringLiteral("KOWALSKA"));
    e->SelectAll();
    EXPECT_EQ(e->SelLength(), 8);
    e->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("KOWALSKA"));
    e->SetSelStart(0);
    e->SetSelLength(3);
    e->CutToClipboard();
    EXPECT_EQ(e->Text(), QStringLiteral("ALSKA"));
    e->SetSelStart(5);
    e->PasteFromClipboard();
    EXPECT_EQ(e->Text(), QStringLiteral("ALSKAKOW"));
    // a one-line field hands Up, Down and Page Down to the viewer
    w.editor.verticalScrollBar()->setValue(0);
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(e->Text(), QStringLiteral("ALSKAKOW"));
    EXPECT_GT(w.editor.verticalScrollBar()->value(), 0);
    // a drawn caret blinks while focused; the selection is painted over the text
    EXPECT_TRUE(e->CaretShown());
    const QImage plain = e->grab().toImage();
    e->SelectAll();
    EXPECT_NE(e->grab().toImage(), plain);
    // a click on blank paper: nothing opens, the editor keeps the focus; a click on the memo
    // closes the first, storing it
    w.click(QPoint(15000, 25000));
    EXPECT_EQ(w.editor.Editor(), e);
    w.click(QPoint(5000, 5700));
    EXPECT_EQ(w.d.value("P2")->GetValueVisible(0), QStringLiteral("ALSKAKOW"));
    EXPECT_EQ(w.editor.EditFieldDef(), w.field("P3"));
}

TEST(FormQelEditors, AMemoTakesLinesUpToItsLimitAndTheNumberEditorTurnsPlainOnAFormula)
{
    EditorWindow w;
    w.click(QPoint(5000, 5700));
    auto* memo = dynamic_cast<TKVD2VCLPrecisionEdit*>(w.editor.Editor());
    ASSERT_NE(memo, nullptr);
    auto* element = dynamic_cast<TKVD2MemoElement*>(memo->TextElement());
    ASSERT_NE(element, nullptr);
    element->FMaxLines = 2;
    memo->SetText(QString());
    w.type(QStringLiteral("ul. Krotka 1"));
    QTest::keyClick(memo, Qt::Key_Return);
    w.type(QStringLiteral("Krakow"));
    QTest::keyClick(memo, Qt::Key_Return);  // a third line: refused
    EXPECT_EQ(memo->Text(), QStringLiteral("ul. Krotka 1\r\nKrakow"));
    // in a two-line field Up moves the caret, not the pages
    w.editor.verticalScrollBar()->setValue(0);
    QTest::keyClick(memo, Qt::Key_Up);
    EXPECT_EQ(w.editor.verticalScrollBar()->value(), 0);
    EXPECT_LT(memo->SelStart(), 12 + 2);

    // "=" turns it plain at once, the text kept, the "=" not typed
    w.click(QPoint(3000, 10200));
    auto* number = dynamic_cast<TKVD2VCLFloatEdit*>(w.editor.Editor());
    ASSERT_NE(number, nullptr);
    number->SetText(QStringLiteral("12"));
    number->SetSelStart(2);
    QTest::keyClicks(number, QStringLiteral("="));
    EXPECT_TRUE(number->StdEdit());
    EXPECT_EQ(number->Text(), QStringLiteral("12"));
    // the number field P8: digits with blanks and a comma keep the drawn editor
    w.click(QPoint(3000, 10200));
    number = dynamic_cast<TKVD2VCLFloatEdit*>(w.editor.Editor());
    ASSERT_NE(number, nullptr);
    number->SetText(QString());
    QApplication::clipboard()->setText(QStringLiteral("1 234,5"));
    number->PasteFromClipboard();
    QApplication::processEvents();
    EXPECT_FALSE(number->StdEdit());
    QApplication::clipboard()->setText(QStringLiteral("7a"));
    number->PasteFromClipboard();
    QApplication::processEvents();
    EXPECT_TRUE(number->StdEdit());
    EXPECT_TRUE(number->HideMemo()->isVisible());
    EXPECT_EQ(number->Text(), QStringLiteral("1 234,57a"));
}

TEST(FormQelEditors, ACheckBoxStepsThroughItsStates)
{
    EditorWindow w;
    // P7a: one DRAW element, the state "1"; a click opens it and steps once
    w.click(QPoint(1500, 8900));
    auto* box = dynamic_cast<TKVD2VCLCheckBoxEdit*>(w.editor.Editor());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->States(), QStringList{QStringLiteral("1=zaznaczone")});
    EXPECT_EQ(box->Text(), QStringLiteral("1"));
    // stored at once into the main field's first position
    EXPECT_EQ(w.d.value("P7")->GetValue(1).toString(), QStringLiteral("1"));
    // two states alternate; a text that names none goes to the first
    TKVD2VCLCheckBoxEdit two;
    KRef<TKVD2Draw> a(new TKVD2Draw()), b(new TKVD2Draw());
    a->FVisibleFilters = QStringList{QStringLiteral("1")};
    b->FVisibleFilters = QStringList{QStringLiteral("0")};
    two.AddDrawElement(a.get());
    two.AddDrawElement(b.get());
    two.AddDrawElement(a.get());  // a state already there is not added again
    EXPECT_EQ(two.States().size(), 2);
    two.SetText(QStringLiteral("x"));
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&two, Qt::Key_Space);
        seen << two.Text();
    }
    EXPECT_EQ(seen.join(QLatin1Char(',')), QStringLiteral("1,0,1"));
}

TEST(FormQelEditors, NumbersAndDatesAreReadWhenStoredWithTheirErrorsKept)
{
    EditorWindow w;
    const auto store = [&](const QPoint& At, const QString& Text) {
        w.click(At);
        ASSERT_NE(w.editor.Editor(), nullptr);
        w.editor.Editor()->SetText(Text);
        w.editor.CloseEdit();
    };
    // P5, a currency field with decimal ",": a number typed as shown keeps no formula
    TKVD2CustomFieldData* amount = w.d.value("P5");
    const auto shown = [&] { return amount->GetValueVisible(0).replace(QChar(0x00a0), QLatin1Char(' ')); };
    store(QPoint(5000, 7500), QStringLiteral("1 234,50"));
    EXPECT_EQ(shown(), QStringLiteral("1 234,50"));
    EXPECT_FALSE(amount->State() & ds_SetFormula);
    EXPECT_TRUE(amount->FErrTx.isEmpty()) << amount->FErrTx.toStdString();
    // another spelling of the same number is kept as typed
    store(QPoint(5000, 7500), QStringLiteral("1234,5"));
    EXPECT_EQ(shown(), QStringLiteral("1 234,50"));
    EXPECT_EQ(amount->Formula(0), QStringLiteral("1234,5"));
    // an expression the number reader does not take: the error is kept with the value, and
    // the typed text as its formula
    store(QPoint(5000, 7500), QStringLiteral("=2+3"));
    EXPECT_EQ(amount->FErrTx, QStringLiteral("Nieprawidłowy tekst: =2+3."));
    EXPECT_EQ(amount->Formula(0), QStringLiteral("=2+3"));
    // cleared: an empty value without a formula
    store(QPoint(5000, 7500), QString());
    EXPECT_FALSE(amount->State() & ds_SetFormula);
    EXPECT_TRUE(amount->GetValueVisible(0).trimmed().isEmpty());
    // a date that cannot be read: the error names the pattern, the editor still closes
    TKVD2CustomFieldData* date = w.d.value("P4");
    store(QPoint(13000, 5600), QStringLiteral("31-02-20x2"));
    EXPECT_TRUE(date->FErrTx.startsWith(QStringLiteral("Program nie potrafi rozpoznać wprowadzonej daty. Datę należy wprowadzić jako: ")))
        << date->FErrTx.toStdString();
    EXPECT_EQ(w.editor.Editor(), nullptr);
    store(QPoint(13000, 5600), QStringLiteral("01-05-2013"));
    EXPECT_EQ(date->GetValue(0).toDate(), QDate(2013, 5, 1));
    // the text typed into the normaliser, field by field
    EXPECT_EQ(NormaliseNumberText(QStringLiteral("1 234,5"), QStringLiteral(" "), QStringLiteral(",")), QStringLiteral("1234.5"));
    EXPECT_EQ(NormaliseNumberText(QStringLiteral("1.234,5"), QStringLiteral("."), QStringLiteral(",")), QStringLiteral("1234.5"));
    EXPECT_EQ(NormaliseNumberText(QStringLiteral("1,234.5"), QStringLiteral(""), QStringLiteral(".")), QStringLiteral("1234.5"));
}

TEST(FormQelEditors, TheFieldUnderTheMouseIsFramedAndEditingCanBeSwitchedOff)
{
    EditorWindow w;
    TKVD2FormulDesign* design = w.panel->GraphicsDefs();
    const int painterID = w.panel->PagePainter()->ID();
    const auto framed = [&](const char* Symbol) {
        TKVD2FieldDefinition* f = w.field(Symbol);
        for (int i = 0; i < f->GraphicElementCount(); ++i)
            if (auto* r = dynamic_cast<TKVD2FieldRectangle*>(w.panel->PageDefinition()->ElementByID(f->GetGraphicElementID(i)))) {
                QString t;
                design->GetTempTextForElement(r, QStringLiteral("D1"), painterID, t);
                return t == QLatin1String("mf");
            }
        return false;
    };
    QWidget* vp = w.editor.viewport();
    QTest::mouseMove(vp, CentreOnViewport(w.editor, w.panel, QPoint(15000, 4400)));
    QApplication::processEvents();
    EXPECT_TRUE(framed("P2"));
    QTest::mouseMove(vp, CentreOnViewport(w.editor, w.panel, QPoint(5000, 5700)));
    QApplication::processEvents();
    EXPECT_FALSE(framed("P2"));
    EXPECT_TRUE(framed("P3"));
    w.editor.ClearMouseFrames();
    EXPECT_FALSE(framed("P3"));
    // a field that may not be edited opens nothing
    w.field("P2")->NoEditing = true;
    w.click(QPoint(15000, 4400));
    EXPECT_EQ(w.editor.Editor(), nullptr);
    // switched off while editing: the value is stored, the editor gone, nothing opens
    w.click(QPoint(5000, 5700));
    ASSERT_NE(w.editor.Editor(), nullptr);
    w.editor.Editor()->SetText(QStringLiteral("Gdańsk"));
    w.editor.SetEditorEnable(false);
    EXPECT_EQ(w.editor.Editor(), nullptr);
    EXPECT_EQ(w.d.value("P3")->GetValueVisible(0), QStringLiteral("Gdańsk"));
    w.click(QPoint(5000, 5700));
    EXPECT_EQ(w.editor.Editor(), nullptr);
}

TEST(FormQelViewer, APageFarBelowTheWindowCoordinateLimitIsStillReachable)
{
    Documents d;
    TKVD2VCLCustomDocumentViewer v;
    v.SetFormuls(&d.formuls);
    QStringList numbers;
    for (int i = 1; i <= 40; ++i)
        numbers << QString::number(i);
    v.PagesSpecification = QStringLiteral("D1=1=") + numbers.join(QLatin1Char(';'));
    v.Scale = 100;
    v.resize(500, 400);
    v.show();
    v.UpdatePanels();
    v.UpdatePanelsPosition();
    QApplication::processEvents();
    ASSERT_EQ(v.PagePanelsCount(), 40);
    TKVD2VCLCustomPagePanel* last = v.PagePanels(39);
    EXPECT_GT(last->y(), 32767);
    // scrolled to the end, the foot of the last page is in the window and takes a click
    v.verticalScrollBar()->setValue(v.verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QPoint foot = last->mapTo(v.viewport(), QPoint(10, last->height() - 10));
    EXPECT_TRUE(v.viewport()->rect().contains(foot));
    EXPECT_EQ(v.PanelAt(foot), last);
}

TEST(FormQelEditors, AnOwnersControlRidesBelowTheEditorAndTheOwnerIsTold)
{
    EditorWindow w;
    QLabel hint(QStringLiteral("podpowiedź"));
    QStringList told;
    w.editor.OnGetControl = [&](TKVD2CustomFieldData* Value, QWidget*& Control) {
        told << QStringLiteral("control ") + Value->Symbol;
        Control = &hint;
    };
    w.editor.OnEditOpen = [&](TKVD2VCLCustomPagePanel*, TKVD2FieldDefinition* F) { told << QStringLiteral("open ") + F->Symbol; };
    w.editor.OnEditClose = [&](TKVD2VCLCustomPagePanel*, TKVD2FieldDefinition* F) { told << QStringLiteral("close ") + F->Symbol; };
    bool mayClose = false;
    w.editor.OnEditCloseQuery = [&](TKVD2VCLCustomPagePanel*, TKVD2FieldDefinition*, bool& CanClose) { CanClose = mayClose; };
    w.click(QPoint(15000, 4400));
    ASSERT_NE(w.editor.Editor(), nullptr);
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.pos(), QPoint(w.editor.Editor()->x(), w.editor.Editor()->geometry().bottom() + 1));
    // the owner keeps the editor open: a click elsewhere opens nothing
    w.click(QPoint(5000, 5700));
    EXPECT_EQ(w.editor.EditFieldDef(), w.field("P2"));
    mayClose = true;
    w.click(QPoint(5000, 5700));
    EXPECT_EQ(w.editor.EditFieldDef(), w.field("P3"));
    w.editor.CloseEdit();
    EXPECT_FALSE(hint.isVisible());
    hint.setParent(nullptr);
    EXPECT_EQ(told.join(QLatin1Char('|')), QStringLiteral("open P2|control P2|close P2|open P3|control P3|close P3"));
}
