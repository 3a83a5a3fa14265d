#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TFormulData;
struct TEmfReference;

// The export of form pages as enhanced metafiles: the pages painted by an off-screen page
// panel at a zoom into metafile records (paths, texts with their advances, images). Every
// file is written whole or not at all: a failure leaves the previous file of its name.

// How pages go into files: A one file per page (name_s001.ext, name_s002.ext ... counted over
// all documents), B all pages one below the other in one file, C one file per document
// (name_d001.ext ... when several documents are written, else the name itself).
enum TEmfTarget : int { et_FilePerPage = 0, et_OneFile = 1, et_FilePerDocument = 2 };

// The zoom of the dialog's list item Index (percent); any other index gives 200.
int EmfScaleOfIndex(int Index);
// The item of the zoom Percent in the dialog's list ("30 %" ... "400 %"), else that of 200 %.
int EmfIndexOfScale(int Percent);

// FileName without its extension, Tag and Counter in three digits, then the extension.
QString EmfNumberedFileName(const QString& FileName, const QString& Tag, int Counter);

struct TEmfWriteResult {
    bool Ok = false;
    QStringList Files;  // written, in order (also those finished before a failure)
    QString Error;      // Polish, when not Ok
};

// Writes Documents as metafiles named from FileName. Numbered: several documents are written
// (target C numbers its files). Smooth: each page one anti-aliased image. Reference: the
// device the metafiles are made for (a printer); without it the metafile library's screen.
TEmfWriteResult WriteEmfFiles(const std::vector<TFormulData*>& Documents, const QString& FileName, int Target,
                              int Zoom, bool Numbered, bool Smooth, const TEmfReference* Reference = nullptr);
