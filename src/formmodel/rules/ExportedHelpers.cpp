/*
 * Wraps the dictionary and text helpers for callers that can only pass C types. Each text argument
 * is decoded from code page 1250, the QString function does the work, and the answer is encoded
 * back into the caller's buffer, or into a fresh block for the table text. No state is kept
 * between calls.
 */
#include "formmodel/rules/ExportedHelpers.h"

#include "base/Cp1250.h"
#include "formmodel/rules/CodeTables.h"

#include <cstdlib>
#include <cstring>

namespace {

QString FromC(const char* text)
{
    return text ? Cp1250ToWide(QByteArray(text)) : QString();
}

void ToC(const QString& text, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    const QByteArray bytes = WideToCp1250(text);
    // One byte is held back for the terminator: ten bytes for a buffer of five leave four and the
    // zero. The code page has one byte per character, so a cut never splits one.
    const size_t length = std::min<size_t>(static_cast<size_t>(bytes.size()), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, bytes.constData(), length);
    buffer[length] = '\0';
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* DajTabWyboru(int32_t N)
{
    const std::optional<QString> text = DajTabWyboruText(N);
    if (!text)
        return nullptr;
    const QByteArray bytes = WideToCp1250(*text);
    // The extra zeroed byte is the terminator. Null also comes back when the allocation fails.
    void* block = std::calloc(static_cast<size_t>(bytes.size()) + 1, 1);
    if (block)
        std::memcpy(block, bytes.constData(), static_cast<size_t>(bytes.size()));
    return block;
}

__attribute__((visibility("default"))) bool CzyJestKod(int32_t N, const char* Code)
{
    // The QString argument selects the C++ overload; passing Code itself would make this function
    // call itself.
    return CzyJestKod(int(N), FromC(Code));
}

__attribute__((visibility("default"))) void DajOpisKodu(int32_t N, const char* Code, char* Description, int32_t Size)
{
    ToC(DajOpisKodu(int(N), FromC(Code)), Description, Size);
}

__attribute__((visibility("default"))) void FormatujTekst(int32_t Mode, const char* Text, bool* Ok, char* Result, int32_t Size)
{
    if (Ok)
        *Ok = true;
    ToC(FormatujTekst(int(Mode), FromC(Text)), Result, Size);
}

__attribute__((visibility("default"))) void FormatTekst(const char* S, int32_t From, int32_t To, char* Result, int32_t Size)
{
    ToC(FormatTekst(FromC(S), int(From), int(To)), Result, Size);
}

__attribute__((visibility("default"))) void IntToRoman(int32_t N, char* S, int32_t Size)
{
    ToC(IntToRoman(int(N)), S, Size);
}

}
