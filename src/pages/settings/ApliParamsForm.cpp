/*
 * Builds the program properties dialog from a process-wide list of page classes and runs it.
 * Registration fills the list, and the dialog's constructor makes one page from each entry through
 * its meta-object, so a class registered later appears only in the next dialog. g_form points to
 * the open dialog and lets OpenApliParams hand back the same one. The buttons first ask the pages
 * for errors; Apply then lets the pages write, saves the store once and calls the callback.
 */
#include "pages/settings/ApliParamsForm.h"

#include "base/ApliParams.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

TForm_ApliParams* g_form = nullptr;

// The list is a local static, built on the first call, so registration during the start-up of
// other files does not depend on the order in which their globals are initialised.
std::vector<const QMetaObject*>& pageRegistry()
{
    static std::vector<const QMetaObject*> pages;
    return pages;
}

const QString ApplyFailed = QStringLiteral("Nie udało się zapisać ustawień programu.\n\n");

} // namespace

void RegisterApliParamsPage(const QMetaObject* PageClass)
{
    if (PageClass)
        pageRegistry().push_back(PageClass);
}

const std::vector<const QMetaObject*>& ApliParamsPages() { return pageRegistry(); }

TForm_ApliParams* Form_ApliParams() { return g_form; }

TForm_ApliParams::TForm_ApliParams(QWidget* Parent) : QDialog(Parent)
{
    g_form = this;
    // Closing deletes the dialog, so a pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Właściwości programu"));
    setMinimumSize(200, 150);
    resize(508, 368);
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl, 1);
    p_bottom = new QWidget(this);
    p_bottom->setFixedHeight(41);
    auto* buttons = new QHBoxLayout(p_bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    b_OK = new QPushButton(QStringLiteral("OK"), p_bottom);
    b_Use = new QPushButton(QStringLiteral("Zastosuj"), p_bottom);
    b_Cancel = new QPushButton(QStringLiteral("Anuluj"), p_bottom);
    b_OK->setDefault(true);
    for (QPushButton* B : {b_OK, b_Use, b_Cancel})
        buttons->addWidget(B);
    layout->addWidget(p_bottom);
    connect(b_OK, &QPushButton::clicked, this, [this] { b_OKClick(); });
    connect(b_Use, &QPushButton::clicked, this, [this] { b_UseClick(); });
    connect(b_Cancel, &QPushButton::clicked, this, [this] { b_CancelClick(); });

    // whole on the screen, after the place kept below is restored
    new TScreenFit(this);
    // the window's place and the last page shown, under "ParamsForm\" of the settings key
    auto* storage = new TFormStorage(this);
    storage->SetUseRegistry(true);
    storage->SetIniFileName(ApliParams()->GetRegistryKey());
    storage->SetIniSection(QStringLiteral("ParamsForm\\"));
    // The object name is the first half of the stored property path on the next line; the two must
    // change together.
    PageControl->setObjectName(QStringLiteral("PageControl"));
    storage->StoredProps << QStringLiteral("PageControl.currentIndex");
    storage->Loaded();

    for (const QMetaObject* Class : pageRegistry()) {
        // newInstance finds a Q_INVOKABLE constructor by its argument types and returns null when
        // none fits; the cast below then skips the class.
        QObject* Page = Class->newInstance(Q_ARG(QWidget*, this));
        // A page that called AddPage in its constructor now belongs to the tab widget, so its
        // parent is no longer the dialog. Only a page that did not add itself gets a tab here,
        // captioned with its class name.
        if (auto* W = qobject_cast<QWidget*>(Page); W && W->parentWidget() == this && PageControl->indexOf(W) < 0)
            AddPage(this, W, QString::fromLatin1(Class->className()));
    }
    // every tab in sight: the desktop's font is wider than the one the size was set for
    PageControl->setUsesScrollButtons(false);
    // Only grows the window: at 508 by 368 with a minimum hint of 640 by 300 it becomes 640 by
    // 368.
    resize(std::max(width(), minimumSizeHint().width()), std::max(height(), minimumSizeHint().height()));
}

TForm_ApliParams::~TForm_ApliParams()
{
    // A newer dialog may have taken over g_form, and the end of an older one must not clear it.
    if (g_form == this)
        g_form = nullptr;
}

// The order of calls is the order in which pages are later checked and written. The tab widget
// takes ownership; m_pages only refers to the frames.
void TForm_ApliParams::AddPage(TForm_ApliParams* Dialog, QWidget* Frame, const QString& Caption)
{
    if (!Dialog || !Frame)
        return;
    Dialog->m_pages.push_back(Frame);
    Dialog->PageControl->addTab(Frame, Caption);
}

void TForm_ApliParams::SelectPage(const QMetaObject* PageClass)
{
    // Kept even when no page matches, because the stored tab comes back at the first show and
    // showEvent must then select again.
    m_requestedPage = PageClass;
    for (QWidget* Page : m_pages)
        if (Page->metaObject() == PageClass) {
            const int i = PageControl->indexOf(Page);
            if (i >= 0)
                PageControl->setCurrentIndex(i);
            return;
        }
}

void TForm_ApliParams::Apply()
{
    // An exception from a page's OnUse leaves the store unsaved and the callback uncalled. The
    // result of OnUse is ignored, since false may just mean that nothing was changed.
    for (QWidget* Page : m_pages)
        if (auto* page = dynamic_cast<TApliParamsPage*>(Page))
            page->OnUse();
    ApliParams()->SaveParams(false);
    if (m_onApply)
        m_onApply(this);
}

void TForm_ApliParams::showApplyError(const QString& Message)
{
    ShowMessageBox(ApplyFailed + Message, QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
}

bool TForm_ApliParams::CheckPages()
{
    for (QWidget* Page : m_pages) {
        auto* page = dynamic_cast<TApliParamsPage*>(Page);
        const QString message = page ? page->CheckParams() : QString();
        if (!message.isEmpty()) {
            PageControl->setCurrentWidget(Page);
            ShowMessageBox(message, QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
            return false;
        }
    }
    return true;
}

void TForm_ApliParams::b_UseClick()
{
    if (!CheckPages())
        return;
    // Apply raises, and this is where the error stops. EQelError already carries a QString, while
    // what() is converted from the local 8-bit encoding.
    try {
        Apply();
    } catch (const EQelError& e) {
        showApplyError(e.message());
    } catch (const std::exception& e) {
        showApplyError(QString::fromLocal8Bit(e.what()));
    }
}

void TForm_ApliParams::b_OKClick()
{
    // a value the user must mend keeps the dialog open on its page
    if (!CheckPages())
        return;
    // what could not be written is said before the dialog closes, never swallowed
    b_UseClick();
    // Reached after a failed save too, because b_UseClick reports the error and returns normally.
    done(QDialog::Accepted);
}

// Whatever an earlier "Zastosuj" saved stays saved.
void TForm_ApliParams::b_CancelClick() { done(QDialog::Rejected); }

void TForm_ApliParams::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Only the first show does this; a later one keeps the tab the user has chosen.
    if (!m_placementRestored) {
        // the stored place and page came back as the window was shown; a page asked for wins
        m_placementRestored = true;
        KeepOnScreen(this);
        if (m_requestedPage)
            SelectPage(m_requestedPage);
    }
}

TForm_ApliParams* OpenApliParams(QWidget* Owner)
{
    if (g_form)
        return g_form;
    QWidget* OwnerWindow = Owner ? Owner->window() : QApplication::activeWindow();
    auto* Form = new TForm_ApliParams(OwnerWindow);
    // With no owner the form is centred by hand: on an area of 1920 by 1040 at 0,0 a form of 508
    // by 368 goes to 959-253=706, 519-183=336.
    if (!OwnerWindow) {
        if (QScreen* S = QApplication::primaryScreen())
            Form->move(S->availableGeometry().center() - Form->rect().center());
    }
    return Form;
}

bool ShowApliParams(const QMetaObject* PageClass, TForm_ApliParams::TApplyEvent OnApply, QWidget* Owner)
{
    TForm_ApliParams* Form = OpenApliParams(Owner);
    // The callback and page are set before RunDialog, which returns only when the dialog is done.
    Form->SetOnApply(std::move(OnApply));
    Form->SelectPage(PageClass);
    return RunDialog(*Form) == QDialog::Accepted;
}
