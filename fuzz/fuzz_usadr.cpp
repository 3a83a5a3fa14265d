// The reader of the tax-office text: lines, columns, tables and lookups.

#include "tables/TextLines.h"
#include "tables/UrzedySkarbowe.h"

#include <cstdint>
#include <cstdlib>

// Input bytes become lines, each line's columns are checked alone, then tables built from the same
// lines are queried with their own entries; a broken rule ends in abort().
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = SplitCp1250Lines(bytes);
    for (const QString& line : lines) {
        const QStringList columns = SplitUSADRLine(line);
        if (columns.size() != 9)
            abort();
        // A column may be empty, and that is tested first because front() and back() need a
        // character.
        for (const QString& c : columns)
            if (!c.isEmpty() && (c.front() <= u' ' || c.back() <= u' '))
                abort();
    }
    const TUSTables tables(lines);
    // Equal sizes keep the shared index i valid in both lists below.
    if (tables.Urzedy().empty() || tables.Urzedy().size() != tables.KontaUS().size())
        abort();
    // Every office finds its own code and account again.
    for (size_t i = 1; i < tables.Urzedy().size() && i < 16; ++i) {
        const QString& office = tables.Urzedy()[i].Description;
        tables.FindKodUSByName(office);
        tables.FindKontoByUSName(office);
        const QString& account = tables.KontaUS()[i].Code;
        // Only this lookup's result is checked, and an office without an account is exempt.
        if (!account.isEmpty() && tables.FindUSNameByKonto(account).isEmpty())
            abort();
        tables.FindNaczelnikByKonto(account);
        tables.FindKontoByNaczelnik(office);
    }
    return 0;
}
