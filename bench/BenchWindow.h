#pragma once

// A declaration set opened in a document window as the batch switch DTX opens it, shown
// offscreen at 1280 x 900, with more documents added from their definitions.

#include "base/QelUtils.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

struct TBenchWindow {
    QTemporaryDir Dir;
    std::unique_ptr<TForm_MainFormFormul> Main;
    TForm_FormWindow* Window = nullptr;
    TFrame_FormulWindow* Frame = nullptr;
    TBenchWindow(const char* SetText, std::initializer_list<const char*> Added)
    {
        const QString file = Dir.filePath(QStringLiteral("set.txt"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return;
        out.write(SetText);
        out.close();
        const QStringList arguments = {QStringLiteral("DTX=") + file};
        SetCmdLineParams(arguments);
        Main = std::make_unique<TForm_MainFormFormul>(arguments);
        Main->FormCreate();
        // the set fills the window once it is shown
        while (Main->SetPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (FormWindowList().size() != 1)
            return;
        Window = FormWindowList().at(0);
        Frame = Window->FormulWindowFrame();
        for (const char* symbol : Added)
            Frame->LoadDefinition(QString::fromLatin1(symbol), nullptr, {.Add = true, .Show = true});
        Window->resize(1280, 900);
        Window->show();
        QApplication::processEvents();
    }
    ~TBenchWindow()
    {
        Main.reset();
        for (TForm_FormWindow* w : FormWindowList())
            w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TBenchWindow(const TBenchWindow&) = delete;
    TBenchWindow& operator=(const TBenchWindow&) = delete;
};

// A PIT-37 set opened as the batch switch DTX opens it, with five more documents.
struct TBenchSixDocumentWindow : TBenchWindow {
    TBenchSixDocumentWindow()
        : TBenchWindow("[BEGINDATA]\n[Files]\nProjectSymbol=PIT37_18\n[FormulData]\n37=\"45000,50\"\n[ENDDATA]\n",
                       {"PITO_18A.KVDDef", "PITD_22A.KVDDef", "PITO_18A.KVDDef", "PITB_11.KVDDef", "PITZG_4A.KVDDef"})
    {
    }
};
