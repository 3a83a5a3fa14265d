/*
 * Gives each test a frame that reads its form definitions from a temporary folder of its own.
 * SetUp writes one project per symbol, points the definitions folder there and only then creates
 * the frame. TearDown destroys the frame before it clears the folder cache, while the folder
 * itself lasts until the fixture is destroyed.
 */
#pragma once

#include "ShellTestForms.h"
#include "TestSupport.h"
#include "sets/FormulUtils.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

// A frame over a private folder whose definitions folder holds the projects of the given test
// forms; user messages and file dialogs are scripted.
class TestFormsFrame : public ::testing::Test {
protected:
    TestFormsFrame(const char* DirPattern, std::initializer_list<const char*> Symbols)
        : dir(TestRootDir() + QLatin1Char('/') + QLatin1String(DirPattern)), m_symbols(Symbols)
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(defs());
        for (const char* symbol : m_symbols)
            WriteTestProject(project(QString::fromLatin1(symbol)), {TestDefinitionBlock(QString::fromLatin1(symbol))});
        SetDefinitionsDir(defs());
        frame = std::make_unique<TFrame_FormulWindow>();
    }
    void TearDown() override
    {
        frame.reset();
        ClearFormulFolderCache();
    }

    QString defs() const { return dir.path() + QStringLiteral("/defs"); }
    QString project(const QString& Symbol) const { return defs() + QLatin1Char('/') + Symbol + QStringLiteral(".KVDDef"); }
    QString file(const char* Name) const { return dir.path() + QLatin1Char('/') + QLatin1String(Name); }

    QTemporaryDir dir;
    ScriptedUi ui;
    ScriptedDialogs dialogs;
    std::unique_ptr<TFrame_FormulWindow> frame;

private:
    // Only the pointers are kept from construction to SetUp, so the symbols have to be string
    // literals or live as long.
    std::vector<const char*> m_symbols;
};
