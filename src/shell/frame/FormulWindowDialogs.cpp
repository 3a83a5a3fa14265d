// Attaching a document to a main document, the page views' pop-up menu and keeping the error
// panel on the screen.

#include "shell/frame/FormulWindowFrame.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "pages/editing/FormulEditor.h"
#include "pages/errors/FormulErrPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "sets/HandleException.h"
#include "shell/frame/SelectMainDataForm.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWindow>

// Attaches a document to a main document, builds the page views' pop-up menu and moves the window
// so that the error panel can be seen. Attaching refuses a document that already has a main
// document, asks before changing printed ones, and then renews captions and tab order. The pop-up
// is one reused menu, refilled at each request with copies of the edit and document menus; a copy
// triggers its original, so the commands stay in one place. A context menu event inside the
// current page view opens it at the mouse position.
void TFrame_FormulWindow::menu_ConnectToMainFormClick()
{
    TFormulData* data = CurrentData;
    if (!data)
        return;
    if (data->MainDataCount() > 0) {
        QStringList mains;
        for (int i = 0; i < data->MainDataCount(); ++i)
            mains << data->GetMainData(i)->GetShortCaption(true);
        ShowMessageBox(QStringLiteral("Ten dokument jest już załączony jako załącznik do formularza %1!").arg(mains.join(QStringLiteral(", "))),
                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        return;
    }
    if (data->IsPrinted() &&
        ShowMessageBox(QStringLiteral("Ten dokument został już wydrukowany!\n\nCzy załączyć ten załącznik co może zmienić jego zawartość?"),
                       QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONWARNING) != ID::YES)
        return;
    QString alias;
    TFormulData* main = SelectMainData(this, {data}, alias);
    if (!main)
        return;
    if (main->IsPrintedInSet(true) &&
        ShowMessageBox(QStringLiteral("Niektóre dokumenty w zestawie zostały już wydrukowane.\n\nCzy załączyć ten załącznik co może "
                                      "zmienić ich zawartość?"),
                       QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONWARNING) != ID::YES)
        return;
    CalcManager().ConnectToMainForm(data, alias, main, true);
    data->SetPrintedInSet(true, false);
    // The order counts: the tab captions are read from the short captions renewed here, and
    // arranging the tabs needs the new link between the two documents.
    RefreshDocumentCaptions();
    UpdateTabCaptions();
    ArrangeTabs();
}

namespace {

// The edit control with the keyboard focus inside Window, nullptr when none has it.
QWidget* focusedEdit(QWidget* Window)
{
    QWidget* w = QApplication::focusWidget();
    // Focus in another window, such as a dialog, does not count, so the pop-up gets no edit
    // commands for it.
    if (!w || w->window() != Window)
        return nullptr;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
        return w;
    return nullptr;
}

// Each of the three classes has its own isReadOnly, so they are tried in turn; another kind of
// widget counts as writable.
bool editReadOnly(QWidget* Edit)
{
    if (auto* line = qobject_cast<QLineEdit*>(Edit))
        return line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(Edit))
        return text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(Edit))
        return plain->isReadOnly();
    return false;
}

// A copy of Source in Menu that clicks Source; Enabled false keeps it disabled.
void copyItems(QMenu* Menu, QMenu* Source, const QStringList& Disabled)
{
    // Disabled holds object names, not texts. A copy is enabled only if its original is enabled
    // and its name is not in the list.
    for (QAction* item : Source->actions()) {
        if (item->isSeparator()) {
            Menu->addSeparator();
            continue;
        }
        if (!item->isVisible())
            continue;
        auto* copy = Menu->addAction(item->text());
        copy->setObjectName(item->objectName());
        copy->setStatusTip(item->statusTip());
        copy->setShortcut(item->shortcut());
        copy->setCheckable(item->isCheckable());
        copy->setChecked(item->isChecked());
        copy->setEnabled(item->isEnabled() && !Disabled.contains(item->objectName()));
        // The original may be deleted while the pop-up still exists, hence the guarded pointer.
        // Its enabled state is asked again at the click, since it can have changed after the copy
        // was made.
        QPointer<QAction> original = item;
        QObject::connect(copy, &QAction::triggered, Menu, [original] {
            if (original && original->isEnabled())
                original->trigger();
        });
    }
}

} // namespace

// Returns the frame's single pop-up menu, owned by the frame, so callers must not delete it.
// UpdateMenus runs before the copying because the copies take over the enabled, checked and
// visible states as they are at that moment.
QMenu* TFrame_FormulWindow::FormulMenuPopup()
{
    if (!m_viewPopup) {
        m_viewPopup = new QMenu(this);
        m_viewPopup->setObjectName(QStringLiteral("FormulMenu"));
    }
    m_viewPopup->clear();
    UpdateMenus();
    if (QWidget* edit = focusedEdit(window())) {
        bool readOnly = editReadOnly(edit);
        // the field editor is read-only for a locked or read-only field
        if (CurrentEditManager && CurrentEditManager->IsEditing() && CurrentEditManager->Editor() &&
            CurrentEditManager->Editor()->Control() &&
            (CurrentEditManager->Editor()->Control() == edit || CurrentEditManager->Editor()->Control()->isAncestorOf(edit)))
            readOnly = readOnly || CurrentEditManager->FieldReadOnly(CurrentEditManager->GetEditedField(), true);
        // The names must match the object names of the items in menu_Edit. Copying stays possible
        // in a read-only field; only the commands that change its text are turned off.
        const QStringList disabled = readOnly ? QStringList{QStringLiteral("menu_Cut"), QStringLiteral("menu_Paste"),
                                                            QStringLiteral("menu_Del")}
                                              : QStringList{};
        if (QMenu* editMenu = Menu(QStringLiteral("menu_Edit"))) {
            copyItems(m_viewPopup, editMenu, disabled);
            m_viewPopup->addSeparator();
        }
    }
    if (QMenu* doc = Menu(QStringLiteral("menu_Doc")))
        copyItems(m_viewPopup, doc, {});
    return m_viewPopup;
}

// Returns true when the event was used. Only widgets of this window that are the current view or
// lie inside it qualify. Event must be a context menu event, because it is cast without a check.
bool TFrame_FormulWindow::viewContextMenu(QObject* Receiver, QEvent* Event)
{
    auto* w = qobject_cast<QWidget*>(Receiver);
    if (!w || w->window() != window() || !CurrentView || !(w == CurrentView || CurrentView->isAncestorOf(w)))
        return false;
    const QPoint at = static_cast<QContextMenuEvent*>(Event)->globalPos();
    QPointer<QMenu> popup = FormulMenuPopup();
    popup->popup(at);
    return true;
}

// Works on the middle line of the panel's slot, measured from the top of the screen's work area.
// Nothing happens while the list is empty, the slot is hidden or that line is already within the
// work area.
void TFrame_FormulWindow::ShowErrorPanelOnScreen()
{
    const QAbstractItemModel* rows = m_errPanel ? m_errPanel->ListBox()->model() : nullptr;
    QWidget* form = window();
    if (!rows || rows->rowCount() == 0 || !parentWidget() || !m_errPanelSlot->isVisible())
        return;
    QScreen* screen = form->screen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    const int t = work.top();
    const int h = work.height();
    const int c = m_errPanelSlot->mapToGlobal(QPoint(0, m_errPanelSlot->height() / 2)).y() - t;
    if (c <= h)
        return;
    // With a work area 1000 high and the middle at 1080, 80 is missing. A window 200 below the top
    // simply moves up by 80. One only 50 below it moves up by 50 and becomes 30 shorter, though
    // not below its minimum height.
    const int o = c - h;
    const int formTop = form->frameGeometry().top();
    if (o < formTop - t) {
        form->move(form->x(), form->y() - o);
        return;
    }
    // the window goes to the top of the work area and gets shorter by what is still missing
    const int shrink = o - (formTop - t);
    form->move(form->x(), form->y() - (formTop - t));
    form->resize(form->width(), std::max(form->minimumHeight(), form->height() - shrink));
}
