#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QWidget;

// The file dialogs of the document frame behind a seam: a run without a screen (batch mode,
// tests) must never wait in a modal dialog. Until the GUI installs its own at start-up the
// dialogs answer as if cancelled.

struct TFileDialogRequest {
    QString Title;
    QString Dir;
    QString FileName;
    // "Description|*.ext" items joined by "|", as the frame's dialogs keep them.
    QString Filter;
    // Without the dot; added to a chosen name that has no extension.
    QString DefaultExt;
    bool Multiple = false;
    bool OverwritePrompt = false;
};

class TFileDialogs {
public:
    virtual ~TFileDialogs() = default;
    // The chosen files; empty when cancelled.
    virtual QStringList OpenFiles(QWidget* Parent, const TFileDialogRequest& Spec);
    // The chosen file; empty when cancelled.
    virtual QString SaveFile(QWidget* Parent, const TFileDialogRequest& Spec);
};

// The dialogs of a desktop session.
class TWidgetFileDialogs : public TFileDialogs {
public:
    QStringList OpenFiles(QWidget* Parent, const TFileDialogRequest& Spec) override;
    QString SaveFile(QWidget* Parent, const TFileDialogRequest& Spec) override;
};

// Title, folder, name and filters of Spec into Dialog, and room for its columns.
void PrepareFileDialog(QFileDialog& Dialog, const TFileDialogRequest& Spec);

// "Description|*.ext|..." as a Qt name filter list ("Description (*.ext);;...").
QString QtNameFilters(const QString& Filter);

TFileDialogs& FileDialogs();
// Returns the previous object so that a test can put it back.
std::unique_ptr<TFileDialogs> InstallFileDialogs(std::unique_ptr<TFileDialogs> Dialogs);
