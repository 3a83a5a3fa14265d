#include "shell/app/TestProbe.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FormulEditor.h"
#include "pages/fieldframes/FrameFit.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "shell/app/FormWindow.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

QString rectText(const QRect& R)
{
    return QStringLiteral("%1 %2 %3 %4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
}

QString globalRect(const QWidget* W)
{
    return rectText(QRect(W->mapToGlobal(QPoint(0, 0)), W->size()));
}

QString describe(const QWidget* W)
{
    if (!W)
        return QStringLiteral("-");
    return QString::fromLatin1(W->metaObject()->className()) + QLatin1Char(';') + W->objectName() + QLatin1Char(';') +
           W->window()->windowTitle();
}

// A widget the X server shows: its window is only asked for when it is shown, and the window
// manager maps it (placed) later; a click at its place before that goes to the window under it.
// (A dialog's widgets are children of its owner too: each is asked about its own window.)
bool onScreen(const QWidget* W)
{
    const QWidget* window = W->window();
    return W->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

// The windows a user sees first: a pop-up, a modal dialog, the active window, then the rest.
QList<QWidget*> windowsInOrder()
{
    QList<QWidget*> order;
    for (QWidget* w : {QApplication::activePopupWidget(), QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (w && onScreen(w) && !order.contains(w))
            order.append(w);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (onScreen(w) && !order.contains(w))
            order.append(w);
    return order;
}

// The document frame of the active document window (or of the document window whose tool
// window, the go-to box's, is active), else of the first visible one.
TFrame_FormulWindow* currentFrame()
{
    const QWidget* active = QApplication::activeWindow();
    if (active && active->windowType() == Qt::Tool && active->parentWidget())
        active = active->parentWidget()->window();
    TFrame_FormulWindow* first = nullptr;
    for (TForm_FormWindow* w : FormWindowList()) {
        if (!w->isVisible() || !w->FormulWindowFrame())
            continue;
        if (w->isActiveWindow() || w == active)
            return w->FormulWindowFrame();
        if (!first)
            first = w->FormulWindowFrame();
    }
    return first;
}

TFormulField* findField(TFrame_FormulWindow* Frame, const QStringList& Args)
{
    if (!Frame || !Frame->CurrentData || Args.isEmpty())
        return nullptr;
    const QString sub = Args.size() > 1 && !Args[1].startsWith(QLatin1Char('#')) ? Args[1] : QString();
    TFormulField* f = Frame->CurrentData->Fields().FindField(Args[0], sub, {.FirstSub = true});
    if (f && Args.size() > 1 && Args[1].startsWith(QLatin1Char('#'))) {
        const int n = Args[1].mid(1).toInt();
        f = n >= 1 && n <= f->ChildCount() ? f->GetChild(n - 1) : nullptr;
    }
    return f;
}

// With Box, the rectangle of the box the field is drawn in with its label.
QString fieldRect(const QStringList& Args, bool Box = false)
{
    TFrame_FormulWindow* frame = currentFrame();
    TFormulField* f = findField(frame, Args);
    TFormulScrollBox* view = frame ? frame->CurrentView : nullptr;
    if (!f || !view || f->GetPage() <= 0)
        return QStringLiteral("none");
    TFormulPanel* panel = view->FindPagePanel(f->GetPage());
    QRect r;
    if (!panel || !panel->ElementRectOf(f->Element(), r))
        return QStringLiteral("none");
    if (Box)
        r = panel->Elements().BoxAround(r);
    return r.isNull() ? QStringLiteral("none") : rectText(QRect(panel->mapToGlobal(r.topLeft()), r.size()));
}

// Whether the page draws what a check box shows when ticked (the cross over a printed word):
// "yes", "no", or "none" for a box that shows nothing of the kind.
QString drawn(const QStringList& Args)
{
    TFrame_FormulWindow* frame = currentFrame();
    TFormulField* f = findField(frame, Args);
    TFormulScrollBox* view = frame ? frame->CurrentView : nullptr;
    TFormulPanel* panel = f && view && f->GetPage() > 0 ? view->FindPagePanel(f->GetPage()) : nullptr;
    if (!panel)
        return QStringLiteral("none");
    QString answer = QStringLiteral("none");
    for (int i = 0; i < panel->Elements().Count(); ++i) {
        const TFormulElement* e = panel->Elements().Items(i);
        if (e->Source()->ShowWhenSymbol != f->Symbol() || e->Source()->ShowWhenSubSymbol != f->SubSymbol())
            continue;
        if (e->ControlVisible())
            return QStringLiteral("yes");
        answer = QStringLiteral("no");
    }
    return answer;
}

QString state()
{
    QStringList parts;
    parts << QStringLiteral("active=") + describe(QApplication::activeWindow());
    parts << QStringLiteral("modal=") + describe(QApplication::activeModalWidget());
    parts << QStringLiteral("popup=") + describe(QApplication::activePopupWidget());
    parts << QStringLiteral("focus=") + describe(QApplication::focusWidget());
    // where the keyboard is: buttons without a name tell apart only by their place
    parts << QStringLiteral("focusat=") + (QApplication::focusWidget() ? globalRect(QApplication::focusWidget()) : QStringLiteral("-"));
    TFrame_FormulWindow* frame = currentFrame();
    QString doc = QStringLiteral("-"), edit = QStringLiteral("-");
    if (frame && frame->CurrentData) {
        doc = frame->CurrentData->FormSymbol;
        if (TFormulEditManager* m = frame->CurrentEditManager)
            if (TFormulField* f = m->GetEditedField())
                edit = f->SubSymbol().isEmpty() ? f->Symbol() : f->Symbol() + QLatin1Char('\\') + f->SubSymbol();
    }
    parts << QStringLiteral("doc=") + doc << QStringLiteral("edit=") + edit;
    return parts.join(QLatin1Char('\t'));
}

QString button(const QString& Text)
{
    for (QWidget* top : windowsInOrder())
        for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
            if (onScreen(b) && b->isEnabled() && QString(b->text()).remove(QLatin1Char('&')) == Text)
                return globalRect(b);
    return QStringLiteral("none");
}

// The first row of a visible list or table, in the order the windows are seen, that Match
// takes (given the row's cells' texts) and that is drawn in its view: the screen rectangle
// of its first cell, or an empty one.
QRect findRow(const std::function<bool(const QStringList& Cells)>& Match, QStringList* Cells = nullptr)
{
    for (QWidget* top : windowsInOrder())
        for (QAbstractItemView* v : top->findChildren<QAbstractItemView*>()) {
            if (!onScreen(v) || !v->model())
                continue;
            QAbstractItemModel* m = v->model();
            for (int row = 0; row < m->rowCount(v->rootIndex()); ++row) {
                QStringList texts;
                for (int column = 0; column < m->columnCount(v->rootIndex()); ++column)
                    texts << m->data(m->index(row, column, v->rootIndex())).toString();
                if (!Match(texts))
                    continue;
                const QRect r = v->visualRect(m->index(row, 0, v->rootIndex()));
                if (r.isEmpty() || !v->viewport()->rect().intersects(r))
                    continue;
                if (Cells)
                    *Cells = texts;
                return QRect(v->viewport()->mapToGlobal(r.topLeft()), r.size());
            }
        }
    return QRect();
}

QString item(const QString& Text)
{
    const QRect r = findRow([&](const QStringList& Cells) { return !Cells.isEmpty() && Cells[0].contains(Text); });
    return r.isEmpty() ? QStringLiteral("none") : rectText(r);
}

// The row's rectangle (its first cell) and every cell's text, tab-separated: the first visible
// row of a list or table that has a cell containing Text.
QString cells(const QString& Text)
{
    QStringList texts;
    const QRect r = findRow(
        [&](const QStringList& Cells) { return std::any_of(Cells.begin(), Cells.end(), [&](const QString& C) { return C.contains(Text); }); },
        &texts);
    if (r.isEmpty())
        return QStringLiteral("none");
    texts.replaceInStrings(QStringLiteral("\t"), QStringLiteral(" ")).replaceInStrings(QStringLiteral("\n"), QStringLiteral(" "));
    return rectText(r) + QLatin1Char('\t') + texts.join(QLatin1Char('\t'));
}

// The text of the message box in front, its line breaks written as \n and backslashes doubled.
QString message()
{
    for (QWidget* top : windowsInOrder())
        if (auto* box = qobject_cast<QMessageBox*>(top)) {
            QString text = box->text();
            text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            return QStringLiteral("=") + text;
        }
    return QStringLiteral("none");
}

// A tab of a dialog's tab bar or of a document window's own.
template <class Bar>
QString tabIn(QWidget* Top, const QString& Text)
{
    for (Bar* bar : Top->findChildren<Bar*>()) {
        if (!onScreen(bar))
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (QString(bar->tabText(i)).remove(QLatin1Char('&')) == Text) {
                const QRect r = bar->tabRect(i);
                return rectText(QRect(bar->mapToGlobal(r.topLeft()), r.size()));
            }
    }
    return QString();
}

QString tab(const QString& Text)
{
    for (QWidget* top : windowsInOrder())
        for (const QString& found : {tabIn<QTabBar>(top, Text), tabIn<TDocumentTabBar>(top, Text)})
            if (!found.isEmpty())
                return found;
    return QStringLiteral("none");
}

// A menu bar's title or an open menu's item, and its screen rectangle.
QAction* findMenuItem(const QString& Text, QRect& Rect)
{
    QList<QWidget*> places;
    if (QWidget* popup = QApplication::activePopupWidget())
        places.append(popup);
    for (QWidget* top : windowsInOrder())
        for (QMenuBar* bar : top->findChildren<QMenuBar*>())
            places.append(bar);
    for (QWidget* place : places) {
        if (!onScreen(place))
            continue;
        for (QAction* a : place->actions()) {
            if (!a->isVisible() || !QString(a->text()).remove(QLatin1Char('&')).startsWith(Text))
                continue;
            QRect r;
            if (auto* bar = qobject_cast<QMenuBar*>(place))
                r = bar->actionGeometry(a);
            else if (auto* menu = qobject_cast<QMenu*>(place))
                r = menu->actionGeometry(a);
            if (!r.isEmpty()) {
                Rect = QRect(place->mapToGlobal(r.topLeft()), r.size());
                return a;
            }
        }
    }
    return nullptr;
}

QString menuItem(const QString& Text)
{
    QRect r;
    return findMenuItem(Text, r) ? rectText(r) : QStringLiteral("none");
}

// The first shown widget of that object or class name, windows from the front (only the
// active window with InActive).
QWidget* shownWidget(const QString& Name, bool InActive = false)
{
    const QList<QWidget*> tops = InActive ? QList<QWidget*>{QApplication::activeWindow()} : windowsInOrder();
    for (QWidget* top : tops) {
        if (!top)
            continue;
        QList<QWidget*> all = top->findChildren<QWidget*>();
        all.prepend(top);
        for (QWidget* w : all)
            if (onScreen(w) && (w->objectName() == Name || QLatin1String(w->metaObject()->className()) == Name))
                return w;
    }
    return nullptr;
}

QString widget(const QString& Name)
{
    QWidget* w = shownWidget(Name);
    return w ? globalRect(w) : QStringLiteral("none");
}

// What is cut or covered in the visible widget of that name or class: "ok", else the faults.
QString cut(const QString& Name)
{
    QWidget* w = shownWidget(Name);
    if (!w)
        return QStringLiteral("none");
    const QStringList faults = CutControls(w);
    return faults.isEmpty() ? QStringLiteral("ok") : faults.join(QStringLiteral(" | "));
}

// Whether the program has seen the pointer enter the shown widget (and not leave it): what its
// own hover logic goes by, so a walk can wait until a pointer move has been handled.
QString under(const QString& Name)
{
    QWidget* w = shownWidget(Name);
    return !w ? QStringLiteral("none") : w->underMouse() ? QStringLiteral("yes") : QStringLiteral("no");
}

QString view()
{
    TFrame_FormulWindow* frame = currentFrame();
    TFormulScrollBox* v = frame ? frame->CurrentView : nullptr;
    if (!v)
        return QStringLiteral("none");
    return globalRect(v->viewport()) + QStringLiteral(" %1 %2").arg(v->horizontalScrollBar()->value()).arg(v->verticalScrollBar()->value());
}

QString shot(const QString& Path)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QStringLiteral("error no screen");
    return screen->grabWindow(0).save(Path, "PNG") ? QStringLiteral("ok") : QStringLiteral("error not written");
}

} // namespace

QString TTestProbe::Answer(const QString& Request)
{
    QStringList words = Request.split(QLatin1Char(' '));
    const QString verb = words.takeFirst();
    const QString rest = words.join(QLatin1Char(' '));
    if (verb == QLatin1String("state"))
        return state();
    if (verb == QLatin1String("field"))
        return fieldRect(words);
    if (verb == QLatin1String("box"))
        return fieldRect(words, true);
    if (verb == QLatin1String("value")) {
        TFormulField* f = findField(currentFrame(), words);
        return f ? QStringLiteral("=") + f->GetValueText() : QStringLiteral("none");
    }
    if (verb == QLatin1String("drawn"))
        return drawn(words);
    if (verb == QLatin1String("shows")) {
        // what the page draws for the field: its value, or the form's proposal in its place
        TFormulField* f = findField(currentFrame(), words);
        return f ? QStringLiteral("=") + f->GetVisibleText() : QStringLiteral("none");
    }
    if (verb == QLatin1String("button"))
        return button(rest);
    if (verb == QLatin1String("item"))
        return item(rest);
    if (verb == QLatin1String("marked")) {
        TFrame_FormulWindow* frame = currentFrame();
        TFormulField* f = findField(frame, words);
        return f && frame->CurrentView && frame->CurrentView->IsMarked(f) ? QStringLiteral("yes") : QStringLiteral("no");
    }
    if (verb == QLatin1String("text")) {
        QWidget* f = QApplication::focusWidget();
        if (auto* e = qobject_cast<QPlainTextEdit*>(f))
            return QStringLiteral("=") + e->toPlainText();
        if (auto* e = qobject_cast<QLineEdit*>(f))
            return QStringLiteral("=") + e->text();
        if (auto* e = qobject_cast<QAbstractSpinBox*>(f))
            return QStringLiteral("=") + e->text();
        return QStringLiteral("none");
    }
    if (verb == QLatin1String("label")) {
        // a label's text, or what a list box shows (the go-to box's field)
        QWidget* w = shownWidget(rest);
        if (auto* box = qobject_cast<QComboBox*>(w))
            return QStringLiteral("=") + box->currentText();
        auto* label = qobject_cast<QLabel*>(w);
        return label ? QStringLiteral("=") + label->text() : QStringLiteral("none");
    }
    if (verb == QLatin1String("menu"))
        return menuItem(rest);
    if (verb == QLatin1String("shown"))
        return shownWidget(rest, true) ? QStringLiteral("yes") : QStringLiteral("no");
    if (verb == QLatin1String("enabled")) {
        // a menu item as "menu" finds it: "yes", "no" (grey) or "none"
        QRect r;
        QAction* a = findMenuItem(rest, r);
        return !a ? QStringLiteral("none") : a->isEnabled() ? QStringLiteral("yes") : QStringLiteral("no");
    }
    if (verb == QLatin1String("chain")) {
        // a widget and its parents up to the window: class and screen rectangle of each
        QWidget* w = shownWidget(rest);
        if (!w)
            return QStringLiteral("none");
        QStringList out;
        for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
            out << QString::fromLatin1(p->metaObject()->className()) + QLatin1Char(' ') + globalRect(p);
        return out.join(QStringLiteral(" | "));
    }
    if (verb == QLatin1String("cells"))
        return cells(rest);
    if (verb == QLatin1String("message"))
        return message();
    if (verb == QLatin1String("tip"))
        // the balloon shown (a tool tip the program shows to say something)
        return QToolTip::isVisible() ? QStringLiteral("=") + QToolTip::text() : QStringLiteral("none");
    if (verb == QLatin1String("tab"))
        return tab(rest);
    if (verb == QLatin1String("widget"))
        return widget(rest);
    if (verb == QLatin1String("checked")) {
        // a visible check box or option button: "yes", "no" or "grey" (undecided)
        auto* b = qobject_cast<QAbstractButton*>(shownWidget(rest));
        if (!b || !b->isCheckable())
            return QStringLiteral("none");
        if (auto* c = qobject_cast<QCheckBox*>(b); c && c->checkState() == Qt::PartiallyChecked)
            return QStringLiteral("grey");
        return b->isChecked() ? QStringLiteral("yes") : QStringLiteral("no");
    }
    if (verb == QLatin1String("cut"))
        return cut(rest);
    if (verb == QLatin1String("under"))
        return under(rest);
    if (verb == QLatin1String("view"))
        return view();
    if (verb == QLatin1String("shot"))
        return shot(rest);
    return QStringLiteral("error unknown request");
}

std::unique_ptr<TTestProbe> TTestProbe::StartFromEnvironment()
{
    const QString path = qEnvironmentVariable("TAVO_TEST_PROBE");
    if (path.isEmpty())
        return nullptr;
    std::unique_ptr<TTestProbe> probe(new TTestProbe);
    probe->m_server = ListenTestProbe(path, &Answer);
    if (!probe->m_server)
        return nullptr;
    return probe;
}

TTestProbe::~TTestProbe()
{
    delete m_server;
}
