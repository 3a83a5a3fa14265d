/*
 * Builds small form projects out of a fixture and stands in for the program's file dialogs with a
 * queue of prepared answers. A definition is read with its symbol filled in, put under a block
 * header and written entry by entry to a project file. The scripted dialogs are installed on
 * construction and the earlier ones put back on destruction, so nested guards have to end in
 * reverse order.
 */
#include "ShellTestForms.h"

#include "TestSupport.h"

#include "base/ZQF.h"

#include <QFile>

QStringList TestFormDefinition(const QString& Symbol)
{
    QFile file(FixturePath(QStringLiteral("shell/form.def")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("@SYMBOL@"), Symbol).split(QLatin1Char('\n'));
}

TestBlock TestDefinitionBlock(const QString& Symbol, const QString& Version)
{
    return {QStringLiteral(".DIG_") + Version + QStringLiteral("#D=2012-12-01##"), TestFormDefinition(Symbol)};
}

void WriteTestProject(const QString& Path, const std::vector<TestBlock>& Blocks)
{
    TZQFFile project(Path, true);
    for (const TestBlock& block : Blocks) {
        QStringList lines{block.Header};
        lines << block.Lines;
        QString entry;
        project.AddStrings(&lines, false, QString(), false, entry);
    }
    project.Flush();
}

QString ScriptedFileDialogs::next(const TFileDialogSpec& Spec)
{
    // The title is recorded before the queue is looked at, so a cancelled dialog is listed too.
    titles << Spec.Title;
    if (answers.empty())
        return {};
    const QString answer = answers.front();
    answers.pop_front();
    return answer;
}

QStringList ScriptedFileDialogs::OpenFiles(QWidget*, const TFileDialogSpec& Spec)
{
    const QString answer = next(Spec);
    return answer.isEmpty() ? QStringList() : QStringList{answer};
}

QString ScriptedFileDialogs::SaveFile(QWidget*, const TFileDialogSpec& Spec)
{
    return next(Spec);
}

ScriptedDialogs::ScriptedDialogs()
{
    auto dialogs = std::make_unique<ScriptedFileDialogs>();
    // Taken before ownership moves into InstallFileDialogs, since the unique_ptr is empty
    // afterwards.
    m_dialogs = dialogs.get();
    m_previous = InstallFileDialogs(std::move(dialogs));
}

ScriptedDialogs::~ScriptedDialogs()
{
    InstallFileDialogs(std::move(m_previous));
}
