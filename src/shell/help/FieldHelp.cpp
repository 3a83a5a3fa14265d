/*
 * Finds the help page for a field, a form, a menu item or a window and asks the help window to
 * show it. Names go through the index in the program help archive and context numbers through a
 * second list there, both read by memberLines. Field help tries more and more general pages, then
 * the archive of the form itself. Context help walks up the parents to the first number and falls
 * back to the start page, so the numbers must be set on the objects before F1 asks for them.
 */
#include "FieldHelp.h"

#include "HtmlForm.h"
#include "HtmlFrame.h"

#include "base/Folders.h"
#include "base/HTAFile.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/Cp1250.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QSet>
#include <QUrl>
#include <utility>

namespace {

const QString kProgramName = QStringLiteral("Tavo2012NG");

// An archive or member that is not there gives an empty list, while a damaged archive throws, so
// callers that must go on catch EQelError. Nothing is kept between calls: each one loads the
// archive again.
QStringList memberLines(const QString& Member)
{
    tHTAFile archive;
    if (LoadHelpArchive(archive, ProgramHelpArchive()) == THelpSource::None || !archive.HasMember(Member))
        return {};
    return TextToLines(Cp1250ToWide(archive.Extract(Member)));
}

QSet<const QObject*>& seenForms()
{
    static QSet<const QObject*> seen;
    return seen;
}

} // namespace

QString ProgramHelpArchive()
{
    // The program file is Tavo2012NG on every system; the test programs read the same archive.
    return QStringLiteral("HELP") + kProgramName + QStringLiteral(".HTA");
}

QStringList LoadHelpIndex()
{
    return memberLines(QStringLiteral("helpindex.txt"));
}

QString HelpIndexLookup(const QStringList& Index, const QString& Name)
{
    for (const QString& line : Index) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" or with nothing before it are passed over. The value may hold further
        // "=" signs, and an empty value comes back empty, not as Name.
        if (eq > 0 && line.left(eq).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    // Callers detect a missing entry by getting back the very name they asked for, as
    // ShowFieldHelp and HelpContextPage do.
    return Name;
}

bool ShowFieldHelpFor(QWidget* Frame, const QString& FormSymbol, const QString& HelpTopic, const QString& Symbol,
                      const QString& SubSymbol, const QString& DocHelpArchive, const QString& DocHelpPage)
{
    const QString archive = ProgramHelpArchive();
    QStringList index;
    try {
        index = LoadHelpIndex();
    } catch (const EQelError&) {
        // A damaged program help archive: the form's own help may still serve.
    }
    const QString sym = HelpIndexLookup(index, FormSymbol);
    auto lookup = [&](const QString& Name) { return HelpIndexLookup(index, Name); };
    // From the most exact page to the most general: with the index line "PIT-37=pit37", topic
    // "ulga" and symbol "P10", the names looked up are "pit37_ulga.htm", "pit37_P10.htm", then
    // "pit37.htm" at "ulga" and "pit37.htm" at "P10_" plus the sub-symbol. An empty topic leaves
    // the first page empty, and the loop skips it.
    const QList<QPair<QString, QString>> tries = {
        {HelpTopic.isEmpty() ? QString() : lookup(sym + QLatin1Char('_') + HelpTopic + QStringLiteral(".htm")), QString()},
        {lookup(sym + QLatin1Char('_') + Symbol + QStringLiteral(".htm")), QString()},
        {lookup(sym + QStringLiteral(".htm")), HelpTopic},
        {lookup(sym + QStringLiteral(".htm")), Symbol + QLatin1Char('_') + SubSymbol},
    };
    for (const auto& [page, anchor] : tries) {
        if (page.isEmpty())
            continue;
        try {
            if (ShowHTMLHelp(Frame, archive, page, anchor))
                return true;
        } catch (const std::exception&) {
            // This page is missing: the next try.
        }
    }
    // The form's own archive is addressed by topic alone, so a field without one ends with false.
    // The error is told to the user here because no further try follows.
    if (!HelpTopic.isEmpty() && !DocHelpArchive.isEmpty()) {
        try {
            return ShowHTMLHelp(Frame, DocHelpArchive, DocHelpPage, HelpTopic) != nullptr;
        } catch (const EQelError& e) {
            ShowMessageBox(e.message(), QStringLiteral("Informacja"), MB::ICONINFORMATION);
        }
    }
    return false;
}

QString FormHelpPage(const QString& FormSymbol)
{
    // asked by every menu update: the answer is kept per form
    static QHash<QString, QString> known;
    if (const auto it = known.constFind(FormSymbol); it != known.constEnd())
        return *it;
    // The entry is made before the index is read, so a form without a page, or a damaged archive,
    // is remembered as empty and not read again. The reference holds only while nothing else is
    // inserted into known.
    QString& page = known[FormSymbol];
    QStringList index;
    try {
        index = LoadHelpIndex();
    } catch (const EQelError&) {
        return QString();
    }
    // The first index line with the form's prefix decides: for "pit37_" the line
    // "pit37_P10.htm=pit37.htm#p10" gives "pit37.htm", as the part from "#" on is cut off.
    const QString prefix = HelpIndexLookup(index, FormSymbol) + QLatin1Char('_');
    for (const QString& line : index)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            const QString target = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
            page = target.section(QLatin1Char('#'), 0, 0);
            break;
        }
    return page;
}

namespace {

TFieldContextHelpHook& contextHelpHook()
{
    static TFieldContextHelpHook hook;
    return hook;
}

} // namespace

const TFieldContextHelpHook& FieldContextHelpHook()
{
    return contextHelpHook();
}

TFieldContextHelpHook InstallFieldContextHelpHook(TFieldContextHelpHook Hook)
{
    return std::exchange(contextHelpHook(), std::move(Hook));
}

void ShowFieldHelpOrTell(QWidget* Frame, TFormulField* Field)
{
    if (!Field || ShowFieldHelp(Frame, Field))
        return;
    const TFormulData* doc = Field->Document();
    const QString form = !doc ? QString() : !doc->ShortCaption.isEmpty() ? doc->ShortCaption : doc->FormSymbol;
    ShowMessageBox(QStringLiteral("Pomoc do pól formularza %1 nie jest jeszcze dostępna. Opis formularza i wskazówki "
                                  "zawiera pomoc do programu (klawisz F1 poza polem).")
                       .arg(form),
                   QStringLiteral("Informacja"), MB::OK | MB::ICONINFORMATION);
}

bool ShowFieldHelp(QWidget* Frame, TFormulField* Field)
{
    if (!Field || !Field->Document())
        return false;
    const TFormulData* doc = Field->Document();
    // A sub-field without an entry of its own is explained at its position's entry: the
    // form's page at its top is no answer for it.
    if (TFormulField* position = Field->LinkField(); position && position != Field && Field->HelpTopic().isEmpty()) {
        QStringList index;
        try {
            index = LoadHelpIndex();
        } catch (const EQelError&) {
            // without the index the sub-field is explained by its own entry, below
        }
        const QString page = HelpIndexLookup(index, doc->FormSymbol) + QLatin1Char('_') + Field->Symbol() + QStringLiteral(".htm");
        // Getting the same name back means the index has no entry for the sub-field. The call then
        // starts over with the position, which may itself link further; the test position != Field
        // above keeps a field linked to itself from going round for ever.
        if (HelpIndexLookup(index, page) == page)
            return ShowFieldHelp(Frame, position);
    }
    return ShowFieldHelpFor(Frame, doc->FormSymbol, Field->HelpTopic(), Field->Symbol(), Field->SubSymbol(),
                            doc->HelpArchive, doc->HelpPage);
}

bool ShowProgramHelp(bool UseChm, QWidget* /*Window*/, bool Silent)
{
    if (UseChm) {
        // A compiled help file beside the program goes to the desktop's viewer.
        const QString chm = GetProgramDir() + kProgramName + QStringLiteral(".chm");
        // Once the .chm file exists, the desktop's answer is final and the archive is not tried.
        if (QFileInfo(chm).isFile())
            return UserInterface().OpenWithShell(chm, {});
    }
    // The probe tells a missing archive, which leads to the notice at the end, from a damaged one,
    // which throws and is reported with its own text.
    tHTAFile probe;
    try {
        if (LoadHelpArchive(probe, ProgramHelpArchive()) != THelpSource::None)
            return ShowHTMLHelp(nullptr, ProgramHelpArchive(), QStringLiteral("index.htm")) != nullptr;
    } catch (const EQelError& e) {
        if (!Silent)
            ShowMessageBox(e.message(), QStringLiteral("Uwaga !"), MB::ICONERROR);
        return false;
    }
    if (!Silent)
        ShowMessageBox(QStringLiteral("Nie odnalazłem pliku \"%1\", który zawiera tekst pomocy !").arg(ProgramHelpArchive()),
                       QStringLiteral("Uwaga !"), MB::ICONERROR);
    return false;
}

bool ShowUpdateHistory(QWidget* Window)
{
    const QString base = GetProgramDir() + kProgramName;
    try {
        // The archive goes before the plain page when both exist, and an EQelError from it is
        // reported without trying the other.
        if (QFileInfo(base + QStringLiteral("hist.hta")).isFile())
            return ShowHTMLHelp(Window, base + QStringLiteral("hist.hta"), kProgramName + QStringLiteral("hist.htm")) != nullptr;
        if (QFileInfo(base + QStringLiteral("hist.htm")).isFile())
            return ShowHTMLHelp(Window, base + QStringLiteral("hist.htm"), QString()) != nullptr;
    } catch (const EQelError& e) {
        ShowMessageBox(e.message(), QStringLiteral("Informacja"), MB::ICONINFORMATION);
        return false;
    }
    ShowMessageBox(QStringLiteral("Nie ma dostępnej historii aktualizacji."), QStringLiteral("Informacja"), MB::ICONINFORMATION);
    return false;
}

void ShowDoubleTaxTreatiesHelp(QWidget* Owner, int Year)
{
    if (Year == 2012) {
        try {
            if (ShowHTMLHelp(Owner, QStringLiteral("pzg_4A.hta"), QStringLiteral("wp_12in.htm"), QStringLiteral("wykpa")))
                return;
        } catch (const std::exception&) {
            // the notice below tells the user that the text cannot be shown
        }
    }
    ShowTextNotAvailable();
}

void SetHelpContexts(QObject* Form, int Own, const QList<QPair<QString, int>>& Children)
{
    if (!Form || seenForms().contains(Form))
        return;
    seenForms().insert(Form);
    // The address has to leave the set with the form, or a later form created at the same address
    // would be skipped as already set up.
    QObject::connect(Form, &QObject::destroyed, [Form] { seenForms().remove(Form); });
    if (Own)
        Form->setProperty(HelpContextProperty, Own);
    for (const auto& [name, context] : Children)
        for (QObject* child : Form->findChildren<QObject*>(name))
            child->setProperty(HelpContextProperty, context);
}

int HelpContextOf(const QObject* Widget)
{
    // A property of 0, or one that is no number, counts as none and the walk goes on. An action
    // without a number thus takes the one of its menu when the menu is its parent.
    for (const QObject* o = Widget; o; o = o->parent()) {
        const QVariant v = o->property(HelpContextProperty);
        if (v.isValid() && v.toInt() > 0)
            return v.toInt();
    }
    return 0;
}

QString HelpContextPage(int Context)
{
    if (Context <= 0)
        return {};
    QStringList lines;
    try {
        lines = memberLines(QStringLiteral("helpcontexts.txt"));
    } catch (const EQelError&) {
        return {};
    }
    const QString key = QString::number(Context);
    // For 1017 the key "1017" comes back unchanged when the list has no such line, and that is
    // read as no page.
    const QString page = HelpIndexLookup(lines, key);
    return page == key ? QString() : page;
}

bool ShowContextHelp(QWidget* Widget)
{
    return ShowContextHelp(HelpContextOf(Widget), Widget);
}

bool ShowContextHelp(int Context, QWidget* Owner)
{
    const QString page = HelpContextPage(Context);
    // The start page serves both a context without a page and a page that could not be shown.
    if (!page.isEmpty() && ShowHTMLHelpOrTell(Owner, ProgramHelpArchive(), page))
        return true;
    return ShowProgramHelp(false, Owner, false);
}

int MenuHelpContext(const QString& ItemName, bool Print)
{
    static const QHash<QString, int> mainTable = {
        {QStringLiteral("MENU_NEW"), 1000}, {QStringLiteral("MENU_OPEN"), 1001}, {QStringLiteral("MENU_ADD"), 1002},
        {QStringLiteral("MENU_SAVE"), 1003}, {QStringLiteral("MENU_SAVEAS"), 1003}, {QStringLiteral("MENU_PRINT"), 1004},
        {QStringLiteral("MENU_EXPORT"), 1008}, {QStringLiteral("MENU_EXPORTPDF"), 1009}, {QStringLiteral("MENU_EXPORTEMF"), 1010},
        {QStringLiteral("MENU_EXPORTCLIPBOARD"), 1011}, {QStringLiteral("MENU_IMPORT"), 1044},
        {QStringLiteral("MENU_IMPFORMULQEL"), 1013}, {QStringLiteral("M_IMPORTTAVOKZ"), 1046},
        {QStringLiteral("M_IMPORTJORBEL"), 1047}, {QStringLiteral("MENU_IMPORTCLIPBOARD"), 1012},
        {QStringLiteral("MENU_APLIPARAMS"), 1014}, {QStringLiteral("MENU_GOTOFIELD"), 1006},
        {QStringLiteral("MENU_STOPEDIT"), 1015}, {QStringLiteral("MENU_SETNOCALC"), 1016},
        {QStringLiteral("MENU_OPENADDER"), 1017}, {QStringLiteral("MENU_CALCDOC"), 1007},
        {QStringLiteral("MENU_CALENDAR"), 1018}, {QStringLiteral("MENU_SCRIPTEDIT"), 1039},
        {QStringLiteral("M_INFOERR"), 1007}, {QStringLiteral("M_HIDDENERR"), 1007}, {QStringLiteral("M_SCALE"), 1019},
        {QStringLiteral("M_GOTOPAGE"), 1040},
    };
    static const QHash<QString, int> printTable = {
        {QStringLiteral("M_PRINT"), 1004}, {QStringLiteral("M_PRINTERSELECT"), 1037}, {QStringLiteral("M_ADJUST"), 1027},
        {QStringLiteral("M_SCALE"), 1038}, {QStringLiteral("M_ARRANGE"), 1029}, {QStringLiteral("M_PAGEPOS"), 1035},
        {QStringLiteral("M_ROTATE"), 1034},
    };
    // The same name can lead to different pages: "M_SCALE" is 1019 in the main table and 1038 in
    // the print table. The lookup is in upper case, so the keys of new rows must be too.
    return (Print ? printTable : mainTable).value(ItemName.toUpper(), 0);
}

void SetMenuHelpContexts(QObject* Root, const QString& MenuName)
{
    if (!Root)
        return;
    const bool print = MenuName.compare(QLatin1String("Okno"), Qt::CaseInsensitive) != 0;
    for (QAction* action : Root->findChildren<QAction*>()) {
        // An action the table does not know keeps the number it had, so both tables can be run
        // over one menu, the later call winning for names found in both.
        if (const int context = MenuHelpContext(action->objectName(), print))
            action->setProperty(HelpContextProperty, context);
    }
}
