/*
 * Asks for one number and writes it to the caller's variable when the user confirms. Both public
 * functions go through ask(), which sets the starting value, places the form under the calling
 * control, runs it and copies the result out; after a cancel, ask() leaves Scale as it was.
 */
#include "pages/editing/ScaleForm.h"

#include "base/gui/WindowRoutines.h"
#include "pages/editing/SpinFloatEdit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm_Scale::TForm_Scale(QWidget* Parent) : QDialog(Parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Zmień skalę..."));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Skala:"), this);
    e_Scale = new TSpinFloatEdit(this);
    e_Scale->Increment = 10;
    e_Scale->MaxIncrement = 5;
    e_Scale->SetDecimal(1);
    e_Scale->SetThousandSep(false);
    e_Scale->SetSuffix(QStringLiteral(" %"));
    // The limits are applied to the value when they are set and when it is stepped; SetValue does
    // not clamp, which lets AskNewScale start at 0.
    e_Scale->SetMin(10);
    e_Scale->SetMax(1000);
    e_Scale->SetValue(10);
    e_Scale->AutoSelect = true;
    e_Scale->setMinimumWidth(110);
    Label1->setBuddy(e_Scale->Edit);
    row->addWidget(Label1);
    row->addWidget(e_Scale, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    BitBtn1 = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BitBtn2 = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    BitBtn1->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Filters run last installed first, so this one sees Enter before the spin edit's own filter,
    // which would swallow it.
    e_Scale->Edit->installEventFilter(this);
}

bool TForm_Scale::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == e_Scale->Edit && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            e_Scale->UpdateText();
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TForm_Scale::PlaceUnder(const QWidget* Below)
{
    // Without a control, as when AskScale gets a null Combo, the dialog is not moved from its
    // default position.
    if (!Below || !Below->parentWidget())
        return;
    // kept on the screen: the zoom list stands at the right edge of a maximised window
    adjustSize();
    move(Below->mapToGlobal(QPoint(0, Below->height())));
    KeepOnScreen(this);
}

namespace {

bool ask(double& Scale, const QWidget* Below, const QString& Caption)
{
    TForm_Scale Form(Below ? Below->window() : nullptr);
    if (!Caption.isEmpty())
        Form.setWindowTitle(Caption);
    Form.e_Scale->SetValue(Scale);
    Form.PlaceUnder(Below);
    if (RunDialog(Form) != QDialog::Accepted)
        return false;
    Scale = double(Form.e_Scale->Value());
    return true;
}

} // namespace

bool AskScale(double& Scale, QComboBox* Combo) { return ask(Scale, Combo, QString()); }

bool AskNewScale(double& Scale, QWidget* Button)
{
    // Written to the caller's variable before the dialog runs, so after a cancel Scale is 0 and
    // not its former value.
    Scale = 0;
    return ask(Scale, Button, QStringLiteral("Dodaj skalę"));
}
