/*
 * Lets a user pick a form field and shift or resize it, keeping each change as a rectangle in a
 * shared correction set. The frame loads a private copy of the document's layout, and Init lists
 * its fields and lays out the pages. Picking a field opens it in the position editor; the spin
 * boxes then write RectNew into the set, and the editor is recoloured and moved from that.
 * UpdateFieldsCorrect brings the page rectangles in line with the set. LoadDocument has to be
 * followed by Init, because the list keeps raw pointers to the loaded fields.
 */
#include "layoutlib/print/corrections/FieldsCorrectEditor.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <utility>

namespace formqel {

namespace {

// The library's message box answers (the Windows numbers).
constexpr int YesNoButtons = 4, SecondDefault = 0x100, YesAnswer = 6;

// The page or figure holding Element directly.
TKVD2FigureDefinition* parentFigure(TKVD2FormulDesign* Design, TKVD2BasicGraph* Element)
{
    // Pages are searched before figures, so an element found in both is reported under its page.
    // Null entries are skipped, and an element held by neither gives null.
    for (int i = 0; i < Design->PageDefCount(); ++i)
        if (TKVD2PageDefinition* p = Design->GetPageDef(i); p && p->IndexOfElement(Element) >= 0)
            return p;
    for (int i = 0; i < Design->FigureDefCount(); ++i)
        if (TKVD2FigureDefinition* f = Design->GetFigureDef(i); f && f->IndexOfElement(Element) >= 0)
            return f;
    return nullptr;
}

// The symbol is added only when it differs from the display symbol and contains an underscore:
// display "12" with symbol "P_12" gives "12 (P_12)", while symbol "P12" gives just "12". An empty
// display symbol falls back to the symbol.
QString fieldCaption(const TKVD2FieldDefinition* Field)
{
    if (Field->DisplaySymbol.isEmpty())
        return Field->Symbol;
    if (Field->DisplaySymbol != Field->Symbol && Field->Symbol.contains(QLatin1Char('_')))
        return Field->DisplaySymbol + QStringLiteral(" (") + Field->Symbol + QLatin1Char(')');
    return Field->DisplaySymbol;
}

QLabel* infoIcon(QWidget* Parent, const char* Hint)
{
    auto* l = new QLabel(Parent);
    l->setPixmap(Parent->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(14, 14));
    l->setToolTip(QString::fromUtf8(Hint));
    return l;
}

}  // namespace

// ---- the corrected fields' rectangles -------------------------------------------------------------

void TKVD2CorrectFieldRectangle::Paint(TPaintParams* pp)
{
    auto* pen = AttributeOf<TKVD2Pen>();
    auto* brush = AttributeOf<TKVD2Brush>();
    if (VisibleMouseFrame()) {
        // under the mouse a field rectangle like the others: its look made again
        Exclude(bgs_transform);
        // The flag is cleared on the pen and brush too, since the aqua branch below may have
        // recoloured them on an earlier paint and their look has to be derived again.
        if (pen)
            pen->Exclude(bgs_transform);
        if (brush)
            brush->Exclude(bgs_transform);
        if (Transform(pp))
            TKVD2FieldRectangle::Paint(pp);
        return;
    }
    if (!Transform(pp) || !CheckPaint(pp) || !pp || !pp->MetaGraphic)
        return;
    // Fetched again because the pointers above were read before Transform ran. The highlight needs
    // both, so nothing is drawn if either is absent.
    pen = AttributeOf<TKVD2Pen>();
    brush = AttributeOf<TKVD2Brush>();
    if (!pen || !brush)
        return;
    // TColor keeps blue in the high byte, so 0xFFFF00 is blue FF, green FF, red 00. The same aqua
    // is written 0x00FFFF in the QRgb constants, where red comes first.
    constexpr TColor aqua = 0xFFFF00;  // blue, green, red
    brush->Color = aqua;
    brush->Style = bsSolid;
    // The colours are set first and the flag cleared after, so that TransformAttributes below
    // works from the new values.
    brush->Exclude(bgs_transform);
    // The pen's style is a bit mask, so the solid style goes in as a shifted bit, unlike the
    // brush's plain value above.
    pen->Style = quint16(1u << psSolid);
    pen->Color = aqua;
    pen->Exclude(bgs_transform);
    if (TransformAttributes(pp))
        PaintHighlight(pp);
}

// ---- the position editor ------------------------------------------------------------------------

TKVD2VCLCustomFieldsCorrectPositionEditor::TKVD2VCLCustomFieldsCorrectPositionEditor(QWidget* Parent)
    : TKVD2VCLCustomDocumentsEditor(Parent)
{
    setObjectName(QStringLiteral("FieldsCorrectPositionEditor"));
    FEditorFrame = 0;  // the field's panel has no bevels
}

TKVD2VCLCustomFieldsCorrectPositionEditor::~TKVD2VCLCustomFieldsCorrectPositionEditor()
{
    // The timer goes first so that no tick can reach an editor already being taken down.
    delete FBlinkTimer;
    FBlinkTimer = nullptr;
    // Gives back the reference held on the set.
    SetFieldsCorrect(nullptr);
}

void TKVD2VCLCustomFieldsCorrectPositionEditor::SetFieldsCorrect(TKVD2CustomFieldsCorrect* Correct)
{
    // Setting the same set again leaves the reference count alone. Otherwise the new set is
    // referenced before the old one is released, so letting go of the old one cannot take the new
    // one with it.
    if (Correct == FFieldsCorrect)
        return;
    if (Correct)
        AddRefBasic(Correct);
    if (FFieldsCorrect)
        ReleaseBasic(FFieldsCorrect, true);
    FFieldsCorrect = Correct;
}

TKVD2CustomFieldCorrect* TKVD2VCLCustomFieldsCorrectPositionEditor::FieldCorrect(TKVD2FieldDefinition* Field) const
{
    // Corrections are found by symbol, not by field object, so fields with the same symbol in
    // several definitions share one correction.
    return FFieldsCorrect && Field ? FFieldsCorrect->FieldCorrectByFieldSymbol(Field->Symbol) : nullptr;
}

TRect TKVD2VCLCustomFieldsCorrectPositionEditor::OriginalRect(TKVD2FieldDefinition* Field, TKVD2VCLCustomPagePanel* Panel) const
{
    TPoints points;
    bool fieldRect = false;
    // A missing panel or field, or a field the panel has no points for, gives an empty rectangle.
    if (!Panel || !Field || !Panel->FindPointsForDataField(Field, points, fieldRect, false))
        return {};
    // Angles are in tenths of a degree, so 3600 is a full turn and needs no work, while 900 turns
    // the points by a quarter before their bounds are taken.
    if (Panel->RotateAngle() % 3600 != 0)
        RotatePoints(points, QPoint(0, 0), Panel->RotateAngle());
    return PointsBoundsRect(points);
}

TRect TKVD2VCLCustomFieldsCorrectPositionEditor::FieldRect(TKVD2FieldDefinition* Field, TKVD2VCLCustomPagePanel* Panel) const
{
    // A correction wins without looking at the panel, so its rectangle is returned even when Panel
    // is null.
    const TKVD2CustomFieldCorrect* c = FieldCorrect(Field);
    return c ? c->RectNew : OriginalRect(Field, Panel);
}

QRgb TKVD2VCLCustomFieldsCorrectPositionEditor::EditColor() const
{
    // QColor::rgb() carries an opaque alpha byte, so lime reads as 0xFF00FF00; the mask brings it
    // to 0x00FF00, which compares equal to CorrectLime.
    return Editor() ? Editor()->Color().rgb() & 0xFFFFFF : 0xFFFFFF;
}

bool TKVD2VCLCustomFieldsCorrectPositionEditor::OpenEdit(TKVD2VCLCustomPagePanel* Panel, TKVD2FieldDefinition* Field,
                                                         bool ByMouse)
{
    // the frame hears of the opening once the field is taken
    const auto told = std::exchange(OnEditOpen, nullptr);
    // OnEditOpen is empty during this call, so the base has no handler to tell while FEditField
    // still holds its earlier value.
    const bool opened = TKVD2VCLCustomDocumentsEditor::OpenEdit(Panel, Field, ByMouse);
    if (Editor()) {
        if (!FBlinkTimer) {
            FBlinkTimer = new QTimer(this);
            FBlinkTimer->setInterval(1000);
            connect(FBlinkTimer, &QTimer::timeout, this, [this] { Blink(); });
        }
        // Starting a running timer begins its interval again, so the lime set below stays for a
        // full second before the first blink.
        FBlinkTimer->start();
        // The constants have a zero alpha byte, but QColor::fromRgb ignores alpha and makes the
        // colour opaque.
        Editor()->SetColor(QColor::fromRgb(CorrectLime));
        Editor()->ColorEdit = QColor::fromRgb(CorrectLime);
    }
    // Put back before the failure return, so a field that cannot be opened does not cost the frame
    // its handler.
    OnEditOpen = told;
    if (!opened) {
        FEditField = nullptr;
        FEditPanel = nullptr;
        return false;
    }
    FEditField = Field;
    // The panel is asked of the base rather than taken from the argument, which is null when the
    // field was picked from the list.
    FEditPanel = EditPagePanel();
    UpdateEditorPosition(FEditPanel);
    // Called last because the frame's handler reads EditField and EditPanel to fill its controls.
    if (OnEditOpen)
        OnEditOpen(FEditPanel, Field);
    return true;
}

bool TKVD2VCLCustomFieldsCorrectPositionEditor::CloseEdit()
{
    // Cleared before the base closes, so a close handler run from inside it already finds no open
    // field and the frame empties its controls.
    FEditField = nullptr;
    FEditPanel = nullptr;
    if (FBlinkTimer)
        FBlinkTimer->stop();
    const bool closed = TKVD2VCLCustomDocumentsEditor::CloseEdit();
    // The correction itself stays in the set; only the page rectangles are brought up to date.
    UpdateFieldsCorrect();
    RepaintAll();
    return closed;
}

void TKVD2VCLCustomFieldsCorrectPositionEditor::Blink()
{
    TKVD2VCLCustomEdit* editor = Editor();
    if (!editor)
        return;
    // The colour shown is the only blink state, so each tick swaps within its own pair: lime and
    // green before a move, aqua and blue after it. Once UpdateEditorPosition sets aqua, the next
    // tick gives blue without any further flag. Other colours are left as they are.
    switch (editor->Color().rgb() & 0xFFFFFF) {
    case CorrectGreen: editor->SetColor(QColor::fromRgb(CorrectLime)); break;
    case CorrectLime: editor->SetColor(QColor::fromRgb(CorrectGreen)); break;
    case CorrectBlue: editor->SetColor(QColor::fromRgb(CorrectAqua)); break;
    case CorrectAqua: editor->SetColor(QColor::fromRgb(CorrectBlue)); break;
    default: break;
    }
}

void TKVD2VCLCustomFieldsCorrectPositionEditor::UpdateEditorPosition(TKVD2VCLCustomPagePanel* Panel)
{
    TKVD2VCLCustomEdit* editor = Editor();
    if (!editor)
        return;
    // Without a panel the editor's parent widget is tried; if that is not a page panel either,
    // Panel stays null and OriginalRect returns an empty rectangle.
    if (!Panel)
        Panel = dynamic_cast<TKVD2VCLCustomPagePanel*>(editor->parentWidget());
    TKVD2FieldDefinition* field = EditFieldDef();
    // the user moves the field here, never types into it
    editor->setEnabled(false);
    const TRect o = OriginalRect(field, Panel);
    const TKVD2CustomFieldCorrect* c = FieldCorrect(field);
    const TRect r = c ? c->RectNew : o;
    // The rectangles are compared, not the mere presence of a correction, so a field moved away
    // and then back to its exact place turns lime again.
    const QColor colour = QColor::fromRgb(r == o ? CorrectLime : CorrectAqua);
    editor->SetColor(colour);
    editor->ColorEdit = colour;
    PlaceEditor(Panel, r, r == o);
}

void TKVD2VCLCustomFieldsCorrectPositionEditor::UpdatePanels()
{
    // The base rebuilds first, so that the rectangles are matched and painted on the panels as
    // they now stand.
    TKVD2VCLCustomDocumentsEditor::UpdatePanels();
    UpdateFieldsCorrect();
    RepaintAll();
}

void TKVD2VCLCustomFieldsCorrectPositionEditor::UpdateFieldsCorrect()
{
    // Counts each call, including those that find nothing to change.
    ++FRepaints;
    TKVD2VCLFormuls* formuls = Formuls();
    for (int d = 0; formuls && d < formuls->FormulDefCount(); ++d) {
        TKVD2FormulDesign* design = formuls->FormulDefinition(d) ? formuls->FormulDefinition(d)->FormulDesign() : nullptr;
        TKVD2DataFieldsDefinitions* defs = design ? design->FieldsDefinitions() : nullptr;
        bool changed = false;
        for (int i = 0; defs && i < defs->Count(); ++i) {
            TKVD2FieldDefinition* f = defs->Fields(i);
            const TKVD2CustomFieldCorrect* c = FieldCorrect(f);
            TKVD2FigureDefinition* figure = nullptr;
            bool shown = false;
            std::vector<int> ids;
            // The IDs are copied out first because the loop below can remove IDs from the field's
            // own list.
            for (int j = 0; j < f->GraphicElementCount(); ++j)
                ids.push_back(f->GetGraphicElementID(j));
            for (const int id : ids) {
                TKVD2BasicGraph* e = design->GetElementByID(id);
                if (!e)
                    continue;
                // Remembers the parent of the last element that has one; a new rectangle is added
                // there, beside the field's own elements.
                if (TKVD2FigureDefinition* parent = parentFigure(design, e))
                    figure = parent;
                auto* rect = dynamic_cast<TKVD2CorrectFieldRectangle*>(e);
                if (!rect)
                    continue;
                // An existing rectangle is moved rather than replaced, so repeated calls do not
                // pile up rectangles. All its flags are cleared, and bgs_noSave has to be set
                // again at once or the rectangle would lose its mark against saving.
                if (c) {
                    rect->Exclude(~0u);
                    rect->Include(bgs_noSave);
                    rect->SetXY(RectToPoints(c->RectNew, false));
                    shown = true;
                } else {
                    // the correction is gone: so is its rectangle
                    f->GraphicElementIDRemove(id);
                    if (figure)
                        figure->ElementRemove(rect);
                    changed = true;
                }
            }
            // Reached when the field has a correction but no rectangle yet. A field with no
            // element placed on a page or figure gets none, as there is nowhere to put it.
            if (c && !shown && figure) {
                KRef<TKVD2CorrectFieldRectangle> rect(new TKVD2CorrectFieldRectangle(design));
                rect->Include(bgs_noSave);
                rect->SetXY(RectToPoints(c->RectNew, false));
                // The ID must be set before the field records it: this ID is how the next pass
                // finds the rectangle again and moves or removes it.
                rect->SetID(design->NewID());
                rect->FieldSymbol = f->Symbol;
                figure->AddElement(rect.get());
                f->AddGraphicElementID(rect->ID(), true);
                changed = true;
            }
        }
        // The index is dropped only when rectangles were added or removed; moving one leaves the
        // set of elements as it was.
        if (changed)
            defs->ForgetElementIndex();
    }
}

// ---- the frame ----------------------------------------------------------------------------------

TKVD2VCLCustomFieldsCorrectFrame::TKVD2VCLCustomFieldsCorrectFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("FieldsCorrectFrame"));
    setMinimumSize(600, 478);
    auto* root = new QHBoxLayout(this);
    FieldsCorrectPositionEditor = new TKVD2VCLFieldsCorrectPositionEditor(this);
    FieldsCorrectPositionEditor->AnglePages = 0;
    FieldsCorrectPositionEditor->Scale = -1;  // the pages fitted to the width
    FieldsCorrectPositionEditor->SetFormuls(&Formuls);
    root->addWidget(FieldsCorrectPositionEditor, 1);

    root->addWidget(BuildSidePanel());

    // Single shot at 500 ms: each change in PositionChanged restarts it, so a quick run of edits
    // leads to one redraw of the pages.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);

    // Connecting needs all the controls to exist. UpdateControls follows, and with no field open
    // it zeroes the boxes and disables the field controls.
    ConnectControls();
    UpdateControls();
}

// The side panel: the correction's name, the field, its position and size, the buttons.
QWidget* TKVD2VCLCustomFieldsCorrectFrame::BuildSidePanel()
{
    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("p_Right"));
    right->setFixedWidth(185 + 40);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    l_FormulName = new QLabel(QStringLiteral("Korekta dla:"), right);
    l_FormulName->setObjectName(QStringLiteral("l_FormulName"));
    l_FormulName->setWordWrap(true);
    column->addWidget(l_FormulName);
    // Adds a caption row, with an information icon if there is a hint, and then the control
    // itself. The buddy link makes the caption's Alt key move the focus to that control.
    const auto labelled = [&](const QString& Text, QWidget* Buddy, const char* Hint) {
        auto* row = new QHBoxLayout;
        auto* l = new QLabel(Text, right);
        l->setBuddy(Buddy);
        row->addWidget(l);
        row->addStretch();
        if (Hint)
            row->addWidget(infoIcon(right, Hint));
        column->addLayout(row);
        column->addWidget(Buddy);
    };
    e_CorrectName = new QLineEdit(right);
    e_CorrectName->setObjectName(QStringLiteral("e_CorrectName"));
    labelled(QStringLiteral("&Nazwa korekty:"), e_CorrectName,
             "1. Nadaj własną, unikalną nazwę korekty, która zostanie zapamiętana\nna liście dostępnych korekt dla "
             "wybranego formularza.");
    cb_FieldCaption = new QComboBox(right);
    cb_FieldCaption->setObjectName(QStringLiteral("cb_FieldCaption"));
    cb_FieldCaption->setMaxVisibleItems(20);
    labelled(QStringLiteral("&Pole formularza:"), cb_FieldCaption,
             "2. Wybierz pole formularza, którego pozycja będzie korygowana.\nWyboru można dokonać także klikając na "
             "rysunku formularza.\nWybrane pole będzie zaznaczone kolorem zielonym,\na po skorygowaniu będzie widoczne "
             "na niebiesko.");
    // Adds its rows to the same column, so the order of calls here is the order seen on screen.
    BuildPositionControls(right, column);
    b_FieldOK = new QToolButton(right);
    b_FieldOK->setObjectName(QStringLiteral("b_FieldOK"));
    b_FieldOK->setText(QStringLiteral("O&K"));
    b_Restore = new QToolButton(right);
    b_Restore->setObjectName(QStringLiteral("b_Restore"));
    b_Restore->setText(QStringLiteral("Przywróć &oryginalne parametry"));
    b_FieldOK->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b_Restore->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b_FieldOK->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b_Restore->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(b_FieldOK);
    column->addWidget(b_Restore);
    // Controls in this list are enabled only while a field is open; BuildPositionControls has
    // already put its labels and boxes there.
    FFieldControls << b_FieldOK << b_Restore;
    column->addStretch();
    auto* last = new QHBoxLayout;
    last->addWidget(new QLabel(QStringLiteral("4."), right));
    last->addStretch();
    last->addWidget(infoIcon(right, "4. Zapisz korektę lub anuluj."));
    column->addLayout(last);
    auto* buttons = new QHBoxLayout;
    b_ok = new QPushButton(QStringLiteral("Zapamiętaj"), right);
    b_ok->setObjectName(QStringLiteral("b_ok"));
    b_Cancel = new QPushButton(QStringLiteral("Anuluj"), right);
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    buttons->addWidget(b_ok);
    buttons->addWidget(b_Cancel);
    column->addLayout(buttons);
    return right;
}

// The field's position and size in 0.1 mm.
void TKVD2VCLCustomFieldsCorrectFrame::BuildPositionControls(QWidget* Right, QVBoxLayout* Column)
{
    auto* place = new QGridLayout;
    const auto spin = [&](const char* Name) {
        auto* s = new QSpinBox(Right);
        s->setObjectName(QString::fromLatin1(Name));
        // The limits are plus and minus 214748364, so a single value times 10 is at most
        // 2147483640 and still fits an int.
        s->setRange(INT_MIN / 10, INT_MAX / 10);  // 0.1 mm as the layout's 0.01 mm allow
        s->setSingleStep(5);
        return s;
    };
    e_LeftPosition = spin("e_LeftPosition");
    e_TopPosition = spin("e_TopPosition");
    e_Width = spin("e_Width");
    e_Height = spin("e_Height");
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("Pozycja pola:"), Right));
    title->addStretch();
    title->addWidget(infoIcon(Right, "3. Skoryguj pozycję i/lub wielkość pola formularza.\nWszystkie pola skorygowane "
                                     "będą wyświetlane jako niebieskie prostokąty.\n\nNastępnie wybierz kolejne pole do "
                                     "skorygowania lub zapisz korektę."));
    Column->addLayout(title);
    // Shared by reference with the lambda, which moves it on after placing the unit label: X takes
    // row 0, Y row 1, the size heading row 2, width row 3 and height row 4.
    int row = 0;
    const auto line = [&](const QString& Text, QSpinBox* Box) {
        auto* l = new QLabel(Text, Right);
        l->setBuddy(Box);
        place->addWidget(l, row, 0);
        place->addWidget(Box, row, 1);
        place->addWidget(new QLabel(QStringLiteral("0,1 mm"), Right), row++, 2);
        FFieldControls << l << Box;
    };
    line(QStringLiteral("&X"), e_LeftPosition);
    line(QStringLiteral("&Y"), e_TopPosition);
    place->addWidget(new QLabel(QStringLiteral("Wielkość pola:"), Right), row++, 0, 1, 3);
    line(QStringLiteral("&Szerokość"), e_Width);
    line(QStringLiteral("&Wysokość"), e_Height);
    Column->addLayout(place);
}

void TKVD2VCLCustomFieldsCorrectFrame::ConnectControls()
{
    TKVD2VCLFieldsCorrectPositionEditor* editor = FieldsCorrectPositionEditor;
    editor->OnEditOpen = [this](TKVD2VCLCustomPagePanel*, TKVD2FieldDefinition*) { UpdateControls(); };
    editor->OnEditClose = [this](TKVD2VCLCustomPagePanel*, TKVD2FieldDefinition*) { UpdateControls(); };
    connect(e_CorrectName, &QLineEdit::textChanged, this, [this](const QString& Text) {
        // the name alone is no change to ask about on closing
        if (!IsUpdateFrame && FieldsCorrect())
            FieldsCorrect()->Title = Text;
    });
    // activated comes only from a choice by the user, so the setCurrentIndex calls in Init and
    // UpdateControls do not open a field.
    connect(cb_FieldCaption, &QComboBox::activated, this, [this, editor](int Item) {
        if (IsUpdateFrame)
            return;
        auto* field = static_cast<TKVD2FieldDefinition*>(cb_FieldCaption->itemData(Item).value<void*>());
        if (!field)
            return;
        // With no panel given, the editor finds the first page holding the field.
        editor->OpenEdit(nullptr, field, false);
        // Needed when the opening fails: no handler is called then, and this clears the choice in
        // the list again.
        UpdateControls();
        if (editor->Editor())
            editor->ensureWidgetVisible(editor->Editor());
    });
    // valueChanged is also sent for values set by code; PositionChanged tells them apart by
    // IsUpdateFrame.
    for (QSpinBox* s : {e_LeftPosition, e_TopPosition, e_Width, e_Height})
        connect(s, &QSpinBox::valueChanged, this, [this] { PositionChanged(); });
    connect(Timer1, &QTimer::timeout, this, [editor] {
        editor->UpdateFieldsCorrect();
        editor->RepaintAll();
    });
    // OK only closes the editor, as each change was written to the set when it was made.
    connect(b_FieldOK, &QToolButton::clicked, this, [editor] { editor->CloseEdit(); });
    connect(b_Restore, &QToolButton::clicked, this, [this, editor] {
        TKVD2FieldDefinition* field = editor->EditField();
        // The correction has to leave the set before the calls below, which read the set: they
        // then drop the rectangle, put the editor back in lime on the original place and reload
        // the original numbers.
        if (TKVD2CustomFieldCorrect* c = editor->FieldCorrect(field))
            FieldsCorrect()->RemoveFieldCorect(c);
        editor->UpdateFieldsCorrect();
        editor->UpdateEditorPosition(editor->EditPanel());
        editor->RepaintAll();
        UpdateControls();
    });
    connect(b_ok, &QPushButton::clicked, this, [this] {
        // Without a save handler the button does nothing and Modified keeps its value.
        if (OnSaveCorrect) {
            OnSaveCorrect(this);
            Modified = false;
        }
    });
    connect(b_Cancel, &QPushButton::clicked, this, [this] {
        // Closing the window goes through its own close query. A frame that is itself the top
        // window is left open.
        if (QWidget* w = window(); w != this)
            w->close();
    });
}

void TKVD2VCLCustomFieldsCorrectFrame::SetFieldsCorrect(TKVD2CustomFieldsCorrect* Correct)
{
    FieldsCorrectPositionEditor->SetFieldsCorrect(Correct);
    if (Correct) {
        // The flag keeps textChanged from writing the text back into the title. A null set leaves
        // the name box as it was.
        IsUpdateFrame = true;
        e_CorrectName->setText(Correct->Title);
        IsUpdateFrame = false;
    }
}

// The editor points at the Formuls member, and members are destroyed before QWidget deletes its
// children, so leaving the editor to Qt would let it outlive its document.
TKVD2VCLCustomFieldsCorrectFrame::~TKVD2VCLCustomFieldsCorrectFrame()
{
    // the editor goes before the document it shows
    delete FieldsCorrectPositionEditor;
    FieldsCorrectPositionEditor = nullptr;
}

void TKVD2VCLCustomFieldsCorrectFrame::LoadDocument(TKVD2FormulData* Document)
{
    // Closing comes before Clear because the open field belongs to Formuls and CloseEdit still
    // walks its definitions.
    FieldsCorrectPositionEditor->CloseEdit();
    Formuls.Clear();
    // Held for as long as the pages are shown, because the text callback set below keeps only a
    // raw pointer to the document.
    FSource = KRef<TKVD2FormulData>(Document);
    TKVD2FormulDefinition* source = Document ? Document->FormulDefinition() : nullptr;
    // A document without a definition leaves Formuls empty, so Init then lists no fields.
    if (!source)
        return;
    const QString layout = source->LoadedXML;
    // Whatever symbol and version are asked for, the answer is this document's own layout,
    // captured by value. The plain text is tried first, then the same text inside a root element;
    // if neither gives a design, Out is left untouched.
    Formuls.OnGetFormulDefinition = [layout](TKVD2VCLFormuls*, const QString&, const QString&, TKVD2FormulDefinition*& Out) {
        // the layout text as the host gave it, or the definition's element alone
        for (const QString& text : {layout, QStringLiteral("<root>") + layout + QStringLiteral("</root>")}) {
            auto* def = new TKVD2FormulDefinition();  // the list that takes it holds the reference
            if (def->LoadFromStrings(text) && def->FormulDesign()) {
                Out = def;
                return;
            }
            delete def;
        }
    };
    TRDefaultParams params;
    Document->GetDefaultParams(params);
    // Only the document's ID, definition symbol, version and number and date formats go into this
    // text; the field values are reached through the callbacks below.
    Formuls.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(Document->DocID(), Document->FormulDefSymbol,
                                                            Document->FormulDefVersion, params.DecimalChar,
                                                            params.ThousandChar, params.DateChar, params.DateFormat));
    // Cleared so that a later load cannot be answered with this document's layout.
    Formuls.OnGetFormulDefinition = nullptr;
    // the pages show the document's own values; the field being corrected its text
    TKVD2FormulData* source0 = Document;
    for (int d = 0; d < Formuls.FormulDefCount(); ++d)
        Formuls.FormulDefinition(d)->SetOnGetTextForField(
                [source0](TKVD2FormulDesign*, const QString& Symbol, int SubFieldID, const QString&, bool& Exist,
                          QString& Text, TRParamForFieldData& Param) {
                    TKVD2CustomFieldData* v = source0->FieldDataList().ItemBySymbol(Symbol);
                    Exist = v != nullptr;
                    Text = v ? v->GetValueVisible(SubFieldID) : QString();
                    Param = v ? v->ParamForFieldData : TRParamForFieldData{};
                });
    // Formulas are matched by symbol and copied into the first data set only; fields the source
    // document lacks keep what they have.
    if (TKVD2FormulData* copy = Formuls.FormulDataCount() > 0 ? Formuls.FormulData(0) : nullptr)
        for (int i = 0; i < copy->FieldDataList().Count(); ++i) {
            TKVD2CustomFieldData* to = copy->FieldDataList().Items(i);
            if (TKVD2CustomFieldData* from = Document->FieldDataList().ItemBySymbol(to->Symbol))
                to->SetFormula(from->Formula(0));
        }
}

void TKVD2VCLCustomFieldsCorrectFrame::Init()
{
    TKVD2VCLFieldsCorrectPositionEditor* editor = FieldsCorrectPositionEditor;
    IsUpdateFrame = true;
    cb_FieldCaption->clear();
    const int definitions = Formuls.FormulDefCount();
    for (int d = 0; d < definitions; ++d) {
        TKVD2FormulDefinition* def = Formuls.FormulDefinition(d);
        TKVD2DataFieldsDefinitions* fields = def && def->FormulDesign() ? def->FormulDesign()->FieldsDefinitions() : nullptr;
        for (int i = 0; fields && i < fields->Count(); ++i) {
            TKVD2FieldDefinition* f = fields->Fields(i);
            // A field without graphic elements has no place on a page that could be corrected.
            if (!f || f->GraphicElementCount() == 0)
                continue;
            // With several definitions the form's short caption goes in front, as in "A: 12", to
            // tell like-named fields apart.
            const QString caption = definitions > 1 ? def->ShortCaption + QStringLiteral(": ") + fieldCaption(f) : fieldCaption(f);
            // The field's address is the item's data; UpdateControls compares it with the open
            // field to select the right item.
            cb_FieldCaption->addItem(caption, QVariant::fromValue(static_cast<void*>(f)));
        }
    }
    cb_FieldCaption->setCurrentIndex(-1);
    IsUpdateFrame = false;
    editor->UpdatePanels();
    editor->UpdatePanelsPosition();
    if (TKVD2FormulDefinition* def = definitions > 0 ? Formuls.FormulDefinition(0) : nullptr)
        l_FormulName->setText(QStringLiteral("Korekta pól formularza:\n") +
                              (def->ShortCaption.isEmpty() ? def->Caption : def->ShortCaption));
    UpdateControls();
}

void TKVD2VCLCustomFieldsCorrectFrame::UpdateControls()
{
    // Filling the boxes sends change signals that come back here or to PositionChanged; the flag
    // stops both, so showing a field never creates a correction.
    if (IsUpdateFrame)
        return;
    IsUpdateFrame = true;
    TKVD2VCLFieldsCorrectPositionEditor* editor = FieldsCorrectPositionEditor;
    TKVD2FieldDefinition* field = editor->EditField();
    if (field) {
        for (int i = 0; i < cb_FieldCaption->count(); ++i)
            if (cb_FieldCaption->itemData(i).value<void*>() == field)
                cb_FieldCaption->setCurrentIndex(i);
        const TRect r = editor->FieldRect(field, editor->EditPanel());
        // Layout units of 0.01 mm become 0.1 mm, and the size counts both edges. Left 1000 and
        // Right 1490 give X 100 and width 490 / 10 + 1 = 50, which PositionChanged turns back into
        // 1000 and 1490. Division drops the last digit, so Left 1234 shows as 123 and is written
        // back as 1230.
        e_LeftPosition->setValue(r.Left / 10);
        e_TopPosition->setValue(r.Top / 10);
        e_Width->setValue((r.Right - r.Left) / 10 + 1);
        e_Height->setValue((r.Bottom - r.Top) / 10 + 1);
    } else {
        for (QSpinBox* s : {e_LeftPosition, e_TopPosition, e_Width, e_Height})
            s->setValue(0);
        cb_FieldCaption->setCurrentIndex(-1);
    }
    for (QWidget* w : FFieldControls)
        w->setEnabled(field != nullptr);
    IsUpdateFrame = false;
}

void TKVD2VCLCustomFieldsCorrectFrame::PositionChanged()
{
    TKVD2VCLFieldsCorrectPositionEditor* editor = FieldsCorrectPositionEditor;
    TKVD2FieldDefinition* field = editor->EditField();
    if (IsUpdateFrame || !field || !FieldsCorrect())
        return;
    TKVD2CustomFieldCorrect* c = editor->FieldCorrect(field);
    // The correction is made at the first real change, so a field that is only looked at adds
    // nothing to the set.
    if (!c) {
        KRef<TKVD2FieldCorrect> made(new TKVD2FieldCorrect(FieldsCorrect()->FormulDesign()));
        made->FieldSymbol = field->Symbol;
        FieldsCorrect()->Add(made.get());
        // The pointer is used after made has gone out of scope, so it relies on the set keeping
        // the object it was given.
        c = made.get();
    }
    const int L = e_LeftPosition->value(), T = e_TopPosition->value(), W = e_Width->value(), H = e_Height->value();
    // The far edges are inclusive, hence the minus 1: X 100 with width 50 ends at (100 + 50 - 1) *
    // 10 = 1490.
    c->RectNew = {L * 10, T * 10, (L + W - 1) * 10, (T + H - 1) * 10};
    // The open field's editor follows at once; the page rectangles wait for the timer below.
    editor->UpdateEditorPosition(editor->EditPanel());
    Timer1->start();  // the corrected fields are drawn again once the typing stops
    Modified = true;
}

bool TKVD2VCLCustomFieldsCorrectFrame::CloseQuery()
{
    if (!Modified)
        return true;
    // The question is whether to drop the changes, so Yes allows closing. The second button, No,
    // is the default, and pressing Enter by habit keeps the work.
    return ShowLibMessageBox(QStringLiteral("Czy anulować naniesione zmiany?"), QStringLiteral("UWAGA!"),
                             YesNoButtons | SecondDefault | MB_ICONQUESTION) == YesAnswer;
}

// ---- the dialog ---------------------------------------------------------------------------------

TFieldsCorrectPositionForm::TFieldsCorrectPositionForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("FieldsCorrectPositionForm"));
    setWindowTitle(QStringLiteral("Korekcja pozycji pól formularza"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    FieldsCorrectFrame = new TKVD2VCLCustomFieldsCorrectFrame(this);
    layout->addWidget(FieldsCorrectFrame);
    resize(702, 478);
}

void TFieldsCorrectPositionForm::closeEvent(QCloseEvent* Event)
{
    // Ignoring the event keeps the dialog open with its changes.
    if (!FieldsCorrectFrame->CloseQuery()) {
        Event->ignore();
        return;
    }
    // The base closeEvent is not called, because it would go through reject(), which here calls
    // close() again. done() sets the Rejected result directly.
    QDialog::done(QDialog::Rejected);
    Event->accept();
}

void TFieldsCorrectPositionForm::reject()
{
    // Escape and "Anuluj" ask first as well
    close();
}

}  // namespace formqel
