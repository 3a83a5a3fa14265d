#pragma once

#include <QStringView>
#include <QtGlobal>

// A plain hash (64-bit FNV-1a) for the few short texts of a key or a field identity ("38",
// "5!1"): the field list asks for one for every field it indexes, and for such texts it costs a
// fraction of Qt's general hash.
struct TShortHash {
    quint64 Value = 14695981039346656037u;
    void Add(quint64 Part) { Value = (Value ^ Part) * 1099511628211u; }
    // its characters one by one
    void Add(QStringView Text)
    {
        for (const QChar c : Text)
            Add(quint64(c.unicode()));
    }
};
