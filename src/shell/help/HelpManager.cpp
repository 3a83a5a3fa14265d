#include "HelpManager.h"

#include "FieldHelp.h"

#include "base/gui/WindowRoutines.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSet>
#include <QWidget>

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

// Every child (at any depth) that inherits ClassName gets Context.
void childrenOfClass(QWidget* Form, const char* ClassName, int Context)
{
    for (QObject* child : Form->findChildren<QObject*>())
        if (child->inherits(ClassName))
            child->setProperty(HelpContextProperty, Context);
}

const std::vector<std::pair<QString, TSetup>>& builtInSetups()
{
    static const std::vector<std::pair<QString, TSetup>> table = {
        {QStringLiteral("Tform_New2012"), [](QWidget* F) { SetHelpContexts(F, 1000, {{QStringLiteral("p_KZ"), 1043}}); }},
        {QStringLiteral("TForm_PITWindow"),
         [](QWidget* F) {
             SetHelpContexts(F, 1000,
                             {{QStringLiteral("btn_New"), 1000}, {QStringLiteral("btn_Open"), 1001}, {QStringLiteral("btn_Add"), 1002},
                              {QStringLiteral("btn_Save"), 1003}, {QStringLiteral("btn_Print"), 1004}, {QStringLiteral("l_Pages"), 1005},
                              {QStringLiteral("l_Fields"), 1006}, {QStringLiteral("l_Scale"), 1019}, {QStringLiteral("ErrPanel"), 1007},
                              {QStringLiteral("FormulWindow1"), 1039}});
             for (QMenuBar* bar : F->findChildren<QMenuBar*>()) {
                 SetMenuHelpContexts(bar, QStringLiteral("Drukuj"));
                 SetMenuHelpContexts(bar, QStringLiteral("Okno"));
             }
         }},
        {QStringLiteral("TForm_SelectPages"), [](QWidget* F) { formOnly(F, 1020); }},
        {QStringLiteral("TForm_ApliParams"),
         [](QWidget* F) {
             childrenOfClass(F, "TFrame_DictParams", 1022);
             childrenOfClass(F, "TFrame_FoldersParams", 1023);
             childrenOfClass(F, "TFrame_GraphParams", 1024);
             childrenOfClass(F, "TFrame_ScaleParams", 1025);
             childrenOfClass(F, "TFrame_UniversalParams", 1026);
             childrenOfClass(F, "TFrame_InternetParams", 1045);
             childrenOfClass(F, "TFrame_DocParams", 1042);
             for (QObject* doc : F->findChildren<QObject*>())
                 if (doc->inherits("TFrame_DocParams"))
                     for (const char* name : {"c_UpperCaseDef", "c_UpperCaseDoc"})
                         if (QObject* box = doc->findChild<QObject*>(QLatin1String(name)))
                             box->setProperty(HelpContextProperty, 1041);
         }},
        {QStringLiteral("TForm_FormulPrint"),
         [](QWidget* F) {
             SetHelpContexts(F, 0,
                             {{QStringLiteral("tb_Adjust"), 1027}, {QStringLiteral("tb_Apply"), 1028}, {QStringLiteral("tb_Arrange"), 1029},
                              {QStringLiteral("tb_Corrects"), 1030}, {QStringLiteral("tb_Layers"), 1031}, {QStringLiteral("tb_minmax"), 1032},
                              {QStringLiteral("tb_Page"), 1033}, {QStringLiteral("tb_PageAngle"), 1034}, {QStringLiteral("tb_PagePos"), 1035},
                              {QStringLiteral("tb_Pages"), 1020}, {QStringLiteral("tb_Print"), 1037}, {QStringLiteral("tb_Scale"), 1038}});
         }},
        {QStringLiteral("TForm_AdderGrid"), [](QWidget* F) { formOnly(F, 1017); }},
        {QStringLiteral("TForm_ExportEMF"), [](QWidget* F) { formOnly(F, 1010); }},
        {QStringLiteral("TForm_ExportPDF"), [](QWidget* F) { formOnly(F, 1009); }},
        {QStringLiteral("TForm_Import2011KZ"), [](QWidget* F) { formOnly(F, 1046); }},
        {QStringLiteral("TForm_ImportJORBEL"), [](QWidget* F) { formOnly(F, 1047); }},
        {QStringLiteral("TForm_Import2011"), [](QWidget* F) { formOnly(F, 1013); }},
        {QStringLiteral("TFrmProxySetup"), [](QWidget* F) { formOnly(F, 1045); }},
    };
    return table;
}

} // namespace

void RegisterHelpContextSetup(const QString& ClassName, std::function<void(QWidget* Form)> Setup)
{
    extraSetups().emplace_back(ClassName, std::move(Setup));
}

void UnregisterHelpContextSetup(const QString& ClassName)
{
    std::erase_if(extraSetups(), [&](const auto& Row) { return Row.first == ClassName; });
}

void HelpContextsForForm(QWidget* Form)
{
    if (!Form || seen().contains(Form))
        return;
    seen().insert(Form);
    QObject::connect(Form, &QObject::destroyed, [Form] { seen().remove(Form); });
    const std::vector<std::pair<QString, TSetup>>* tables[] = {&extraSetups(), &builtInSetups()};
    for (const auto* table : tables)
        for (const auto& [name, setup] : *table)
            if (Form->inherits(name.toLatin1().constData())) {
                setup(Form);
                return;
            }
}

void InstallHelpManager()
{
    static QObject* owner = nullptr;
    if (owner || !qApp)
        return;
    owner = new QObject(qApp);
    AddAppMessageHandler(owner, [](QObject* Receiver, QEvent* Event, bool& Handled) {
        if (Event->type() == QEvent::WindowActivate && Receiver->isWidgetType()) {
            auto* w = static_cast<QWidget*>(Receiver);
            if (w->isWindow())
                HelpContextsForForm(w);
        } else if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_F1
                   && static_cast<QKeyEvent*>(Event)->modifiers() == Qt::NoModifier && Receiver->isWidgetType()) {
            Handled = true;
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(Receiver);
            if (!FieldContextHelpHook() || !FieldContextHelpHook()(focus))
                ShowContextHelp(focus);
        }
    });
}
