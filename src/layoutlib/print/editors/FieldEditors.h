// In-place field editors: small page panels laid over a field that draw the field's own text
// element (font, size, alignment, comb cells, turn) while the user types, so that what is typed
// looks as it will print. A hidden plain-text edit holds the text, the selection, the undo
// steps and the clipboard work; the editor draws its own caret and a translucent selection.
// The number editor becomes a plain edit box once a formula or other non-numeric text is typed;
// the state editor steps through the states of a check box drawn by DRAW elements.
#pragma once

#include "layoutlib/print/Kvd2GraphicsDefinitions.h"
#include "layoutlib/print/PagePanels.h"

#include "layoutlib/model/Kvd2Graphics.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

namespace formqel {

class TKVD2Draw;
class TKVD2TextElement;

// The editors' context menu: "Cofnij", "Usun", "Kopiuj", "Wklej", "Wytnij", a separator and
// "Zaznacz wszystko".
class TEditPopupMenuEdit : public QMenu {
public:
    explicit TEditPopupMenuEdit(QWidget* Parent = nullptr);
    QAction *Undo, *Delete, *Copy, *Paste, *Cut, *SelectAll;
};

// The hidden edit control. A key it does not use stays with it: the editor that handed it
// over has already had its turn.
class THideMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
};

// The word around offset Caret of Text (lines joined by CR LF), as a double-click selects it:
// the start and the length of the selection.
std::pair<int, int> WordAroundCaret(const QString& Text, int Caret);
// A number as the number editor draws it: blanks, "," "." digits and no-break spaces, with a
// leading "+" or "-". Anything else turns the editor into a plain edit box.
bool IsPlainNumberText(const QString& Text);

class TKVD2VCLCustomEdit : public TKVD2VCLCustomPagePanel {
public:
    explicit TKVD2VCLCustomEdit(QWidget* Parent = nullptr);
    ~TKVD2VCLCustomEdit() override;
    QColor ColorEdit = QColor(Qt::yellow);
    // The colour under the text now: white, ColorEdit while the editor has the focus.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& C)
    {
        FColor = C;
        update();
    }
    std::function<void(TKVD2VCLCustomEdit* Sender)> OnChange;
    // A key the owner may take first (Used: nothing more happens with it).
    std::function<void(TKVD2VCLCustomEdit* Sender, int Key, bool& Used)> OnSpecialKeyDown;
    TKVD2FormulDesign* GraphicsDefs() const override { return FGraphicsDefinitionsVCL.GraphicDefs(); }
    QMenu* PopupMenu() const { return FPopupMenu; }

protected:
    // Loads the private page "<root><GRAPHICS><PAGEDEF ID=1>..." into a design of its own.
    bool MakePrivatePage(const QString& Elements);
    void FreePrivatePage();
    // Hands a key to the viewer holding the page (scrolling, moving between fields).
    bool PassToViewer(QKeyEvent* Event);
    // The owner's special keys, then Tab, page keys and (ArrowsToViewer) Up and Down, which go
    // to the viewer: true when the key was taken so.
    bool KeyTakenElsewhere(QKeyEvent* Event, bool ArrowsToViewer);
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    virtual void Change();
    TKVD2VCLGraphicsDefinitions FGraphicsDefinitionsVCL;
    QColor FColor = QColor(Qt::white);
    bool FMouseFocused = false;
    bool FDbClick = false;
    TEditPopupMenuEdit* FPopupMenu = nullptr;
};

class TKVD2VCLPrecisionEdit : public TKVD2VCLCustomEdit {
public:
    explicit TKVD2VCLPrecisionEdit(QWidget* Parent = nullptr);
    ~TKVD2VCLPrecisionEdit() override;

    // The text, lines joined by CR LF.
    QString Text() const override { return FText.join(QStringLiteral("\r\n")); }
    void SetText(const QString& V) override;
    // Offsets in the text with CR LF between lines.
    int SelStart() const { return FSelStart; }
    void SetSelStart(int V);
    int SelLength() const { return FSelLength; }
    void SetSelLength(int V);
    QString SelText() const;
    void SetSelText(const QString& V);
    // The field's text element: the editor draws its own copy.
    TKVD2TextElement* TextElement() const;
    void SetTextElement(TKVD2TextElement* E);
    int DefLineCount = 1;
    bool HideSelection = true;
    void Update();
    THideMemo* HideMemo() const { return FHideMemo; }
    bool CaretShown() const { return FCaretOn && hasFocus(); }

    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void SelectAll();
    void Undo();

    // Geometry on the private page (0.01 mm).
    int CalcFontHeight() const;
    int CalcLineHeight() const;
    int CalcTextLineFromTextPosition(int Pos) const;
    QPoint CalcPointFromTextPosition(int Pos) const;
    int CalcTextLineFromPoint(const QPoint& P) const;
    int CalcTextPositionFromPoint(const QPoint& P) const;
    // The caret's top on the editor, in pixels.
    QPoint CaretPixel() const;
    // Lines the element may hold (0: no limit).
    int MaxLines() const;

protected:
    virtual void MemoChange();
    void UpdateMemo();
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    bool focusNextPrevChild(bool) override { return false; }
    // The key goes to the hidden control (a typed character or an editing key).
    virtual bool TypeKey(QKeyEvent* Event);
    // The position under a point of the editor.
    int PositionAt(const QPoint& Pixel);
    QStringList FText{QString()};
    int FSelStart = 0, FSelLength = 0;
    bool FSelecting = false;
    int FAnchor = 0;
    THideMemo* FHideMemo = nullptr;
    KRef<TKVD2TextElement> FTextElement;  // the editor's own copy, on its private page
    QTimer FCaretTimer;
    bool FCaretOn = true;
    bool FInMemoChange = false;
};

class TKVD2VCLFloatEdit : public TKVD2VCLPrecisionEdit {
public:
    explicit TKVD2VCLFloatEdit(QWidget* Parent = nullptr);
    void SetText(const QString& V) override;
    bool StdEdit() const { return FStdEdit; }
    void SetStdEdit(bool V);

protected:
    bool TypeKey(QKeyEvent* Event) override;
    void MemoChange() override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    // Turns the plain edit box on once the current call is done, when the text is no number.
    void CheckNumber();
    bool FStdEdit = false;
};

class TKVD2VCLCheckBoxEdit : public TKVD2VCLCustomEdit {
public:
    explicit TKVD2VCLCheckBoxEdit(QWidget* Parent = nullptr);
    ~TKVD2VCLCheckBoxEdit() override;
    // Adds a DRAW element of the field; its state joins the states when new.
    int AddDrawElement(TKVD2Draw* E);
    // Lines "visible filter=filter name", one per state.
    QStringList States() const { return FStates; }
    void ClickState();
    QString Text() const override { return FText; }
    void SetText(const QString& V) override;
    void Update();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    std::vector<KRef<TKVD2Draw>> FDrawElements;
    QStringList FStates;
    QString FText;
};

}  // namespace formqel
