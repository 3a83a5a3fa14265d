#pragma once

#include <QString>

class QWidget;

// The system's folder dialog (directory mode), run through RunDialog so that tests script it.
// Starts in Folder (or the nearest folder of it that exists); on OK Folder takes the chosen
// folder with a trailing "/" and the result is true.
bool SelectFolderDialog(QWidget* Parent, const QString& Caption, QString& Folder);
