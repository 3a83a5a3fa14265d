#pragma once

#include <QString>
#include <QStringList>

// The layout of a declaration file: a container with one text entry per document, each a
// short header (the first one also "[FileInfo]" and the symbols of the whole set) followed
// by the document's data text. The same blocks between "[BEGINDATA]" and "[ENDDATA]" make a
// set's data text.

// The header lines of a document's block.
QStringList DeclarationBlockHeader(bool First, const QStringList& UseSymbols, const QString& ProjectSymbol,
                                   const QString& ProjectFileName);

// Whether a block's header takes a line of that key (in any letter case): the set's symbols
// ("UseSymbols", in the first block's "[FileInfo]"), the form ("ProjectSymbol",
// "ProjectFileName") and the program that wrote it ("DedicationId", "DedicationName"). The
// header is what comes before the block's "[PARAM]" or "[FormulData]" line.
bool IsBlockHeaderKey(const QString& Key);

// What a block's header says; only the lines before its data text are looked at.
struct TDeclarationBlockInfo {
    bool HasProjectSymbol = false;
    QString ProjectSymbol;
    QString ProjectFileName;
    QString DedicationId;
    QString DedicationName;
};
TDeclarationBlockInfo ReadDeclarationBlockInfo(const QStringList& Lines);

// The definition project a block names, looked for as its file-name part only: in each of
// Folders (a file there wins), spelled in any letter case. Empty when no such file exists.
// A data file never chooses a path of its own.
QString FindDeclarationProjectFile(const QString& ProjectFileName, const QStringList& Folders);
// The file-name part of a project name written here or on Windows.
QString ProjectNamePart(const QString& ProjectFileName);

// The identifier every saved file gets.
inline constexpr char SavedDedicationId[] = "TAVO2012NG_2_0";
inline constexpr char BeginDataLine[] = "[BEGINDATA]";
inline constexpr char EndDataLine[] = "[ENDDATA]";

// The document ID a block's "[PARAM]" part gives ("ID="); empty when it has none.
QString DeclarationBlockDocumentId(const QStringList& Lines);
