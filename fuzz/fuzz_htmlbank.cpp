// The HTML text bank: any text as a bank, every section it names looked up, and a label
// showing each section (placeholder for a missing one).

#include "OffscreenApplication.h"

#include "shell/help/HtmlBank.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OffscreenApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    THTMLBank bank;
    bank.SetText(text.split(QLatin1Char('\n')));
    THtmlLabel label;
    label.SetHTMLBank(&bank);
    int shown = 0;
    for (const QString& line : bank.Text()) {
        if (!line.startsWith(QLatin1Char('#')) || ++shown > 20)
            continue;
        const QString section = bank.GetSection(line.mid(1));
        if (section.size() > text.size())
            abort();
        label.FollowLink(QStringLiteral("#:") + line.mid(1));
    }
    label.FollowLink(QStringLiteral("back"));
    label.FollowLink(QStringLiteral("back"));
    return 0;
}
