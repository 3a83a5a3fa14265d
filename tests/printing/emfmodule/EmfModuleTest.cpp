// The window part's metafiles go through the metafile module loaded on demand
// (app/EmfOnDemand.cpp). Built twice: beside the module, as the program lies, where a page of
// paths and an image becomes a whole metafile that replaces the previous file; and away from it,
// where starting a metafile raises the Polish message that names the missing file, and the
// previous file stays.

#include "TestSupport.h"

#include "base/SafeFile.h"
#include "printing/gui/export/EmfFile.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#ifdef TAVO_EMF_MODULE_MISSING
#define TAVO_EMF_SUITE EmfModuleMissing
#else
#define TAVO_EMF_SUITE EmfModule
#endif

namespace {

// The record types of Bytes in order; empty when a record's size leaves the file.
[[maybe_unused]] std::vector<quint32> recordTypes(const QByteArray& Bytes)
{
    std::vector<quint32> types;
    qsizetype at = 0;
    while (at + 8 <= Bytes.size()) {
        const quint32 type = qFromLittleEndian<quint32>(Bytes.constData() + at);
        const quint32 size = qFromLittleEndian<quint32>(Bytes.constData() + at + 4);
        if (size < 8 || at + size > Bytes.size())
            return {};
        types.push_back(type);
        at += size;
    }
    return at == Bytes.size() ? types : std::vector<quint32>{};
}

TEST(TAVO_EMF_SUITE, AMetafileIsWrittenThroughTheModuleBesideTheProgramOrRefusedWithoutIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("page.emf"));
    ASSERT_EQ(SafeWriteFile(target, "previous"), 0);
#ifdef TAVO_EMF_MODULE_MISSING
    try {
        CreateEmfFile(QSize(200, 100));
        ADD_FAILURE() << "a metafile without the module";
    } catch (const std::runtime_error& e) {
        const QString message = QString::fromStdString(e.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("Nie można utworzyć metapliku: nie można załadować części programu z pliku ")))
            << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("libtavo_emf.so"))) << e.what();
    }
    EXPECT_EQ(ReadFileBytes(target), "previous");
#else
    const std::unique_ptr<TEmfFile> file = CreateEmfFile(QSize(200, 100));
    ASSERT_TRUE(file);
    {
        QPainter p(file->Device());
        p.fillRect(QRect(10, 10, 50, 20), Qt::black);
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        p.drawImage(QPoint(100, 50), image);
    }
    ASSERT_EQ(file->Save(target), 0);
    const QByteArray bytes = ReadFileBytes(target);
    const std::vector<quint32> types = recordTypes(bytes);
    ASSERT_GE(types.size(), 3u) << bytes.size();
    EXPECT_EQ(types.front(), 1u);  // the header
    EXPECT_EQ(types.back(), 14u);  // the end of the file
    // the image's record in place of its marker
    EXPECT_EQ(std::count(types.begin(), types.end(), 81u), 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 48), quint32(bytes.size()));
#endif
}

} // namespace
