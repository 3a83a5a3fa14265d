// "Wydruk", the program's own print window: the print frame filling a top-level window, with
// Ctrl+P, Enter in the page-selection box, its place kept under "PrintForm\", the question
// before it closes while printing, and a poll of the printer list while it is visible. The
// document window opens it (ShowPrintWindow) when the layout library cannot be used.
#pragma once

#include "printing/gui/bridge/LibraryBridge.h"

#include <QWidget>

#include <functional>
#include <memory>

class QTimer;
class TFormulData;
class TFrame_FormulPrint;

class TForm_FormulPrint : public QWidget {
public:
    explicit TForm_FormulPrint(QWidget* Parent = nullptr);
    ~TForm_FormulPrint() override;

    TFrame_FormulPrint* FormulPrint;
    QTimer* PrinterPoll;

    void SetFormulData(TFormulData* Data);
    TFormulData* GetFormulData() const;
    // A document its window closed while this window showed it: kept and shown until the
    // window shows another, has printed it or goes.
    void AdoptDocument(std::unique_ptr<TFormulData> Data);
    bool OwnsDocument() const { return m_owned != nullptr; }
    void ApplyFontParams();
    // "Drukowanie", Ctrl+P: the window hides, then the frame prints; a second window frees
    // itself after its print.
    void Print();
    bool Busy() const;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The whole window, with what the window manager draws around it, inside the free part of
    // its screen: made smaller where it is larger (not below its least size), then moved in.
    void FitOnScreen();
    // The window with its decoration in the middle of the screen of the active window.
    void CentreOnScreen();
    // At its show: in the middle of the screen the first time (unless a place was kept), else at
    // the place kept; once the window manager has decorated it: centred again when it was
    // centred without the decoration. Whole on the screen each time.
    void Place();

    std::unique_ptr<TFormulData> m_owned;
    bool m_placedAtShow = false;  // placed since it was last shown
    bool m_wasShown = false;
    bool m_centrePending = false;  // first shown without a kept place
};

// The window the document windows reuse (nullptr while there is none).
TForm_FormulPrint*& PrintFormWindow();

// The own print window showing the frame's current document: recalculated first with Recalc,
// the frame's OnPrint asked, the document's errors offered; PrintForm is reused unless it is
// busy printing. Returns PrintForm unchanged when nothing opens.
TForm_FormulPrint* ShowPrintWindow(TForm_FormulPrint* PrintForm, const TLibraryPrintFrame& Frame,
                                   TPrintWindowOpening Opening = {});
