#pragma once

#include "base/TabWyboru.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The directory of Polish tax offices: the choice tables the tax forms offer for their
// tax-office and office-account fields, and the lookups between office text, account, head
// of office and the four-digit office code that the forms and the electronic filing use.
//
// The source is the tax-office text embedded as the resources USADR_1, USADR_2, ...: code
// page 1250 lines, a header line first, then one office per line in nine TAB-separated
// columns (name, street, postal code, town, bank, income-tax account, second account, head
// of office, code); lines whose first column is empty (province headings, empty lines) hold
// no office.
//
// The tables are built once, on a background thread started at program start
// (StartUrzedySkarbowe); every reader waits for that build, or builds on its own thread when
// none was started. They belong to the directory and stay unchanged until program end.

// The columns of one line of the tax-office text. Column 0 is what stands before the first
// TAB (empty when the line has none); every column is trimmed of blanks and control
// characters. An empty column between two TABs stays empty. Always nine columns.
QStringList SplitUSADRLine(const QString& Line);

// The resources Prefix + "USADR_1", Prefix + "USADR_2", ... up to the first missing number,
// joined without separator; each one counts up to its first NUL byte.
QByteArray LoadUSADRResources(const QString& Prefix = QStringLiteral(":/rcdata/"));

class TUSTables {
public:
    // Builds the tables from the lines of the tax-office text (the first line is the header).
    explicit TUSTables(const QStringList& Lines);

    // "Urzędy skarbowe": row 0 the caption, then (office text, office text) per office.
    const std::vector<TTabWyboruRec>& Urzedy() const { return m_urzedy; }
    // "Konta urzędów skarbowych": row 0 the caption, then (account, office text) per office.
    const std::vector<TTabWyboruRec>& KontaUS() const { return m_kontaUS; }

    QString FindUSNameByKonto(const QString& Account) const;
    QString FindNaczelnikByKonto(const QString& Account) const;
    QString FindKontoByUSName(const QString& Name) const;
    QString FindKontoByNaczelnik(const QString& Head) const;
    QString FindKodUSByName(const QString& Name) const;

    // The office's display name: name, postal code, town and street, the empty ones left out.
    static QString OfficeText(const QStringList& Columns);

private:
    std::vector<TTabWyboruRec> m_urzedy;
    std::vector<TTabWyboruRec> m_kontaUS;
    // (account, head of office) of the offices that name their head.
    std::vector<TTabWyboruRec> m_kontaNaczelnikow;
    // (office text, office code) per office.
    std::vector<std::pair<QString, QString>> m_kody;
};

// Starts the background build (once, at program start); a no-op when the tables exist or are
// being built.
void StartUrzedySkarbowe();
// Waits for a running build to end (at program end; also done when the program exits).
void StopUrzedySkarbowe();
// The tables of the embedded resources, built first when needed.
const TUSTables& UrzedySkarbowe();

const std::vector<TTabWyboruRec>& GetTabUrzedySkarbowe();
int GetUrzedySkarboweCount();
const std::vector<TTabWyboruRec>& GetTabKontUS();
int GetKontaUSCount();
QString FindUSNameByKonto(const QString& Account);
QString FindNaczelnikByKonto(const QString& Account);
QString FindKontoByUSName(const QString& Name);
QString FindKontoByNaczelnik(const QString& Head);
QString FindKodUSByName(const QString& Name);
