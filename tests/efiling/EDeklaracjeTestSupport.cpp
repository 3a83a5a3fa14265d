/*
 * Gives the e-filing tests their surroundings: answers queued in advance instead of dialogs,
 * declaration sets read from fixtures and calculated, and definitions rewritten with a script of
 * the test's choice. A test usually loads a set, picks a return from it, lets the code under test
 * ask its questions and then looks at what was recorded. A fixture or return that cannot be found
 * ends the process, whereas the XML and definition helpers report failure by an empty result.
 */
#include "EDeklaracjeTestSupport.h"

#include "TestSupport.h"
#include "base/Folders.h"
#include "base/Seams.h"
#include "formmodel/document/FormulData.h"

#include <QDir>
#include <QProcess>

#include <pugixml.hpp>

#include <map>

int ScriptedQuestions::MessageBox(const QString& Text, const QString&, int Flags)
{
    Asked << QStringLiteral("box:") + Text;
    if (Buttons.empty())
        return DefaultMessageBoxResult(Flags);
    const int b = Buttons.front();
    Buttons.pop_front();
    return b;
}

bool ScriptedQuestions::InputBox(const QString& Caption, const QString&, QString& Value)
{
    Asked << QStringLiteral("input:") + Caption;
    if (Inputs.empty())
        return false;
    Value = Inputs.front();
    Inputs.pop_front();
    return true;
}

// A pick matches by case-sensitive prefix and the first fitting item wins, so FRANCJA is enough
// for FRANCJA - FR. The pick is used up even when it fits nothing, and Text then stays empty.
int ScriptedQuestions::SelectFromList(const QString& Caption, const QStringList& Items, QString& Text)
{
    Asked << QStringLiteral("list:") + Caption;
    Text.clear();
    if (Picks.empty())
        return -1;
    const QString pick = Picks.front();
    Picks.pop_front();
    for (int i = 0; i < Items.size(); ++i)
        if (Items[i].startsWith(pick)) {
            Text = Items[i];
            return i;
        }
    return -1;
}

bool ScriptedQuestions::EditMemo(const QString& Caption, QString& Text)
{
    Asked << QStringLiteral("memo:") + Caption;
    if (Memos.empty())
        return false;
    Text = Memos.front();
    Memos.pop_front();
    return true;
}

void ScriptedQuestions::Report(const QString& Line)
{
    Reported << Line;
}

QStringList RunEdekxml(const QStringList& Args, int& Status, QString* Out)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // If the program is built with AddressSanitizer, a leak report at its exit would change the
    // status and the standard error returned here.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVO_EDEKXML), Args);
    p.waitForFinished(120000);
    Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (Out)
        *Out = QString::fromUtf8(p.readAllStandardOutput());
    // Empty parts are kept: a silent run gives a list with one empty line, and a final newline
    // gives an empty last line.
    return QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'));
}

std::unique_ptr<TDeclarationSet> LoadSet(const QString& Fixture)
{
    auto set = std::make_unique<TDeclarationSet>();
    const QString path = Fixture.contains(QLatin1Char('/')) ? FixturePath(Fixture)
                                                           : FixturePath(QStringLiteral("edeklaracje/") + Fixture);
    if (!set->LoadFile(path))
        qFatal("set %s not read: %s", qPrintable(path), qPrintable(set->Error));
    set->Calculate();
    return set;
}

TFormulData* ReturnOf(const TDeclarationSet& Set, const QString& Alias)
{
    for (TFormulData* r : Set.MainReturns())
        if (Alias.isEmpty() || r->GetAlias().compare(Alias, Qt::CaseInsensitive) == 0)
            return r;
    qFatal("no return %s", qPrintable(Alias));
}

QString EDeklaracjePath(const QString& File)
{
    return QStringLiteral(TAVO_EDEKLARACJE_DIR "/") + File;
}

QString SchemaFileOf(const QString& Symbol)
{
    static const std::map<QString, QString> files{
        {QStringLiteral("PIT37_18"), QStringLiteral("PIT-37(18)_v1-0E.xsd")},
        {QStringLiteral("PIT36_18"), QStringLiteral("PIT-36(18)_v1-0E.xsd")},
        {QStringLiteral("PIT36L_8"), QStringLiteral("PIT-36L(8)_v1-0E.xsd")},
        {QStringLiteral("PIT38_8"), QStringLiteral("PIT-38(8)_v1-0E.xsd")},
        {QStringLiteral("PIT39_4"), QStringLiteral("PIT-39(4)_v1-0E.xsd")},
        {QStringLiteral("P28_16A"), QStringLiteral("PIT-28(16)_v1-0E.xsd")},
    };
    const auto it = files.find(Symbol);
    return it == files.end() ? QString() : EDeklaracjePath(it->second);
}

std::map<int, QString> PositionsIn(const QString& Xml, const QString& Parent)
{
    std::map<int, QString> out;
    pugi::xml_document doc;
    const QByteArray bytes = Xml.toUtf8();
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size())))
        return out;
    std::string path;
    for (const QString& name : Parent.split(QLatin1Char('/')))
        path += (path.empty() ? "//*[local-name()='" : "/*[local-name()='") + name.toStdString() + "']";
    const pugi::xpath_node node = doc.select_node(path.c_str());
    for (pugi::xml_node c : node.node().children()) {
        const QString name = QString::fromUtf8(c.name());
        // P_37 is stored under 37. A suffix that is not a number becomes 0, and a repeated number
        // keeps the last element's text.
        if (name.startsWith(QLatin1String("P_")))
            out[name.mid(2).toInt()] = QString::fromUtf8(c.child_value());
    }
    return out;
}

QString WriteDefinitionWithScript(const QString& Symbol, const QString& Element, const QString& Script)
{
    QString digx = QString::fromUtf8(ReadFileBytes(EDeklaracjePath(QStringLiteral("PIT37_18.DIGX"))));
    const QString open = QLatin1Char('<') + Element + QLatin1Char('>'), close = QStringLiteral("</") + Element + QLatin1Char('>');
    const qsizetype from = digx.indexOf(open), to = digx.indexOf(close, from);
    if (from < 0 || to < 0)
        return QString();
    // With a 5-character opening tag at 100 and the closing tag at 150, the 45 characters from 105
    // are replaced. Script goes in as it is, so it must already suit the file's markup.
    digx.replace(from + open.size(), to - from - open.size(), Script);
    QDir().mkpath(GetProgramDir() + QStringLiteral("DigX"));
    const QString path = GetProgramDir() + QStringLiteral("DigX/") + Symbol + QStringLiteral(".DIGX");
    return WriteFileBytes(path, digx.toUtf8()) ? path : QString();
}

QString WriteLoopingDefinition(const QString& Symbol)
{
    // The assignment of the year stands after the endless loop and is never reached, so the script
    // ends only by interruption.
    return WriteDefinitionWithScript(
        Symbol, QStringLiteral("Deklaracja.Naglowek.Rok"),
        QStringLiteral("var i: integer; begin i := 0; while true do i := i + 1; Result := '2012'; end;"));
}
