#include "layoutlib/print/frame/PrintForm.h"

#include "layoutlib/print/PdfSetupDialog.h"
#include "layoutlib/print/corrections/FieldsCorrectEditor.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include "layoutlib/model/Kvd2Base.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace formqel {

TPrintForm::TPrintForm(QWidget* Parent, bool Embedded) : QDialog(Parent, Embedded ? Qt::Widget : Qt::Window)
{
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("Drukowanie, tworzenie PDF, wysyłanie e-mail"));
    FCaptionOrg = windowTitle();
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("tavoOwnFont", true);
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);
    setSizeGripEnabled(!Embedded);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FFrame = new TKVD2VCLCustomPrinterFrame(this);
    layout->addWidget(FFrame);
    resize(695, 538);
    // the correction editor, a new dialog each time
    FFrame->OnEditFieldsCorrect = [this](TKVD2CustomFieldsCorrect* Correct, TKVD2FormulData* Document) {
        TFieldsCorrectPositionForm editor(this);
        TKVD2VCLCustomFieldsCorrectFrame* frame = editor.FieldsCorrectFrame;
        frame->SetFieldsCorrect(Correct);
        frame->OnSaveCorrect = [this](TKVD2VCLCustomFieldsCorrectFrame* F) { FFrame->DoSaveCorrect(F->FieldsCorrect()); };
        frame->Init(Document);
        LibDialogRunner()(editor);
    };
}

TPrintForm::~TPrintForm()
{
    if (OnDestroy) {
        const auto told = std::move(OnDestroy);
        OnDestroy = nullptr;
        try {
            told();
        } catch (...) {
            // the host's failure cannot stop a window that is already going
        }
    }
}

void TPrintForm::SetPrintTitle(const QString& Title)
{
    FFrame->PrintTitle = Title;
    setWindowTitle(Title.isEmpty() ? FCaptionOrg : FCaptionOrg + QStringLiteral(": ") + Title);
}

void TPrintForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    FFrame->UpdateFrame();
    FFrame->UpdateAndRepaint(false);
}

void TPrintForm::closeEvent(QCloseEvent* Event)
{
    bool canClose = true;
    if (OnCloseQuery) {
        try {
            canClose = OnCloseQuery();
        } catch (const std::exception& e) {
            ShowLibMessageBox(QString::fromStdString(e.what()), QStringLiteral("Błąd !"), MB_ICONHAND);
            canClose = false;
        }
    }
    if (!canClose) {
        Event->ignore();
        return;
    }
    QDialog::done(QDialog::Rejected);  // ends a modal run; the close frees the form
    Event->accept();
}

void TPrintForm::reject()
{
    // Escape and "Zamknij" go through the close query as well
    close();
}

}  // namespace formqel
