/*
 * Lets a user fill in the shown pages: one in-place editor at a time is laid over a field, and its
 * text is parsed into the document's value. A click goes through DoMouseClick and CloseQueryEdit
 * to OpenEdit, which first closes the previous editor so that its text is stored before another
 * editor is built. StoreEditorValue parses the text, lets OnCalculate update dependent values,
 * then has RepaintModifiedElements redraw what changed. FEditor, FEditFieldDef and FEditPagePanel
 * together describe the open editor; a store does nothing unless all three are set, so they are
 * cleared only after it. Mouse frames are a separate path, driven by move and leave events.
 */
#include "layoutlib/print/viewers/DocumentsEditor.h"

#include "base/ScopeExit.h"
#include "layoutlib/print/editors/FieldEditors.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"

#include <QLocale>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace formqel {

// With "." for thousands and "," for decimals, "1.234,56" loses the dot first and then has its
// comma turned, giving "1234.56". The order matters: turning the comma first would let the
// thousands step remove the new decimal point as well.
QString NormaliseNumberText(const QString& Text, const QString& ThousandChar, const QString& DecimalChar)
{
    QString t = Text;
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    // When both characters are the same, the decimal meaning wins; removing it here would turn
    // "12,5" into "125".
    if (!ThousandChar.isEmpty() && ThousandChar != DecimalChar)
        t.remove(ThousandChar);
    // With a decimal comma every dot counts as grouping, whatever ThousandChar is. For a decimal
    // character other than comma or dot, including the empty one passed for whole numbers, neither
    // branch runs and the remaining characters stay.
    if (DecimalChar == QLatin1String(",")) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (DecimalChar == QLatin1String(".")) {
        t.remove(QLatin1Char(','));
    }
    return t;
}

TKVD2VCLCustomDocumentsEditor::TKVD2VCLCustomDocumentsEditor(QWidget* Parent) : TKVD2VCLCustomDocumentViewer(Parent)
{
    setObjectName(QStringLiteral("DocumentsEditor"));
    // The pointer leaving the content widget is reported to that widget, not to this one, so
    // eventFilter has to watch it for the frames to be dropped.
    Content()->installEventFilter(this);
}

// FEditor is a QPointer and is null already if its panel was destroyed earlier, so the editor
// cannot be deleted twice. OnEditClose is not called on this path.
TKVD2VCLCustomDocumentsEditor::~TKVD2VCLCustomDocumentsEditor()
{
    // the editor goes with its panel; its value is not stored when the window goes
    if (FEditor)
        delete FEditor.data();
    FEditFieldDef.reset();
}

void TKVD2VCLCustomDocumentsEditor::SetEditorEnable(bool V)
{
    // Set before closing, so that a callback run by CloseEdit cannot open another editor: OpenEdit
    // already refuses.
    FEditorEnable = V;
    if (!V)
        CloseEdit();
}

// The handler is asked only when there is both a panel and a value; it starts from yes and may
// turn that into no.
bool TKVD2VCLCustomDocumentsEditor::OpenEditQuery(TKVD2VCLCustomPagePanel* Panel, TKVD2CustomFieldData* Value, bool)
{
    if (!FEditorEnable)
        return false;
    bool canOpen = Panel && Value;
    if (canOpen && OnEditOpenQuery)
        OnEditOpenQuery(Panel, Value, canOpen);
    return canOpen;
}

// Answers yes when nothing is open or no handler is set. DoMouseClick asks it before opening;
// CloseEdit does not, so a direct call to CloseEdit or OpenEdit closes without a veto.
bool TKVD2VCLCustomDocumentsEditor::CloseQueryEdit()
{
    bool canClose = true;
    if (FEditor && FEditFieldDef && OnEditCloseQuery)
        OnEditCloseQuery(FEditPagePanel, FEditFieldDef.get(), canClose);
    return canClose;
}

// Stores, notifies, then tears down, in that order: StoreEditorValue and OnEditClose both need the
// field definition that is reset afterwards. FEditPagePanel keeps its panel until the next
// OpenEdit.
bool TKVD2VCLCustomDocumentsEditor::CloseEdit()
{
    if (FEditor) {
        // Only text editors are stored here, the number editor included as a kind of precision
        // edit. A check box has already stored its state at each change, through the handler set
        // in OpenEdit.
        if (dynamic_cast<TKVD2VCLPrecisionEdit*>(FEditor.data()))
            StoreEditorValue();
        if (OnEditClose)
            OnEditClose(dynamic_cast<TKVD2VCLCustomPagePanel*>(FEditor->parentWidget()), FEditFieldDef.get());
    }
    FEditFieldDef.reset();
    if (FEditor) {
        // FEditor is emptied before hiding, so code run by the hide or the loss of focus finds no
        // open editor. deleteLater leaves the destruction to the event loop, which allows closing
        // from within the editor's own handlers.
        TKVD2VCLCustomEdit* e = FEditor;
        FEditor = nullptr;
        e->hide();
        e->deleteLater();
    }
    if (FControlForEditor)
        FControlForEditor->hide();
    return true;
}

TKVD2CustomFieldData* TKVD2VCLCustomDocumentsEditor::ValueOf(TKVD2VCLCustomPagePanel* Panel, TKVD2FieldDefinition* Field)
{
    if (!Panel || !Field || !Formuls())
        return nullptr;
    TKVD2FormulData* doc = Formuls()->FormulDataByID(Panel->FormulDataID());
    if (!doc)
        return nullptr;
    // A boolean field has no value of its own: its state is one entry in the value of its main
    // field, so the main field's symbol is looked up. Without a main field the result is null.
    if (dynamic_cast<TKVD2BooleanFieldDefinition*>(Field)) {
        TKVD2FieldDefinition* main = Field->GetMainField();
        return main ? doc->FieldDataList().ItemBySymbol(main->Symbol) : nullptr;
    }
    return doc->FieldDataList().ItemBySymbol(Field->Symbol);
}

// Returns false when editing is off, the field has no place on a panel, or its kind has no editor.
// The previous editor is closed before the place is checked, so it may be stored and gone even
// when this call fails.
bool TKVD2VCLCustomDocumentsEditor::OpenEdit(TKVD2VCLCustomPagePanel* Panel, TKVD2FieldDefinition* Field, bool ByMouse)
{
    if (!FEditorEnable || !Field)
        return false;
    if (!Panel) {
        // the first panel whose page holds one of the field's elements
        for (int e = 0; e < Field->GraphicElementCount() && !Panel; ++e)
            for (int i = 0; i < PagePanelsCount() && !Panel; ++i) {
                TKVD2PageDefinition* page = PagePanels(i)->PageDefinition();
                if (page && page->ElementByID(Field->GetGraphicElementID(e)))
                    Panel = PagePanels(i);
            }
        if (!Panel)
            return false;
    }
    KRef<TKVD2FieldDefinition> hold(Field);  // the field outlives the closing of the last editor
    CloseEdit();
    FEditPagePanel = nullptr;
    TRect rect;
    bool fieldRect = false;
    // Only tests that the field has a place on this panel; the position itself is worked out in
    // UpdateEditorPosition.
    if (!Panel->FindEditorRect(Field, rect, fieldRect))
        return false;
    FEditFieldDef = hold;
    FEditPagePanel = Panel;
    TKVD2FormulData* doc = Formuls() ? Formuls()->FormulDataByID(Panel->FormulDataID()) : nullptr;
    if (!doc)
        return false;
    TKVD2CustomFieldData* value = ValueOf(Panel, Field);
    OpenEditQuery(Panel, value, ByMouse);  // the opening goes on whatever the answer
    TKVD2PageDefinition* page = Panel->PageDefinition();
    // A check box is stored at each change, while text waits for CloseEdit, so half-typed numbers
    // and dates are not parsed.
    const auto onChange = [this](TKVD2VCLCustomEdit*) {
        if (dynamic_cast<TKVD2VCLCheckBoxEdit*>(FEditor.data()))
            StoreEditorValue();
    };
    if (dynamic_cast<TKVD2BooleanFieldDefinition*>(Field)) {
        auto* editor = new TKVD2VCLCheckBoxEdit(Panel);
        editor->hide();
        editor->SetVisibleLayersSymbols(VisibleLayersSymbols());
        if (value && Field->GetMainField()) {
            // Entry 0 of a value belongs to the main field, so sub field 0 is read from entry 1
            // and sub field 2 from entry 3. StoreEditorValue and UpdateEditorValue use the same
            // shift.
            const int at = Field->GetMainField()->IndexOfSubField(Field->ID());
            editor->SetText(value->GetValue(at + 1).toString());
        }
        // One box may be drawn by several elements, so all of them on this page are handed over.
        // Elements found on other pages only give null here and are passed over by the cast.
        for (int e = 0; page && e < Field->GraphicElementCount(); ++e)
            if (auto* d = dynamic_cast<TKVD2Draw*>(page->ElementByID(Field->GetGraphicElementID(e))))
                editor->AddDrawElement(d);
        editor->Update();
        FEditor = editor;
        // Attached after the text is loaded, so loading does not store the value back, and before
        // ClickState, so a change made by the opening click is stored.
        editor->OnChange = onChange;
        UpdateEditorPosition(Panel);
        editor->setFocus(Qt::OtherFocusReason);
        if (ByMouse)
            editor->ClickState();
    } else {
        TKVD2TextElement* element = nullptr;
        for (int e = 0; page && e < Field->GraphicElementCount() && !element; ++e)
            element = dynamic_cast<TKVD2TextElement*>(page->ElementByID(Field->GetGraphicElementID(e)));
        TKVD2VCLPrecisionEdit* editor = nullptr;
        if (element && (dynamic_cast<TKVD2StringFieldDefinition*>(Field) || dynamic_cast<TKVD2DateFieldDefinition*>(Field)))
            editor = new TKVD2VCLPrecisionEdit(Panel);
        else if (element && dynamic_cast<TKVD2NumericFieldDefinition*>(Field))
            editor = new TKVD2VCLFloatEdit(Panel);
        // No text element on this page, or a field kind without an editor: the definition is
        // dropped again so that nothing looks open.
        if (!editor) {
            FEditFieldDef.reset();
            return false;
        }
        editor->hide();
        editor->SetVisibleLayersSymbols(VisibleLayersSymbols());
        editor->SetTextElement(element);
        FEditor = editor;
        editor->OnChange = onChange;
        UpdateEditorPosition(Panel);
        if (value)
            editor->SetText(value->Formula(0));
        editor->SetSelStart(0);
        editor->setFocus(Qt::OtherFocusReason);
    }
    if (OnEditOpen)
        OnEditOpen(Panel, Field);
    // The owner may supply an extra widget to go with the editor. If the handler leaves it null,
    // UpdateControlForEdit does nothing.
    if (OnGetControl && value) {
        QWidget* control = nullptr;
        OnGetControl(value, control);
        FControlForEditor = control;
        UpdateControlForEdit();
    }
    // Read afresh because the callbacks above may have closed the editor again.
    return FEditor != nullptr;
}

void TKVD2VCLCustomDocumentsEditor::UpdateEditorPosition(TKVD2VCLCustomPagePanel* Panel)
{
    if (!FEditor || !Panel || !FEditFieldDef)
        return;
    TPoints points;
    bool fieldRect = false;
    if (!Panel->FindPointsForDataField(FEditFieldDef.get(), points, fieldRect, false))
        return;
    // A full turn is 3600, so 900 is a quarter turn, and 0 or 3600 needs no rotation. The points
    // are turned before their bounds are taken, so the editor covers the field as it appears on
    // the rotated page.
    if (Panel->RotateAngle() % 3600 != 0)
        RotatePoints(points, QPoint(0, 0), Panel->RotateAngle());
    PlaceEditor(Panel, PointsBoundsRect(points), true);
}

// Scale and angle are passed on before UpdatePagePainter and before the geometry is set. The
// accompanying control is placed last, because it hangs from the editor's bottom edge and
// AdjustPanelSize may still change the size.
void TKVD2VCLCustomDocumentsEditor::PlaceEditor(TKVD2VCLCustomPagePanel* Panel, const TRect& R, bool Fit)
{
    if (!FEditor || !Panel)
        return;
    FEditor->SetScaleX(Panel->ScaleX());
    FEditor->SetScaleY(Panel->ScaleY());
    FEditor->SetRotateAngle(Panel->RotateAngle());
    FEditor->UpdatePagePainter();
    FEditor->AutoSize = Fit;
    // Converted corners can come out in reverse order; normalising gives the rectangle a positive
    // width and height before the frame is added. With a frame of 2, a field of 100 by 20 pixels
    // gets an editor of 104 by 24.
    const QRect pix = Panel->LPToDP(QRect(QPoint(R.Left, R.Top), QPoint(R.Right, R.Bottom))).normalized();
    const int frame = FEditorFrame;
    FEditor->setGeometry(pix.adjusted(-frame, -frame, frame, frame));
    FEditor->AdjustPanelSize();
    FEditor->show();
    FEditor->raise();
    UpdateControlForEdit();
}

// Loads the document's value into the open editor again, replacing whatever was typed and not yet
// stored.
void TKVD2VCLCustomDocumentsEditor::UpdateEditorValue()
{
    if (!FEditor || !FEditFieldDef || !FEditPagePanel)
        return;
    TKVD2CustomFieldData* value = ValueOf(FEditPagePanel, FEditFieldDef.get());
    if (!value)
        return;
    TKVD2FieldDefinition* main = FEditFieldDef->GetMainField();
    const int index = main ? main->IndexOfSubField(FEditFieldDef->ID()) + 1 : 0;
    FEditor->SetText(value->Formula(index));
}

void TKVD2VCLCustomDocumentsEditor::UpdateControlForEdit()
{
    if (!FControlForEditor)
        return;
    if (!FEditor) {
        FControlForEditor->hide();
        return;
    }
    FControlForEditor->hide();
    // Sharing the editor's parent puts both widgets in the same coordinates: an editor at y 40
    // with height 24 puts the control at y 64. In Qt a change of parent hides the widget, hence
    // the show afterwards, and the panel now owns the control.
    FControlForEditor->setParent(FEditor->parentWidget());
    FControlForEditor->move(FEditor->x(), FEditor->y() + FEditor->height());
    FControlForEditor->show();
}

void TKVD2VCLCustomDocumentsEditor::UpdatePanelsPosition()
{
    // The base class lays out the panels first, so the editor is then placed by their new scale
    // and angle.
    TKVD2VCLCustomDocumentViewer::UpdatePanelsPosition();
    if (FEditor && FEditPagePanel)
        UpdateEditorPosition(FEditPagePanel);
}

void TKVD2VCLCustomDocumentsEditor::StoreEditorValue()
{
    // FStoring stops a nested call, for example when OnCalculate closes the editor or changes its
    // text while a store is running.
    if (FStoring || !FEditFieldDef || !FEditor || !FEditPagePanel || !Formuls())
        return;
    TKVD2FormulData* doc = Formuls()->FormulDataByID(FEditPagePanel->FormulDataID());
    if (!doc)
        return;
    const auto done = RaiseFlag(FStoring);
    // Old marks are cleared first, so that in this document only the values changed by this store
    // and by OnCalculate are repainted.
    doc->ClearModified();
    if (TKVD2FormulDesign* design = FEditPagePanel->GraphicsDefs())
        if (TKVD2DataFieldsDefinitions* defs = design->FieldsDefinitions())
            for (int i = 0; i < defs->Count(); ++i)
                defs->Fields(i)->UpdateDefaultParams(doc->DocID());
    TKVD2CustomFieldData* value = nullptr;
    if (auto* box = dynamic_cast<TKVD2VCLCheckBoxEdit*>(FEditor.data())) {
        TKVD2FieldDefinition* main = FEditFieldDef->GetMainField();
        value = main ? doc->FieldDataList().ItemBySymbol(main->Symbol) : nullptr;
        if (!value || !dynamic_cast<TKVD2BooleanFieldDefinition*>(FEditFieldDef.get()))
            return;
        value->SetValue(main->IndexOfSubField(FEditFieldDef->ID()) + 1, box->Text());
    } else {
        value = doc->FieldDataList().ItemBySymbol(FEditFieldDef->Symbol);
        if (!value)
            return;
        auto* number = dynamic_cast<TKVD2VCLFloatEdit*>(FEditor.data());
        const QString text = FEditor->Text();
        const QString trimmed = text.trimmed();
        auto* real = dynamic_cast<TKVD2FloatData*>(value);
        auto* ordinal = dynamic_cast<TKVD2OrdinalData*>(value);
        auto* date = dynamic_cast<TKVD2DateData*>(value);
        // Definition and value must agree in kind; a mismatched pair falls through to the last
        // branch and is stored as plain text.
        if ((dynamic_cast<TKVD2RealFieldDefinition*>(FEditFieldDef.get()) && real) ||
            (dynamic_cast<TKVD2OrdinalFieldDefinition*>(FEditFieldDef.get()) && ordinal)) {
            // An emptied field stores an empty value, not zero, and forgets any text kept from
            // earlier typing.
            if (trimmed.isEmpty()) {
                value->SetValue(0, QString());
                value->ClearFormula();
            } else {
                QString decimal;
                if (real) {
                    decimal = real->GetDecimalChar();
                    if (EditingSystemSettings)
                        decimal = QLocale::system().decimalPoint();
                }
                QString thousand = static_cast<TKVD2NumericData*>(value)->GetThousandChar();
                // characters the value does not name come from the form; without them a number
                // is read as it is shown, with a decimal comma
                if (TKVD2FormulDefinition* def = doc->FormulDefinition()) {
                    if (real && decimal.isEmpty())
                        decimal = def->DecimalChar;
                    if (thousand.isEmpty())
                        thousand = def->ThousandChar;
                }
                if (real && decimal.isEmpty())
                    decimal = QStringLiteral(",");
                TFormula formula;
                // Whole numbers pass no decimal character, so only blanks and the thousands
                // character are dropped. Their result is rounded with halves going away from zero:
                // 2.5 becomes 3 and -2.5 becomes -3.
                formula.SetFormula(NormaliseNumberText(text, thousand, real ? decimal : QString()));
                const double result = formula.ResultValue();
                if (real)
                    value->SetValue(0, result);
                else
                    value->SetValue(0, qlonglong(std::llround(result)));
                if (formula.Err() != 0)
                    value->AddErr(QStringLiteral("Nieprawidłowy tekst: ") + text + QLatin1Char('.'));
                // Read after SetValue, so the typed text is compared with the new value as
                // formatted. If the value shows as "1 234,50", typing exactly that clears the kept
                // text, while "1234,5" differs and is kept. Non-breaking spaces are made plain
                // first, or grouped numbers would never match typed ones.
                QString visible = value->GetValueVisible(0);
                visible.replace(QChar(0x00A0), QLatin1Char(' '));
                if ((number && number->StdEdit()) || trimmed != visible.trimmed())
                    value->SetFormula(trimmed);
                else
                    value->ClearFormula();
            }
        } else if (dynamic_cast<TKVD2DateFieldDefinition*>(FEditFieldDef.get()) && date) {
            if (trimmed.isEmpty()) {
                value->SetValue(0, QString());
                value->ClearFormula();
            } else {
                TDateAnalyze parser;
                // Format and separator are set before the text is given to the parser. An
                // unreadable date empties the value and records an error that names the expected
                // form in words.
                parser.DateFormat = date->GetDateFormat();
                parser.DateSeparator = date->GetDateChar();
                parser.SetDateText(text);
                const QDate d = parser.ResultValue();
                if (parser.Err() != 0 || !d.isValid()) {
                    value->SetValue(0, QString());
                    value->AddErr(QStringLiteral("Program nie potrafi rozpoznać wprowadzonej daty. Datę należy wprowadzić jako: ") +
                                  DateFormatToWords(parser.DateFormat, parser.DateSeparator) + QLatin1Char('.'));
                } else {
                    value->SetValue(0, d);
                }
                if (trimmed != value->GetValueVisible(0).trimmed())
                    value->SetFormula(trimmed);
                else
                    value->ClearFormula();
            }
        } else {
            // Plain text is stored untrimmed, so leading and trailing blanks survive.
            value->SetValue(0, text);
        }
    }
    // Runs between storing and repainting, so values the handler recalculates are redrawn in the
    // same pass.
    if (OnCalculate)
        OnCalculate(value, Formuls()->Formuls());
    RepaintModifiedElements();
}

void TKVD2VCLCustomDocumentsEditor::RepaintModifiedElements()
{
    if (!Formuls())
        return;
    std::vector<TKVD2BasicGraph*> elements;
    std::function<void(TKVD2FormulDesign*, TKVD2FieldDefinition*, int)> collect = [&](TKVD2FormulDesign* Design,
                                                                                      TKVD2FieldDefinition* Field,
                                                                                      int Depth) {
        // Follows sub fields down to depth 8, which also ends the recursion if fields refer to
        // each other in a circle.
        if (!Field || Depth > 8)
            return;
        for (int e = 0; e < Field->GraphicElementCount(); ++e)
            if (TKVD2BasicGraph* g = Design->GetElementByID(Field->GetGraphicElementID(e)))
                if (std::find(elements.begin(), elements.end(), g) == elements.end())
                    elements.push_back(g);
        // Sub fields are included because their states live in the main field's value, so a change
        // there can alter how any of them looks.
        for (int s = 0; s < Field->SubFieldCount(); ++s)
            collect(Design, Field->GetSubField(s), Depth + 1);
    };
    for (int d = 0; d < Formuls()->FormulDataCount(); ++d) {
        TKVD2FormulData* doc = Formuls()->FormulData(d);
        TKVD2FormulDesign* design = doc ? doc->FormulDesign() : nullptr;
        if (!design)
            continue;
        TKVD2DataList& values = doc->FieldDataList();
        for (int i = 0; i < values.Count(); ++i) {
            TKVD2CustomFieldData* v = values.Items(i);
            if (v && v->Modified() && v->FieldDef())
                collect(design, v->FieldDef(), 0);
        }
    }
    // A handler takes over the repainting entirely; it is called even when the list is empty.
    if (OnElementsUpdate)
        OnElementsUpdate(elements);
    else
        RepaintElements(elements);
}

void TKVD2VCLCustomDocumentsEditor::DoMouseClick(const QPoint& ClickPoint, bool& Used)
{
    // The owner sees the click first, and marking it used prevents any editing.
    TKVD2VCLCustomDocumentViewer::DoMouseClick(ClickPoint, Used);
    if (Used)
        return;
    QPoint local;
    TKVD2VCLCustomPagePanel* panel = PanelAt(ClickPoint, &local);
    bool opened = false;
    if (panel && panel->DataFieldsDefinitions()) {
        std::vector<TKVD2FieldDefinition*> fields;
        panel->GetFieldsByPoint(local, fields);
        // Fields closed to editing are passed over in favour of the next one under the point. The
        // search ends at the first field tried, whether or not its editor opened.
        for (TKVD2FieldDefinition* f : fields)
            if (!f->NoEditing && CloseQueryEdit()) {
                opened = OpenEdit(panel, f, true);
                break;
            }
    }
    // A click that opened nothing gives the keyboard back to the editor still open, so typing can
    // go on.
    if (!opened && FEditor && FEditor->isVisible() && FEditor->focusPolicy() != Qt::NoFocus)
        FEditor->setFocus(Qt::MouseFocusReason);
}

// Visits every panel, not just the one under the pointer, because the panel just left must lose
// its frame. The frame is a temporary text "mf" kept per element, document and painter, and only
// elements whose state differs are rewritten and repainted, so moving within one field redraws
// nothing.
void TKVD2VCLCustomDocumentsEditor::FrameFieldsAt(const QPoint& ViewportPoint)
{
    QPoint local;
    TKVD2VCLCustomPagePanel* under = PanelAt(ViewportPoint, &local);
    for (int i = 0; i < PagePanelsCount(); ++i) {
        TKVD2VCLCustomPagePanel* panel = PagePanels(i);
        TKVD2FormulDesign* design = panel->GraphicsDefs();
        TKVD2PageDefinition* page = panel->PageDefinition();
        TKVD2PagePainter* painter = panel->PagePainter();
        if (!design || !page || !painter)
            continue;
        std::vector<TKVD2BasicGraph*> hit;
        if (panel == under)
            panel->GetElementsByPoint(local, hit, true);
        std::vector<TKVD2BasicGraph*> changed;
        for (int e = 0; e < page->ElementCount(); ++e) {
            auto* r = dynamic_cast<TKVD2FieldRectangle*>(page->GetElement(e));
            if (!r)
                continue;
            QString now;
            design->GetTempTextForElement(r, panel->FormulDataID(), painter->ID(), now);
            const bool shown = now == QLatin1String("mf");
            const bool wanted = std::find(hit.begin(), hit.end(), r) != hit.end();
            if (shown != wanted) {
                design->SetTempTextForElement(r, panel->FormulDataID(), painter->ID(), wanted ? QStringLiteral("mf") : QString());
                changed.push_back(r);
            }
        }
        if (!changed.empty())
            panel->RepaintElements(changed, true);
    }
}

void TKVD2VCLCustomDocumentsEditor::ClearMouseFrames()
{
    // A point far outside every panel hits no element, so each frame still shown is removed.
    FrameFieldsAt(QPoint(-100000, -100000));
}

void TKVD2VCLCustomDocumentsEditor::mouseMoveEvent(QMouseEvent* Event)
{
    TKVD2VCLCustomDocumentViewer::mouseMoveEvent(Event);
    // Frames stay as they are while the pages are being dragged.
    if (!IsMouseDown() && FEditorEnable)
        FrameFieldsAt(viewport()->mapFrom(this, mapFromGlobal(Event->globalPosition().toPoint())));
}

void TKVD2VCLCustomDocumentsEditor::leaveEvent(QEvent* Event)
{
    TKVD2VCLCustomDocumentViewer::leaveEvent(Event);
    ClearMouseFrames();
}

bool TKVD2VCLCustomDocumentsEditor::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == Content() && Event->type() == QEvent::Leave)
        ClearMouseFrames();
    // The event is passed on rather than consumed, since QScrollArea also watches its content
    // widget, for instance for size changes.
    return TKVD2VCLCustomDocumentViewer::eventFilter(Watched, Event);
}

}  // namespace formqel
