#include "printing/gui/export/PdfOutlines.h"

#include "base/QelError.h"

#include <QStringList>

#include <qpdf/Buffer.hh>
#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <memory>

namespace {

using Handle = QPDFObjectHandle;

Handle text(const QString& S)
{
    return Handle::newUnicodeString(S.toStdString());
}

void load(QPDF& Pdf, const QByteArray& Bytes)
{
    Pdf.setSuppressWarnings(true);
    Pdf.processMemoryFile("export.pdf", Bytes.constData(), size_t(Bytes.size()));
}

// Links the items as siblings under Parent and gives Parent its first, last and count.
void linkChildren(Handle& Parent, const std::vector<Handle>& Items)
{
    for (size_t i = 0; i < Items.size(); ++i) {
        Handle item = Items[i];
        item.replaceKey("/Parent", Parent);
        if (i > 0)
            item.replaceKey("/Prev", Items[i - 1]);
        if (i + 1 < Items.size())
            item.replaceKey("/Next", Items[i + 1]);
    }
    if (Items.empty())
        return;
    Parent.replaceKey("/First", Items.front());
    Parent.replaceKey("/Last", Items.back());
}

// Qt embeds only the glyphs a font's texts use and tags the embedded face's name as a subset
// ("ABCDEF+Name"), but leaves the fonts that use it under the plain name; readers look for
// the tag there. The fonts take the tagged name of the face they embed.
void tagFontSubsets(QPDF& Pdf)
{
    std::map<std::string, std::string> tagged;  // "/Name" -> "/ABCDEF+Name"
    std::vector<Handle> fonts;
    for (Handle& o : Pdf.getAllObjects()) {
        if (!o.isDictionary() || !o.getKey("/Type").isName())
            continue;
        const std::string type = o.getKey("/Type").getName();
        if (type == "/FontDescriptor" && o.getKey("/FontFile2").isStream() && o.getKey("/FontName").isName()) {
            const std::string name = o.getKey("/FontName").getName();
            if (name.size() > 8 && name[7] == '+')
                tagged["/" + name.substr(8)] = name;
        } else if (type == "/Font" && o.getKey("/BaseFont").isName()) {
            fonts.push_back(o);
        }
    }
    for (Handle& f : fonts) {
        const auto it = tagged.find(f.getKey("/BaseFont").getName());
        if (it != tagged.end())
            f.replaceKey("/BaseFont", Handle::newName(it->second));
    }
}

} // namespace

QByteArray AddPdfOutlinesAndInfo(const QByteArray& Pdf, const std::vector<TPdfOutlineEntry>& Outline,
                                 const TPdfDocumentInfo& Info)
{
    try {
        QPDF pdf;
        load(pdf, Pdf);
        const std::vector<Handle> pages = pdf.getAllPages();

        Handle root = pdf.getRoot();
        Handle outlines = pdf.makeIndirectObject(Handle::newDictionary());
        outlines.replaceKey("/Type", Handle::newName("/Outlines"));
        std::vector<Handle> top;
        std::vector<Handle> children;  // of the last top entry
        int count = 0;
        const auto closeTop = [&] {
            if (top.empty() || children.empty())
                return;
            Handle parent = top.back();
            linkChildren(parent, children);
            // the document's entry opens on its pages
            parent.replaceKey("/Count", Handle::newInteger(qint64(children.size())));
            children.clear();
        };
        for (const TPdfOutlineEntry& e : Outline) {
            if (e.Page < 0 || size_t(e.Page) >= pages.size())
                continue;
            Handle item = pdf.makeIndirectObject(Handle::newDictionary());
            item.replaceKey("/Title", text(e.Title));
            Handle dest = Handle::newArray();
            dest.appendItem(pages[size_t(e.Page)]);
            dest.appendItem(Handle::newName("/XYZ"));
            dest.appendItem(Handle::newNull());
            dest.appendItem(Handle::newNull());
            dest.appendItem(Handle::newNull());
            item.replaceKey("/Dest", dest);
            ++count;
            if (e.Level > 0 && !top.empty()) {
                children.push_back(item);
            } else {
                closeTop();
                top.push_back(item);
            }
        }
        closeTop();
        if (!top.empty()) {
            linkChildren(outlines, top);
            outlines.replaceKey("/Count", Handle::newInteger(count));
            root.replaceKey("/Outlines", outlines);
        }

        Handle trailer = pdf.getTrailer();
        Handle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(Handle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        if (!Info.Author.isEmpty())
            info.replaceKey("/Author", text(Info.Author));
        if (!Info.Producer.isEmpty())
            info.replaceKey("/Producer", text(Info.Producer));
        if (!Info.Title.isEmpty())
            info.replaceKey("/Title", text(Info.Title));

        tagFontSubsets(pdf);
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setDeterministicID(true);
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
    } catch (const std::exception& e) {
        throw EQelError(QStringLiteral("Nie można utworzyć pliku PDF: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

QStringList ReadPdfOutline(const QByteArray& Pdf)
{
    QStringList lines;
    try {
        QPDF pdf;
        load(pdf, Pdf);
        QPDFOutlineDocumentHelper helper(pdf);
        const std::vector<Handle> pages = pdf.getAllPages();
        const auto pageOf = [&](QPDFOutlineObjectHelper& O) {
            Handle dest = O.getDest();
            if (!dest.isArray() || dest.getArrayNItems() < 1)
                return -1;
            const QPDFObjGen target = dest.getArrayItem(0).getObjGen();
            for (size_t i = 0; i < pages.size(); ++i)
                if (pages[i].getObjGen() == target)
                    return int(i);
            return -1;
        };
        const std::function<void(std::vector<QPDFOutlineObjectHelper>, int)> walk =
            [&](std::vector<QPDFOutlineObjectHelper> Items, int Level) {
                for (QPDFOutlineObjectHelper& o : Items) {
                    lines << QStringLiteral("%1|%2|%3")
                                 .arg(Level)
                                 .arg(QString::fromStdString(o.getTitle()))
                                 .arg(pageOf(o));
                    walk(o.getKids(), Level + 1);
                }
            };
        walk(helper.getTopLevelOutlines(), 0);
    } catch (const std::exception&) {
        return {};
    }
    return lines;
}
