/*
 * Puts a line edit beside a button that opens the folder dialog, and writes the accepted folder
 * back into the edit. Typed text is kept as it stands, with no check that such a folder exists.
 */
#pragma once

#include "base/gui/SelectFolder.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

// A folder typed or chosen through the system's folder dialog.
class TFolderEdit : public QWidget {
public:
    TFolderEdit(const QString& DialogText, QWidget* Parent) : QWidget(Parent), DialogText(DialogText)
    {
        auto* L = new QHBoxLayout(this);
        L->setContentsMargins(0, 0, 0, 0);
        L->setSpacing(2);
        Edit = new QLineEdit(this);
        Button = new QToolButton(this);
        Button->setText(QStringLiteral("…"));
        Button->setToolTip(QStringLiteral("Wybór folderu"));
        L->addWidget(Edit, 1);
        L->addWidget(Button);
        QObject::connect(Button, &QToolButton::clicked, this, [this] { Choose(); });
    }
    QString Text() const { return Edit->text(); }
    void SetText(const QString& T) { Edit->setText(T); }
    void Choose()
    {
        // An empty field starts the dialog at InitialDir. Folder is a copy, so a cancelled dialog
        // leaves the typed text alone.
        QString Folder = Text().isEmpty() ? InitialDir : Text();
        if (SelectFolderDialog(window(), DialogText, Folder))
            SetText(QDir::toNativeSeparators(Folder));
    }
    QString DialogText;
    QString InitialDir;
    QLineEdit* Edit;
    QToolButton* Button;
};

