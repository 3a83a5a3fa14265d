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
    void reject() override;

private:
    TKVD2VCLCustomPrinterFrame* FFrame;
    QString FCaptionOrg;
};

}  // namespace formqel
