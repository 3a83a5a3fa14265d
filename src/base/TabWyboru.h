#pragma once

#include <QList>
#include <QString>

// One row of the program's choice tables (the lists a form field offers): a code, its
// description and a kind: 0 an ordinary row, 1 a marked row, 2 a caption row. A choice
// table is a sequence of these whose first row is usually the caption.
struct TTabWyboruRec {
    QString Code;
    QString Description;
    int Kind = 0;
};

using TTabWyboru = QList<TTabWyboruRec>;
