#pragma once

#include <QSize>
#include <QString>

#include <memory>

class QPaintDevice;

// The device a metafile is made for: its resolution and its printable area in its pixels and
// millimetres. The records are laid out in its pixels and the header names it.
struct TEmfReference {
    int Resolution = 0;  // pixels per inch
    QSize Area;          // pixels
    QSize AreaMm;        // millimetres
};

// One enhanced metafile being written by the metafile library: a page-sized paint device whose
// painter writes the records (paths, texts with their advances, images) into a file in memory,
// which then replaces the target whole.
class TEmfFile {
public:
    virtual ~TEmfFile() = default;
    virtual QPaintDevice* Device() = 0;
    // Makes the metafile for that device instead of the library's own (a screen); before any
    // painting.
    virtual void SetReference(const TEmfReference& Reference) = 0;
    // Ends the records and replaces Target; 0 or an errno.
    virtual int Save(const QString& Target) = 0;
};

// A metafile for a page panel of Size pixels (96 a logical inch); raises std::runtime_error when
// it cannot be started. The program loads the metafile library at the first call.
std::unique_ptr<TEmfFile> CreateEmfFile(QSize Size);
