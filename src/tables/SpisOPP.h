#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The list of public-benefit organisations (OPP) that may receive 1 % of the tax.
//
// The list comes from a resource module: a file LISTA_OPP beside the program, when there is
// one, makes the program's folder that module; otherwise the program's own resources serve
// (":/rcdata/", where the shipped list is empty). LISTA_OPP is a zlib stream of code page
// 1250 text, one organisation per line as a comma text of 20 fields (id, KRS, name, street,
// postal code, town, telephone, e-mail, web address, description resource, logo resource,
// logo width, logo height, mark "!" featured / "H" hidden, fax, NIP, weight, specific
// purpose, reports address, information archive).
//
// A TSpisOPP loads the list once, puts it in display order (the featured KRS first, then the
// other "!" entries, then the rest in an order drawn anew for every list), filters it by
// search words and answers per-entry lookups; it also writes the HTML page of the chooser.
// Its owner (the chooser window, the tax-year rules) keeps it in a unique_ptr.

// The OPP settings of the program's edition: the recommended organisation and whether the
// edition is for that organisation alone. They are kept with the tax-year rules, which
// install a source for them at start-up; until then both are empty.
struct TOppEdition {
    QString FeaturedKrs;
    bool Exclusive = false;
};
// Installs the source of the edition settings; returns the one it replaces.
std::function<TOppEdition()> SetOppEditionSource(std::function<TOppEdition()> Source);
TOppEdition CurrentOppEdition();

// KRS numbers of hidden ("H") entries that are shown all the same; empty at start.
QStringList& AddedOppKrs();

// Start-up: seeds the random source from the clock, so that each run draws its own orders.
void InitSpisOPP();

class TSpisOPP {
public:
    static constexpr int PageSize = 50;

    // The list of LISTA_OPP in the program's folder, else the program's own.
    TSpisOPP();
    // The same with ModuleDir in place of the program's folder.
    explicit TSpisOPP(const QString& ModuleDir);
    // A list from the bytes of a LISTA_OPP resource, with the program's own resources.
    static std::unique_ptr<TSpisOPP> FromListData(const QByteArray& ListData);

    // The current entry lines: the filtered ones once a filter is set (always, after
    // construction). Every index below refers to this list; an index outside it gives empty
    // texts (weight 1).
    const QStringList& GetLines() const;
    // True when the list holds no organisation at all, whatever the filter.
    bool IsEmpty() const { return m_allLines.isEmpty(); }
    QString GetKRS(int Index) const;
    QString GetNazwa(int Index) const;
    QString GetCelSzczegolowy(int Index) const;
    int GetWaga(int Index) const;
    QString GetHTAFileName(int Index) const;
    int IndexOfId(int Id) const;
    int IndexOfKRS(const QString& Krs) const;

    // Keeps the entries whose line holds any of the search words (comma text: blanks and
    // commas separate, double quotes group), letter case ignored; an empty first word keeps
    // every entry. Hidden entries are left out unless their KRS is in AddedOppKrs().
    void SetFilter(const QString& Text);

    // While not empty, the list page shows only the entry with this KRS.
    void SetShowKRS(const QString& Krs) { m_showKrs = Krs; }
    const QString& ShowKRS() const { return m_showKrs; }

    // The HTML page Page (from 1) of the list, in choose mode or view-only mode. Every text
    // taken from the list is escaped; descriptions are HTML fragments of the resource module.
    QString GetListPage(int Page, bool ViewOnly) const;

    // True when the list came from a LISTA_OPP file beside the program.
    bool IsModuleLoaded() const { return !m_moduleDir.isEmpty(); }
    // A named resource of the resource module only (pictures).
    std::optional<QByteArray> ReadModuleResource(const QString& Name) const;
    // A named resource of the resource module, else of the program (texts, stylesheet).
    std::optional<QByteArray> ReadResource(const QString& Name) const;
    // The inflated text of a compressed description resource; nullopt when missing or bad.
    std::optional<QString> ReadDescription(const QString& Name) const;

private:
    TSpisOPP(const QString& ModuleDir, const QByteArray& ListData, const QString& Origin);
    void Load(const QByteArray& ListData, const QString& Origin);
    int AllIndex(int Index) const;
    QString Field(int Index, int Field) const;
    QString EntryHtml(int AllIndex, bool ViewOnly) const;

    QString m_moduleDir; // empty: the program's own resources
    QStringList m_allLines;
    std::vector<QStringList> m_allFields;
    QStringList m_upperLines;
    QStringList m_filteredLines;
    std::vector<int> m_filteredIndex;
    QString m_filterText;
    bool m_filtered = false;
    QString m_showKrs;
};
