// The library's print window: a dialog holding the print frame. It keeps its own font (the
// program's font manager leaves it be) and frees itself once closed.
#pragma once

#include "layoutlib/print/frame/PrinterFrame.h"

#include <QDialog>

#include <functional>

namespace formqel {

class TPrintForm : public QDialog {
public:
    explicit TPrintForm(QWidget* Parent = nullptr, bool Embedded = false);
    ~TPrintForm() override;

    TKVD2VCLCustomPrinterFrame* PrinterFrame() const { return FFrame; }
    QString PrintTitle() const { return FFrame->PrintTitle; }
    // The title goes into the caption after the designed one and ": ".
    void SetPrintTitle(const QString& Title);

    // Asked before the window closes; false keeps it open.
    std::function<bool()> OnCloseQuery;
    // Told once, when the form goes.
    std::function<void()> OnDestroy;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void reject() override;

private:
    // At least as large as the frame needs, at most as large as the screen's free area with
    // the window's decoration; its frame on that area, in the middle of it when Centre.
    void FitOnScreen(bool Centre);
    // In the middle of the screen again once the decoration is known, when it was placed
    // without it; else, unless OnlyPending, back whole on the screen when it is not.
    void PlaceAgain(bool OnlyPending);

    TKVD2VCLCustomPrinterFrame* FFrame;
    QString FCaptionOrg;
    bool FShownBefore = false;
    // placed before the window manager decorated it: placed again once it has
    bool FPlacePending = false;
};

}  // namespace formqel
