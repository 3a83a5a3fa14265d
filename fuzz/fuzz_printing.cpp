// The readers of printing on any bytes; the first byte chooses the reader: 0 the preparation
// of a print layout's text for the layout library, 1 a layout file beside the program read by
// its symbol, 2 a text of the settings store as the layout library's data come back from it,
// 3 a page-selection text as typed or stored in a print profile.
// Bad input must give some text (or none), never a crash.

#include "printing/PrintLayouts.h"
#include "printing/StoredTexts.h"
#include "printing/sheet/PageLists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 4) {
    case 0:
        PrepareLayoutText(bytes);
        break;
    case 1: {
        static QTemporaryDir dir;
        QFile f(QDir(dir.path()).filePath(QStringLiteral("PIT37_18.KVD2")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(bytes);
            f.close();
        }
        // the file beside the program wins over the embedded layout
        if (PrintLayoutText(QStringLiteral("PIT37_18"), dir.path()) != PrepareLayoutText(bytes))
            abort();
        break;
    }
    case 2: {
        const QString text = QString::fromUtf8(bytes);
        DecodeStoredText(text);
        // whatever is stored comes back as it was
        for (bool key : {false, true})
            if (DecodeStoredText(EncodeStoredText(text, key)) != text)
                abort();
        break;
    }
    case 3: {
        TLogPagesList list;
        list.SetText(QString::fromUtf8(bytes));
        for (int i = 0; i < list.Count(); ++i)
            for (int id : list.GetItem(i)->Pages)
                if (!list.Pages().FindById(id))
                    abort();
        // what is written back reads as the same sheets
        const QString text = list.GetText();
        TLogPagesList again;
        again.SetText(text);
        if (again.GetText() != text)
            abort();
        break;
    }
    }
    return 0;
}
