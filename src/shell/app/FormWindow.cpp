#include "shell/app/FormWindow.h"

#include "base/ApliParams.h"
#include "base/VersionInfo.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/ProductDocType.h"
#include "pages/settings/FormFontManager.h"
#include "shell/app/MainForm.h"
#include "sets/HandleException.h"
#include "pages/errors/FormulErrPanel.h"
#include "shell/frame/FormulWindowFrame.h"
#include "base/gui/ControlBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace {

TForm_FormWindow* createBaseWindow()
{
    return new TForm_FormWindow();
}

} // namespace

TFormWindowClass FormWindowClass = createBaseWindow;

QList<TForm_FormWindow*>& FormWindowList()
{
    static QList<TForm_FormWindow*> list;
    return list;
}

TForm_FormWindow* CreateFormWindow()
{
    return (FormWindowClass ? FormWindowClass : createBaseWindow)();
}

QString ReplaceFileNameChars(const QString& Text, QChar NewChar)
{
    QString result = Text;
    for (QChar& c : result)
        if (QStringView(u"'\":?*\\/").contains(c))
            c = NewChar;
    return result;
}

TForm_FormWindow::TForm_FormWindow()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty(OwnFontProperty, true);  // the document window's font is its own ("FontName")
    setWindowTitle(QStringLiteral("Okno formularza"));
    m_designCaption = windowTitle();
    resize(733, 581);
    setMinimumSize(450, 350);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new TFrame_FormulWindow(this);
    layout->addWidget(m_frame);
    m_frame->OnChangeFormuls = [this](TFrame_FormulWindow*) { FormulsChanged(); };
    // every document window opens where the last one was left; a stored place off every
    // screen or not a number leaves the system's choice
    TApliParams* settings = ApliParams();
    bool leftOk = false, topOk = false;
    const int left = settings->GetSectionValue(QStringLiteral("MainForm"), QStringLiteral("Left")).toInt(&leftOk);
    const int top = settings->GetSectionValue(QStringLiteral("MainForm"), QStringLiteral("Top")).toInt(&topOk);
    if (leftOk && topOk && std::abs(left) < 100000 && std::abs(top) < 100000) {
        move(left, top);
        KeepOnScreen(this);
    }
    // and maximised when it was left so
    m_state = new TWindowState(this, QStringLiteral("MainForm"));
    FormWindowList().append(this);
}

TForm_FormWindow::~TForm_FormWindow()
{
    m_destroying = true;
    // A window never shown (a hidden run) never read the stored bars either: saving its design
    // layout would throw away the one the user arranged.
    if (m_firstShowDone)
        RunGuarded([this] {
            m_frame->ControlBarManager()->SaveParams();
            // a maximised window keeps the place it comes back to when restored
            const QPoint place = m_state->NormalPos();
            ApliParams()->SetSectionValue(QStringLiteral("MainForm"), QStringLiteral("Left"), place.x());
            ApliParams()->SetSectionValue(QStringLiteral("MainForm"), QStringLiteral("Top"), place.y());
            m_state->Store();
        });
    m_frame->RemoveFromFrameList();
    UpdateAllCaptions();
    qsizetype windows = 0;
    for (TForm_FormWindow* window : FormWindowList())
        if (!window->m_destroying || window == this)
            ++windows;
    if (windows == 1)
        if (TForm_MainFormFormul* main = TForm_MainFormFormul::Instance())
            main->Close();
    FormWindowList().removeOne(this);
}

void TForm_FormWindow::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    m_frame->SetReadOnly(Value);
    UpdateCaption();
}

bool TForm_FormWindow::FormCloseQuery()
{
    return m_frame->CloseQuery();
}

void TForm_FormWindow::FormulsChanged()
{
    UpdateCaption();
}

void TForm_FormWindow::UpdateCaption()
{
    if (m_destroying)
        return;
    TFormulData* set = m_frame->FormulData1();
    QString text = set->GetVariable(QStringLiteral("DataFileName")).toString();
    if (text.isEmpty())
        text = set->GetCaption(true);
    if (!DocumentExt.isEmpty() && text.endsWith(DocumentExt, Qt::CaseInsensitive))
        text.chop(DocumentExt.size());
    if (!text.isEmpty())
        text += QStringLiteral(" - ");
    text += ModuleVersionInfo().GetProductName();
    const QList<TFrame_FormulWindow*>& frames = FormulWindowList();
    if (frames.size() >= 2)
        text += QStringLiteral(" (%1)").arg(frames.indexOf(m_frame) + 1);
    if (m_readOnly)
        text += QStringLiteral(" (Tylko do przeglądania)");
    setWindowTitle(text);
    m_frame->UpdateIconsWindowCaption();
}

TOpenResult TForm_FormWindow::OpenFile(const QString&) { return {}; }

void TForm_FormWindow::UpdateAllCaptions()
{
    for (TFrame_FormulWindow* frame : FormulWindowList())
        if (auto* window = dynamic_cast<TForm_FormWindow*>(frame->window()))
            window->UpdateCaption();
}

void TForm_FormWindow::closeEvent(QCloseEvent* Event)
{
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

void TForm_FormWindow::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    RunGuarded([this] { m_frame->LoadViewSettings(); });
    if (m_firstShowDone)
        return;
    RunGuarded([this] { m_frame->ControlBarManager()->LoadParams(); });
    // the current tab is selected once the window is on the screen
    WhenExposed(this, [this] { QCoreApplication::postEvent(this, new QEvent(QEvent::Type(WM_SelectTab))); });
    CheckShownSet();
    m_firstShowDone = true;
}

void TForm_FormWindow::CheckShownSet()
{
    m_frame->DoChangeFormuls();
    TFormulCalcManager& calc = m_frame->CalcManager();
    calc.SetCalcState(TFormulCalcManager::csCreating);
    RunGuarded([&] { calc.CheckAll(false); });
    calc.SetCalcState(0);
    // the check found the set's errors: the panel lists them at once (a window without
    // documents has none, and its panel is made when it first has something to list)
    RunGuarded([this] {
        if (m_frame->ErrPanelIfMade() || m_frame->Documents().Count() > 0)
            m_frame->ErrPanel()->RefreshErrors();
        m_frame->ShowErrorPanelIfErrors();
    });
    m_frame->SetModified(false);
    UpdateAllCaptions();
}

bool TForm_FormWindow::event(QEvent* Event)
{
    if (Event->type() == QEvent::Type(WM_SelectTab)) {
        m_frame->TabControlChange();
        return true;
    }
    return QWidget::event(Event);
}
