/*
 * Gives windows and their parts help numbers when a window is first activated, and answers F1 with
 * the page for the number nearest the focus. InstallHelpManager listens to the application's
 * events; an activation leads to HelpContextsForForm, which runs the first row that fits the
 * window's class. F1 goes to an open menu first, then to the field hook, then to the context help
 * of the focused widget. Rows for further windows must be registered before those windows are
 * first activated, since a form is looked at only once in its life.
 */
#include "HelpManager.h"

#include "FieldHelp.h"

#include "base/gui/WindowRoutines.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QWidget>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

using TSetup = std::function<void(QWidget*)>;

std::vector<std::pair<QString, TSetup>>& extraSetups()
{
    static std::vector<std::pair<QString, TSetup>> list;
    return list;
}

QSet<const QWidget*>& seen()
{
    static QSet<const QWidget*> set;
    return set;
}

void formOnly(QWidget* Form, int Context)
{
    SetHelpContexts(Form, Context, {});
}

// Form is of the class a row names: a class Qt knows by name (its subclasses too), else the
// C++ class of the form itself (a window class without Qt's meta-object is known only so).
bool isOfClass(const QWidget* Form, const QString& ClassName)
{
    if (Form->inherits(ClassName.toLatin1().constData()))
        return true;
    // TForm_AdderGrid is such a case: its class has no Q_OBJECT, so Qt knows it as a QDialog and
    // only the demangled type name gives "TForm_AdderGrid". This test wants the exact class: a
    // subclass does not match, and a class in a namespace needs its full name in the row.
    int status = -1;
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(*Form).name(), nullptr, nullptr, &status),
                                                           &std::free);
    return status == 0 && name && ClassName == QLatin1String(name.get());
}

// The menus of Form named in Menus get their contexts (their items without one of their own
// take the menu's).
void menuContexts(QWidget* Form, const QList<QPair<QString, int>>& Menus)
{
    for (const auto& [name, context] : Menus)
        for (QMenu* menu : Form->findChildren<QMenu*>(name))
            menu->setProperty(HelpContextProperty, context);
}

// Every child (at any depth) that inherits ClassName gets Context.
void childrenOfClass(QWidget* Form, const char* ClassName, int Context)
{
    for (QObject* child : Form->findChildren<QObject*>())
        if (child->inherits(ClassName))
            child->setProperty(HelpContextProperty, Context);
}

// The first row that fits is the one used. Since a row also fits the subclasses Qt knows by name,
// a row for a subclass has to stand before the row for its base class.
const std::vector<std::pair<QString, TSetup>>& builtInSetups()
{
    static const std::vector<std::pair<QString, TSetup>> table = {
        {QStringLiteral("Tform_New2012"), [](QWidget* F) { SetHelpContexts(F, 1066, {{QStringLiteral("p_KZ"), 1043}}); }},
        {QStringLiteral("TForm_PITWindow"),
         [](QWidget* F) {
             SetHelpContexts(F, 1000,
                             {{QStringLiteral("btn_New"), 1000}, {QStringLiteral("btn_Open"), 1001}, {QStringLiteral("btn_Add"), 1002},
                              {QStringLiteral("btn_Save"), 1003}, {QStringLiteral("btn_Print"), 1004}, {QStringLiteral("l_Pages"), 1005},
                              {QStringLiteral("l_Fields"), 1006}, {QStringLiteral("l_Scale"), 1019}, {QStringLiteral("ErrPanel"), 1007},
                              {QStringLiteral("FormulWindow1"), 1039}});
             for (QMenuBar* bar : F->findChildren<QMenuBar*>()) {
                 // The order matters: an action "M_SCALE" gets 1038 from the print table and then
                 // 1019 from the main table, while "M_PRINT", found only in the print table, keeps
                 // 1004.
                 SetMenuHelpContexts(bar, QStringLiteral("Drukuj"));
                 SetMenuHelpContexts(bar, QStringLiteral("Okno"));
             }
             menuContexts(F, {{QStringLiteral("menu_Files"), 1055}, {QStringLiteral("menu_Sendmail"), 1056},
                              {QStringLiteral("pm_mail"), 1056}, {QStringLiteral("menu_Edit"), 1057}, {QStringLiteral("m_View"), 1058},
                              {QStringLiteral("menu_Doc"), 1053}, {QStringLiteral("m_Podatki"), 1052},
                              {QStringLiteral("menu_Help"), 1060}});
         }},
        {QStringLiteral("TForm_SelectPages"), [](QWidget* F) { formOnly(F, 1020); }},
        {QStringLiteral("TForm_ApliParams"),
         [](QWidget* F) {
             SetHelpContexts(F, 1051, {});
             // A frame's number takes the place of the form's 1051 for F1 inside it, because the
             // walk up from the focused control meets the frame first.
             childrenOfClass(F, "TFrame_EDeklaracjeParams", 1054);
             childrenOfClass(F, "TFrame_DictParams", 1022);
             childrenOfClass(F, "TFrame_FoldersParams", 1023);
             childrenOfClass(F, "TFrame_GraphParams", 1024);
             childrenOfClass(F, "TFrame_ScaleParams", 1025);
             childrenOfClass(F, "TFrame_UniversalParams", 1026);
             childrenOfClass(F, "TFrame_InternetParams", 1045);
             childrenOfClass(F, "TFrame_DocParams", 1042);
             // These two controls get 1041, nearer to the focus than the 1042 of their frame.
             // SetHelpContexts cannot be called for them at this point, as it skips a form it has
             // already set up.
             for (QObject* doc : F->findChildren<QObject*>())
                 if (doc->inherits("TFrame_DocParams"))
                     for (const char* name : {"c_UpperCaseDef", "c_UpperCaseDoc"})
                         if (QObject* box = doc->findChild<QObject*>(QLatin1String(name)))
                             box->setProperty(HelpContextProperty, 1041);
         }},
        {QStringLiteral("TForm_FormulPrint"),
         [](QWidget* F) {
             // the profiles' bar is "tb_Profile" in this window; the simplified view has a page
             // of its own
             SetHelpContexts(F, 1048,
                             {{QStringLiteral("tb_Adjust"), 1027}, {QStringLiteral("tb_Apply"), 1028},
                              {QStringLiteral("tb_Profile"), 1028}, {QStringLiteral("tb_Arrange"), 1029},
                              {QStringLiteral("tb_Corrects"), 1030}, {QStringLiteral("tb_Layers"), 1031},
                              {QStringLiteral("tb_minmax"), 1032}, {QStringLiteral("tb_Page"), 1033},
                              {QStringLiteral("tb_PageAngle"), 1034}, {QStringLiteral("tb_PagePos"), 1035},
                              {QStringLiteral("tb_Pages"), 1020}, {QStringLiteral("tb_Print"), 1037},
                              {QStringLiteral("tb_Scale"), 1038}, {QStringLiteral("EasyPanel"), 1059}});
             SetMenuHelpContexts(F, QStringLiteral("Drukuj"));
         }},
        {QStringLiteral("TSelectFormulToSend_Form"), [](QWidget* F) { formOnly(F, 1050); }},
        {QStringLiteral("TForm_AdderGrid"), [](QWidget* F) { formOnly(F, 1017); }},
        {QStringLiteral("TForm_ExportEMF"), [](QWidget* F) { formOnly(F, 1010); }},
        {QStringLiteral("TForm_ExportPDF"), [](QWidget* F) { formOnly(F, 1009); }},
        {QStringLiteral("TForm_Import2011KZ"), [](QWidget* F) { formOnly(F, 1046); }},
        {QStringLiteral("TForm_ImportJORBEL"), [](QWidget* F) { formOnly(F, 1047); }},
        {QStringLiteral("TForm_Import2011"), [](QWidget* F) { formOnly(F, 1013); }},
        {QStringLiteral("TFrmProxySetup"), [](QWidget* F) { formOnly(F, 1045); }},
        {QStringLiteral("TForm_NewVersion"), [](QWidget* F) { formOnly(F, 1061); }},
        {QStringLiteral("TForm_AppActualProgress"), [](QWidget* F) { formOnly(F, 1062); }},
        {QStringLiteral("Tform_AppActualError"), [](QWidget* F) { formOnly(F, 1063); }},
        {QStringLiteral("TForm_WyborFormularza"), [](QWidget* F) { formOnly(F, 1064); }},
        {QStringLiteral("TForm_TrwaSynchronizacja"), [](QWidget* F) { formOnly(F, 1064); }},
        {QStringLiteral("TForm_SpisOPP"), [](QWidget* F) { formOnly(F, 1065); }},
    };
    return table;
}

// F1 in an open menu: the page of the item under the cursor, else of the menu; the menus
// close first, so that the help window gets the keyboard.
void showMenuHelp(QMenu* Menu)
{
    const QObject* item = Menu->activeAction() ? static_cast<QObject*>(Menu->activeAction()) : Menu;
    // The number and the owner are taken while the menus are still open, since closing a menu can
    // change its active action.
    const int context = HelpContextOf(item);
    QWidget* owner = Menu;
    // Climbs from a submenu to the first parent that is no menu; when there is none, the help
    // opens without an owner window.
    while (qobject_cast<QMenu*>(owner))
        owner = owner->parentWidget();
    // One popup is closed per round, and the limit of 16 ends the loop even when a popup refuses
    // to close.
    for (int open = 0; open < 16 && QApplication::activePopupWidget(); ++open)
        QApplication::activePopupWidget()->close();
    ShowContextHelp(context, owner ? owner->window() : nullptr);
}

} // namespace

void RegisterHelpContextSetup(const QString& ClassName, std::function<void(QWidget* Form)> Setup)
{
    extraSetups().emplace_back(ClassName, std::move(Setup));
}

void UnregisterHelpContextSetup(const QString& ClassName)
{
    // The built-in rows are left alone, so a built-in setup for that class applies again to forms
    // not yet seen.
    std::erase_if(extraSetups(), [&](const auto& Row) { return Row.first == ClassName; });
}

void HelpContextsForForm(QWidget* Form)
{
    if (!Form || seen().contains(Form))
        return;
    // Marked before the search, so a form that no row fits is not searched for again either.
    // Children added after the first activation get no number from here.
    seen().insert(Form);
    // Without this a new window at a freed address would count as done and stay without numbers.
    QObject::connect(Form, &QObject::destroyed, [Form] { seen().remove(Form); });
    // A registered row replaces the built-in one for the same class, as the search ends at the
    // first match.
    const std::vector<std::pair<QString, TSetup>>* tables[] = {&extraSetups(), &builtInSetups()};
    for (const auto* table : tables)
        for (const auto& [name, setup] : *table)
            if (isOfClass(Form, name)) {
                // A setup must not register or unregister rows: it may be running out of the very
                // list those calls change.
                setup(Form);
                return;
            }
}

void InstallHelpManager()
{
    static QObject* owner = nullptr;
    // A second call does nothing. A call before the application object exists does nothing either,
    // and leaves a later call free to install the handler.
    if (owner || !qApp)
        return;
    owner = new QObject(qApp);
    AddAppMessageHandler(owner, {QEvent::WindowActivate, QEvent::KeyPress}, [](QObject* Receiver, QEvent* Event, bool& Handled) {
        if (Event->type() == QEvent::WindowActivate && Receiver->isWidgetType()) {
            auto* w = static_cast<QWidget*>(Receiver);
            if (w->isWindow())
                HelpContextsForForm(w);
        } else if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_F1
                   && static_cast<QKeyEvent*>(Event)->modifiers() == Qt::NoModifier && Receiver->isWidgetType()) {
            // From here on the key is used up, whether or not a page is found. F1 together with
            // Shift, Ctrl or Alt does not get this far.
            Handled = true;
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                showMenuHelp(menu);
                return;
            }
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(Receiver);
            // The empty hook is tested first, as calling an empty std::function throws. A hook
            // that returns true has shown its own help, so the context help is left out.
            if (const TFieldContextHelpHook& hook = FieldContextHelpHook(); !hook || !hook(focus))
                ShowContextHelp(focus);
        }
    });
}
