#include "layoutlib/print/corrections/FieldsCorrectEditor.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"
#include "layoutlib/model/Kvd2Render.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace formqel {

namespace {

// The library's message box answers (the Windows numbers).
constexpr int YesNoButtons = 4, SecondDefault = 0x100, YesAnswer = 6;
constexpr int PageGap = 8;
constexpr int RenderDpi = 96;

TKVD2PageDefinition* pageOf(TKVD2BasicGraph* Element)
{
    for (TKVD2BasicGraph* e = Element; e; e = e->GetParentElement())
        if (auto* page = dynamic_cast<TKVD2PageDefinition*>(e))
            return page;
    return nullptr;
}

QString fieldCaption(const TKVD2FieldDefinition* Field)
{
    if (Field->DisplaySymbol.isEmpty())
        return Field->Symbol;
    if (Field->DisplaySymbol != Field->Symbol && Field->Symbol.contains(QLatin1Char('_')))
        return Field->DisplaySymbol + QStringLiteral(" (") + Field->Symbol + QLatin1Char(')');
    return Field->DisplaySymbol;
}

}  // namespace

// ---- the pages ----------------------------------------------------------------------------------

TKVD2VCLFieldsCorrectPositionEditor::TKVD2VCLFieldsCorrectPositionEditor(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("FieldsCorrectPositionEditor"));
    setMouseTracking(true);
    setMinimumWidth(200);
    FBlinkTimer = new QTimer(this);
    FBlinkTimer->setInterval(1000);
    connect(FBlinkTimer, &QTimer::timeout, this, [this] {
        switch (FEditColor) {
        case CorrectGreen:
            FEditColor = CorrectLime;
            break;
        case CorrectLime:
            FEditColor = CorrectGreen;
            break;
        case CorrectBlue:
            FEditColor = CorrectAqua;
            break;
        case CorrectAqua:
            FEditColor = CorrectBlue;
            break;
        default:
            break;
        }
        update(EditPanelRect().adjusted(-2, -2, 2, 2));
    });
}

TKVD2VCLFieldsCorrectPositionEditor::~TKVD2VCLFieldsCorrectPositionEditor()
{
    SetFieldsCorrect(nullptr);
}

void TKVD2VCLFieldsCorrectPositionEditor::SetFieldsCorrect(TKVD2CustomFieldsCorrect* Correct)
{
    if (Correct == FFieldsCorrect)
        return;
    if (Correct)
        AddRefBasic(Correct);
    if (FFieldsCorrect)
        ReleaseBasic(FFieldsCorrect, true);
    FFieldsCorrect = Correct;
    update();
}

void TKVD2VCLFieldsCorrectPositionEditor::SetDocument(TKVD2FormulData* Document)
{
    CloseEdit();
    FDocument = Document;
    FPages.clear();
    FFields.clear();
    TKVD2FormulDesign* design = Document ? Document->FormulDesign() : nullptr;
    if (design) {
        for (int i = 0; i < design->PageDefCount(); ++i) {
            TKVD2PageDefinition* pd = design->GetPageDef(i);
            if (!pd)
                continue;
            Page page;
            page.ID = pd->ID();
            page.Rect = pd->GetRect(nullptr, false);
            TKVD2PageRenderer renderer(design, page.ID);
            if (renderer.IsValid()) {
                TKVD2RenderOptions o;
                o.Dpi = RenderDpi;
                o.FormulDataID = Document->DocID();
                page.Image = renderer.RenderImage(o);
            }
            FPages.push_back(page);
        }
        if (TKVD2DataFieldsDefinitions* defs = design->FieldsDefinitions())
            for (int i = 0; i < defs->Count(); ++i) {
                TKVD2FieldDefinition* f = defs->Fields(i);
                TFieldPlace place;
                place.Field = f;
                bool first = true;
                for (int j = 0; f && j < f->GraphicElementCount(); ++j) {
                    TKVD2BasicGraph* e = design->GetElementByID(f->GetGraphicElementID(j));
                    TKVD2PageDefinition* pd = e ? pageOf(e) : nullptr;
                    if (!pd)
                        continue;
                    int at = -1;
                    for (size_t p = 0; p < FPages.size(); ++p)
                        if (FPages[p].ID == pd->ID())
                            at = int(p);
                    if (at < 0 || (!first && at != place.Page))
                        continue;  // the field is shown on the page of its first element
                    const TRect r = e->GetRect(nullptr, false);
                    place.Rect = first ? r : UnionRect(place.Rect, r);
                    place.Page = at;
                    first = false;
                }
                if (!first)
                    FFields.push_back(place);
            }
    }
    Layout();
    update();
}

double TKVD2VCLFieldsCorrectPositionEditor::PixPerUnit() const
{
    int widest = 1;
    for (const Page& p : FPages)
        widest = std::max(widest, p.Rect.Right - p.Rect.Left);
    return double(std::max(1, width() - 2 * PageGap)) / widest;
}

void TKVD2VCLFieldsCorrectPositionEditor::Layout()
{
    FPageTops.clear();
    int y = PageGap;
    const double k = PixPerUnit();
    for (const Page& p : FPages) {
        FPageTops.push_back(y);
        y += int((p.Rect.Bottom - p.Rect.Top) * k) + PageGap;
    }
    setMinimumHeight(y);
}

void TKVD2VCLFieldsCorrectPositionEditor::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Layout();
}

QPoint TKVD2VCLFieldsCorrectPositionEditor::ToWidget(int PageIndex, const QPoint& At) const
{
    if (PageIndex < 0 || PageIndex >= int(FPages.size()) || PageIndex >= int(FPageTops.size()))
        return {};
    const double k = PixPerUnit();
    const TRect& r = FPages[size_t(PageIndex)].Rect;
    return QPoint(PageGap + int((At.x() - r.Left) * k), FPageTops[size_t(PageIndex)] + int((At.y() - r.Top) * k));
}

TKVD2CustomFieldCorrect* TKVD2VCLFieldsCorrectPositionEditor::FieldCorrect(TKVD2FieldDefinition* Field) const
{
    return FFieldsCorrect && Field ? FFieldsCorrect->FieldCorrectByFieldSymbol(Field->Symbol) : nullptr;
}

TRect TKVD2VCLFieldsCorrectPositionEditor::OriginalRect(TKVD2FieldDefinition* Field) const
{
    for (const TFieldPlace& p : FFields)
        if (p.Field == Field)
            return p.Rect;
    return {};
}

TRect TKVD2VCLFieldsCorrectPositionEditor::FieldRect(TKVD2FieldDefinition* Field) const
{
    const TKVD2CustomFieldCorrect* c = FieldCorrect(Field);
    return c ? c->RectNew : OriginalRect(Field);
}

QRect TKVD2VCLFieldsCorrectPositionEditor::EditPanelRect() const
{
    for (const TFieldPlace& p : FFields)
        if (p.Field == FEditField) {
            const TRect r = FieldRect(FEditField);
            return QRect(ToWidget(p.Page, QPoint(r.Left, r.Top)), ToWidget(p.Page, QPoint(r.Right, r.Bottom)));
        }
    return {};
}

int TKVD2VCLFieldsCorrectPositionEditor::FieldAt(const QPoint& At) const
{
    for (size_t i = 0; i < FFields.size(); ++i) {
        const TRect r = FieldRect(FFields[i].Field);
        const QRect on(ToWidget(FFields[i].Page, QPoint(r.Left, r.Top)), ToWidget(FFields[i].Page, QPoint(r.Right, r.Bottom)));
        if (on.adjusted(-2, -2, 2, 2).contains(At))
            return int(i);
    }
    return -1;
}

bool TKVD2VCLFieldsCorrectPositionEditor::OpenEdit(TKVD2FieldDefinition* Field)
{
    const bool placed = std::any_of(FFields.begin(), FFields.end(), [&](const TFieldPlace& p) { return p.Field == Field; });
    if (!Field || !placed) {
        FEditField = nullptr;
        return false;
    }
    FEditField = Field;
    UpdateEditorPosition();
    FBlinkTimer->start();
    if (OnEditOpen)
        OnEditOpen();
    return true;
}

bool TKVD2VCLFieldsCorrectPositionEditor::CloseEdit()
{
    const bool was = FEditField != nullptr;
    FEditField = nullptr;
    FBlinkTimer->stop();
    UpdateFieldsCorrect();
    if (was && OnEditClose)
        OnEditClose();
    return was;
}

void TKVD2VCLFieldsCorrectPositionEditor::UpdateEditorPosition()
{
    if (!FEditField)
        return;
    // a field in its place blinks lime and green, a moved one aqua and blue
    FEditColor = FieldRect(FEditField) == OriginalRect(FEditField) ? CorrectLime : CorrectAqua;
    update();
}

void TKVD2VCLFieldsCorrectPositionEditor::UpdateFieldsCorrect()
{
    ++FRepaints;
    update();
}

void TKVD2VCLFieldsCorrectPositionEditor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const double k = PixPerUnit();
    for (size_t i = 0; i < FPages.size() && i < FPageTops.size(); ++i) {
        const Page& page = FPages[i];
        const QRect to(PageGap, FPageTops[i], int((page.Rect.Right - page.Rect.Left) * k),
                       int((page.Rect.Bottom - page.Rect.Top) * k));
        p.fillRect(to, Qt::white);
        if (!page.Image.isNull())
            p.drawImage(to, page.Image);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawRect(to.adjusted(0, 0, -1, -1));
    }
    for (size_t i = 0; i < FFields.size(); ++i) {
        const TFieldPlace& f = FFields[i];
        const TRect r = FieldRect(f.Field);
        const QRect on(ToWidget(f.Page, QPoint(r.Left, r.Top)), ToWidget(f.Page, QPoint(r.Right, r.Bottom)));
        if (f.Field == FEditField) {
            p.fillRect(on, QColor(FEditColor));
            continue;
        }
        if (FieldCorrect(f.Field)) {
            // a corrected field: an aqua highlight through which the page shows
            QColor aqua(CorrectAqua);
            p.setPen(aqua);
            aqua.setAlpha(90);
            p.setBrush(aqua);
            p.drawRect(on);
            p.setBrush(Qt::NoBrush);
        }
        if (int(i) == FHover) {
            p.setPen(QPen(QColor(0xFF, 0xC0, 0x00), 2));
            p.drawRect(on.adjusted(-1, -1, 1, 1));
        }
    }
}

void TKVD2VCLFieldsCorrectPositionEditor::mouseMoveEvent(QMouseEvent* Event)
{
    const int at = FieldAt(Event->position().toPoint());
    if (at != FHover) {
        FHover = at;
        setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void TKVD2VCLFieldsCorrectPositionEditor::leaveEvent(QEvent*)
{
    FHover = -1;
    update();
}

void TKVD2VCLFieldsCorrectPositionEditor::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    const int at = FieldAt(Event->position().toPoint());
    if (at >= 0)
        OpenEdit(FFields[size_t(at)].Field);
}

// ---- the frame ----------------------------------------------------------------------------------

TKVD2VCLCustomFieldsCorrectFrame::TKVD2VCLCustomFieldsCorrectFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("FieldsCorrectFrame"));
    setMinimumSize(600, 478);
    auto* root = new QHBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    FieldsCorrectPositionEditor = new TKVD2VCLFieldsCorrectPositionEditor(scroll);
    scroll->setWidget(FieldsCorrectPositionEditor);
    root->addWidget(scroll, 1);

    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("p_Right"));
    right->setFixedWidth(185 + 40);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    l_FormulName = new QLabel(QStringLiteral("Korekta dla:"), right);
    l_FormulName->setObjectName(QStringLiteral("l_FormulName"));
    l_FormulName->setWordWrap(true);
    column->addWidget(l_FormulName);
    const auto help = [right](const char* Hint) {
        auto* l = new QLabel(right);
        l->setPixmap(right->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(14, 14));
        l->setToolTip(QString::fromUtf8(Hint));
        return l;
    };
    const auto labelled = [&](const QString& Text, QWidget* Buddy, const char* Hint) {
        auto* row = new QHBoxLayout;
        auto* l = new QLabel(Text, right);
        l->setBuddy(Buddy);
        row->addWidget(l);
        row->addStretch();
        if (Hint)
            row->addWidget(help(Hint));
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
    auto* place = new QGridLayout;
    const auto spin = [&](const char* Name) {
        auto* s = new QSpinBox(right);
        s->setObjectName(QString::fromLatin1(Name));
        s->setRange(INT_MIN / 10, INT_MAX / 10);  // 0.1 mm as the layout's 0.01 mm allow
        s->setSingleStep(5);
        return s;
    };
    e_LeftPosition = spin("e_LeftPosition");
    e_TopPosition = spin("e_TopPosition");
    e_Width = spin("e_Width");
    e_Height = spin("e_Height");
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("Pozycja pola:"), right));
    title->addStretch();
    title->addWidget(help("3. Skoryguj pozycję i/lub wielkość pola formularza.\nWszystkie pola skorygowane będą "
                          "wyświetlane jako niebieskie prostokąty.\n\nNastępnie wybierz kolejne pole do skorygowania "
                          "lub zapisz korektę."));
    column->addLayout(title);
    int row = 0;
    const auto line = [&](const QString& Text, QSpinBox* Box) {
        auto* l = new QLabel(Text, right);
        l->setBuddy(Box);
        place->addWidget(l, row, 0);
        place->addWidget(Box, row, 1);
        place->addWidget(new QLabel(QStringLiteral("0,1 mm"), right), row++, 2);
        FFieldControls << l << Box;
    };
    line(QStringLiteral("&X"), e_LeftPosition);
    line(QStringLiteral("&Y"), e_TopPosition);
    place->addWidget(new QLabel(QStringLiteral("Wielkość pola:"), right), row++, 0, 1, 3);
    line(QStringLiteral("&Szerokość"), e_Width);
    line(QStringLiteral("&Wysokość"), e_Height);
    column->addLayout(place);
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
    FFieldControls << b_FieldOK << b_Restore;
    column->addStretch();
    auto* last = new QHBoxLayout;
    last->addWidget(new QLabel(QStringLiteral("4."), right));
    last->addStretch();
    last->addWidget(help("4. Zapisz korektę lub anuluj."));
    column->addLayout(last);
    auto* buttons = new QHBoxLayout;
    b_ok = new QPushButton(QStringLiteral("Zapamiętaj"), right);
    b_ok->setObjectName(QStringLiteral("b_ok"));
    b_Cancel = new QPushButton(QStringLiteral("Anuluj"), right);
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    buttons->addWidget(b_ok);
    buttons->addWidget(b_Cancel);
    column->addLayout(buttons);
    root->addWidget(right);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);

    TKVD2VCLFieldsCorrectPositionEditor* editor = FieldsCorrectPositionEditor;
    editor->OnEditOpen = [this] { UpdateControls(); };
    editor->OnEditClose = [this] { UpdateControls(); };
    connect(e_CorrectName, &QLineEdit::textChanged, this, [this](const QString& Text) {
        // the name alone is no change to ask about on closing
        if (!IsUpdateFrame && FieldsCorrect())
            FieldsCorrect()->Title = Text;
    });
    connect(cb_FieldCaption, &QComboBox::activated, this, [this, editor, scroll](int Item) {
        if (IsUpdateFrame)
            return;
        auto* field = static_cast<TKVD2FieldDefinition*>(cb_FieldCaption->itemData(Item).value<void*>());
        if (!field)
            return;
        editor->OpenEdit(field);
        UpdateControls();
        const QRect r = editor->EditPanelRect();
        if (!r.isEmpty())
            scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 20, r.height() / 2 + 20);
    });
    for (QSpinBox* s : {e_LeftPosition, e_TopPosition, e_Width, e_Height})
        connect(s, &QSpinBox::valueChanged, this, [this] { PositionChanged(); });
    connect(Timer1, &QTimer::timeout, this, [editor] { editor->UpdateFieldsCorrect(); });
    connect(b_FieldOK, &QToolButton::clicked, this, [editor] { editor->CloseEdit(); });
    connect(b_Restore, &QToolButton::clicked, this, [this, editor] {
        TKVD2FieldDefinition* field = editor->EditField();
        if (TKVD2CustomFieldCorrect* c = editor->FieldCorrect(field))
            FieldsCorrect()->RemoveFieldCorect(c);
        editor->UpdateFieldsCorrect();
        editor->UpdateEditorPosition();
        UpdateControls();
    });
    connect(b_ok, &QPushButton::clicked, this, [this] {
        if (OnSaveCorrect) {
            OnSaveCorrect(this);
            Modified = false;
        }
    });
    connect(b_Cancel, &QPushButton::clicked, this, [this] {
        if (QWidget* w = window(); w != this)
            w->close();
    });
    UpdateControls();
}

void TKVD2VCLCustomFieldsCorrectFrame::SetFieldsCorrect(TKVD2CustomFieldsCorrect* Correct)
{
    FieldsCorrectPositionEditor->SetFieldsCorrect(Correct);
    if (Correct) {
        IsUpdateFrame = true;
        e_CorrectName->setText(Correct->Title);
        IsUpdateFrame = false;
    }
}

void TKVD2VCLCustomFieldsCorrectFrame::Init(TKVD2FormulData* Document)
{
    TKVD2VCLFieldsCorrectPositionEditor* editor = FieldsCorrectPositionEditor;
    editor->SetDocument(Document);
    IsUpdateFrame = true;
    cb_FieldCaption->clear();
    for (const auto& place : editor->Fields())
        cb_FieldCaption->addItem(fieldCaption(place.Field), QVariant::fromValue(static_cast<void*>(place.Field)));
    cb_FieldCaption->setCurrentIndex(-1);
    IsUpdateFrame = false;
    if (TKVD2FormulDefinition* def = Document ? Document->FormulDefinition() : nullptr)
        l_FormulName->setText(QStringLiteral("Korekta pól formularza:\n") +
                              (def->ShortCaption.isEmpty() ? def->Caption : def->ShortCaption));
    UpdateControls();
}

void TKVD2VCLCustomFieldsCorrectFrame::UpdateControls()
{
    if (IsUpdateFrame)
        return;
    IsUpdateFrame = true;
    TKVD2VCLFieldsCorrectPositionEditor* editor = FieldsCorrectPositionEditor;
    TKVD2FieldDefinition* field = editor->EditField();
    if (field) {
        for (int i = 0; i < cb_FieldCaption->count(); ++i)
            if (cb_FieldCaption->itemData(i).value<void*>() == field)
                cb_FieldCaption->setCurrentIndex(i);
        const TRect r = editor->FieldRect(field);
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
    if (!c) {
        KRef<TKVD2FieldCorrect> made(new TKVD2FieldCorrect(FieldsCorrect()->FormulDesign()));
        made->FieldSymbol = field->Symbol;
        FieldsCorrect()->Add(made.get());
        c = made.get();
    }
    const int L = e_LeftPosition->value(), T = e_TopPosition->value(), W = e_Width->value(), H = e_Height->value();
    c->RectNew = {L * 10, T * 10, (L + W - 1) * 10, (T + H - 1) * 10};
    editor->UpdateEditorPosition();
    Timer1->start();  // the corrected fields are drawn again once the typing stops
    Modified = true;
}

bool TKVD2VCLCustomFieldsCorrectFrame::CloseQuery()
{
    if (!Modified)
        return true;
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
    if (!FieldsCorrectFrame->CloseQuery()) {
        Event->ignore();
        return;
    }
    QDialog::done(QDialog::Rejected);
    Event->accept();
}

void TFieldsCorrectPositionForm::reject()
{
    // Escape and "Anuluj" ask first as well
    close();
}

}  // namespace formqel
