// The help link classifier: any text as a clicked link. A link is never both a desktop link
// and something else; what reaches the desktop has a desktop scheme; a page or archive link
// never climbs out of its archive or folder.

#include "shell/help/HelpLinks.h"

#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const THelpLink link = ClassifyHelpLink(text);
    switch (link.Kind) {
    case THelpLinkKind::Shell: {
        const QString scheme = QUrl(text.trimmed()).scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp")
            && scheme != QLatin1String("mailto"))
            abort();
        break;
    }
    case THelpLinkKind::Command:
        if (!text.trimmed().startsWith(QLatin1String("cmd:")))
            abort();
        break;
    case THelpLinkKind::Archive:
        if (!IsSafeArchiveName(link.ArchiveName) || (!link.Page.isEmpty() && !IsSafeMemberName(link.Page)))
            abort();
        break;
    case THelpLinkKind::Internal:
        if (!link.Page.isEmpty() && !IsSafeMemberName(link.Page))
            abort();
        break;
    case THelpLinkKind::Refused:
        break;
    }
    (void)ToCp1250Html(text);
    return 0;
}
