#pragma once

#include "base/Seams.h"
#include "shell/frame/FileDialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

// Small forms and projects of the shell's tests.

// The lines of the test form Symbol: a text field 1 and amount fields 2 and 3.
QStringList TestFormDefinition(const QString& Symbol);

// One block of a project: its header line (up to "##") and its lines.
struct TestBlock {
    QString Header;
    QStringList Lines;
};
// The definition block of the test form Symbol in format version Version.
TestBlock TestDefinitionBlock(const QString& Symbol, const QString& Version = QStringLiteral("V_1.0.0"));
// Writes a project of these blocks to Path (plain text entries).
void WriteTestProject(const QString& Path, const std::vector<TestBlock>& Blocks);

// File dialogs that answer from a queue (cancel when it is empty) and record their titles.
class ScriptedFileDialogs : public TFileDialogs {
public:
    std::deque<QString> answers;
    QStringList titles;
    QStringList OpenFiles(QWidget* Parent, const TFileDialogSpec& Spec) override;
    QString SaveFile(QWidget* Parent, const TFileDialogSpec& Spec) override;

private:
    QString next(const TFileDialogSpec& Spec);
};

// Installs scripted dialogs for its lifetime.
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedFileDialogs* operator->() const { return m_dialogs; }

private:
    ScriptedFileDialogs* m_dialogs;
    std::unique_ptr<TFileDialogs> m_previous;
};
