#include "efiling/sending/DeclarationSet.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/SafeFile.h"
#include "base/ZQF.h"
#include "declarations/NewDeclarationModel.h"
#include "formmodel/definitions/FormLoader.h"
#include "formmodel/document/LinkedChains.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "sets/BatchText.h"
#include "sets/DeclarationFile.h"
#include "sets/DocumentSet.h"
#include "taxforms/RegisterUnits.h"

#include <QFile>
#include <QHash>

TDeclarationSet::TDeclarationSet() : m_manager(std::make_unique<TFormulCalcManager>())
{
    RegisterAllTaxUnits();
    InstallAttachmentTable();
}

TDeclarationSet::~TDeclarationSet()
{
    // the engines go before their documents
    m_manager.reset();
}

bool TDeclarationSet::loadBlock(const QStringList& Lines, int& Read)
{
    Read = 0;
    const TDeclarationBlockInfo info = ReadDeclarationBlockInfo(Lines);
    const QString symbol = UpperCasePL(info.ProjectSymbol.trimmed());
    if (!info.HasProjectSymbol || symbol.isEmpty()) {
        Error = QStringLiteral("Blok danych nr %1 nie podaje symbolu formularza (ProjectSymbol).").arg(m_docs.size() + 1);
        return false;
    }
    std::unique_ptr<TFormulData> doc;
    try {
        // the embedded definitions only: a data text never names the definition it is read with
        doc = LoadFormFromProject(symbol, QStringLiteral("/nonexistent/"));
    } catch (const EQelError&) {
        Error = QStringLiteral("Nie znalazłem definicji dokumentu o symbolu %1.").arg(symbol);
        return false;
    }
    TFormulData* raw = doc.get();
    m_docs.push_back(std::move(doc));
    TCustomFormulCalc* calc = m_manager->CreateCalc(raw, true);
    Read = raw->LoadDataFromStrings(&Lines, {.KeepSettings = true});
    if (calc)
        calc->SetAliasSymbol(raw->GetAlias());
    if (Read <= 0) {
        Error = QStringLiteral("Nie wczytano danych dokumentu %1.").arg(symbol);
        return false;
    }
    return true;
}

bool TDeclarationSet::LoadLines(const QStringList& Lines)
{
    Error.clear();
    QStringList rest = Lines;
    while (true) {
        while (!rest.isEmpty() && rest.constFirst().trimmed().isEmpty())
            rest.removeFirst();
        if (rest.isEmpty())
            break;
        int read = 0;
        if (!loadBlock(rest, read)) {
            link();
            return false;
        }
        rest.erase(rest.begin(), rest.begin() + std::min<qsizetype>(read, rest.size()));
    }
    link();
    if (m_docs.empty()) {
        Error = QStringLiteral("Tekst danych nie zawiera żadnego dokumentu.");
        return false;
    }
    return true;
}

bool TDeclarationSet::LoadFile(const QString& FileName)
{
    Error.clear();
    Damaged.clear();
    Findings.clear();
    Replaced.clear();
    m_within.reset();
    m_asRead.reset();
    m_check.reset();
    // a pipe, a device or a socket is neither waited on nor read, as on every road
    struct stat status {};
    const int fd = OpenFileToRead(FileName, true, status);
    if (fd == -ENOTREGULAR) {
        Error = MissingFileText(FileName);
        return false;
    }
    QFile probe;
    if (fd < 0 || !probe.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            FileLayer().Close(fd);
        Error = QStringLiteral("Nie można otworzyć pliku %1.").arg(FileName);
        return false;
    }
    const QByteArray head = probe.read(16);
    probe.close();
    // A declaration file is a container; anything else is read as a data text.
    const bool marked = head.startsWith(QByteArray("\xFF\xFF\xFFZQF_", 7));
    if (!head.startsWith("[") && !head.startsWith("\xEF\xBB\xBF") && !head.trimmed().isEmpty()) {
        try {
            TZQFFile container(FileName, false, true);
            if (container.EntryCount != 0) {
                // A damaged entry costs that entry only: the others are read and the damage
                // is listed.
                int entryNo = 0;
                while (!container.Eof()) {
                    QStringList lines;
                    QString entry;
                    ++entryNo;
                    const qint64 at = container.GetPosition();
                    try {
                        container.ReadNextStrings(lines, entry);
                    } catch (const EQelError& e) {
                        Damaged << QStringLiteral("Wpis nr %1 pliku %2 jest uszkodzony: %3").arg(entryNo).arg(FileName, e.message());
                        if (!container.SkipToNextEntry(at + 1) || container.GetPosition() <= at)
                            break;
                        continue;
                    }
                    if (lines.isEmpty())
                        continue;
                    int read = 0;
                    if (!loadBlock(lines, read))
                        Damaged << QStringLiteral("Wpis nr %1 (%2) pliku %3: %4").arg(entryNo).arg(entry, FileName, Error);
                    Error.clear();
                }
                link();
                if (!m_docs.empty()) {
                    if (const QStringList ties = UntakenTies(documents()); !ties.isEmpty())
                        Findings.append({TBatchFindingGroup::UntakenTie,
                                         QStringLiteral("Załączniki z pliku %1 dołączone do zeznania, które ich nie przyjmuje:")
                                             .arg(FileName),
                                         ties, 1});
                    return true;
                }
                if (!Damaged.isEmpty()) {
                    Error = Damaged.join(QLatin1Char('\n'));
                    return false;
                }
            }
        } catch (const EQelError& e) {
            // a container that cannot be read says why; anything else is tried as a data text
            if (marked) {
                Error = QStringLiteral("Plik %1 jest uszkodzonym plikiem deklaracji: %2").arg(FileName, e.message());
                return false;
            }
        }
    }
    const TBatchText text = ReadBatchText(FileName);
    if (!text.Error.isEmpty()) {
        Error = text.Error;
        return false;
    }
    // a data text a user wrote: checked as the batch road checks it
    auto check = std::make_unique<TBatchCheck>(text.Lines, FileName);
    if (!check->Cut().isEmpty()) {
        Error = check->Cut();
        return false;
    }
    if (!LoadLines(text.Lines))
        return false;
    check->Read(documents());
    // a position typed under a number the form lacks leaves the one meant empty in an XML that
    // may well validate: it is a finding as on every other road
    Findings = check->Findings();
    // and so is an entry the calculation replaces
    m_asRead = std::make_unique<TEntriesAsRead>();
    m_asRead->Note(documents(), *check);
    m_check = std::move(check);
    return true;
}

std::vector<TFormulData*> TDeclarationSet::documents() const
{
    std::vector<TFormulData*> docs;
    for (const auto& d : m_docs)
        docs.push_back(d.get());
    return docs;
}

void TDeclarationSet::link()
{
    // the first document of each ID, letter case ignored, looked up once for every MDID and LDID:
    // a thousand attachments of one return are not compared with each other
    QHash<QString, TFormulData*> ids;
    for (const auto& m : m_docs)
        if (const QString key = m->GetID().toCaseFolded(); !key.isEmpty() && !ids.contains(key))
            ids.insert(key, m.get());
    const auto byId = [&ids](const QString& Id) { return ids.value(Id.toCaseFolded(), nullptr); };
    for (const auto& d : m_docs)
        for (int i = 0; i < d->MainDataIDCount(); ++i)
            if (TFormulData* m = byId(d->GetMainDataID(i)); m && m != d.get() && d->MainDataCount() <= i)
                d->AddMainData(m);
    for (const auto& d : m_docs)
        TieToReturns(d.get());
    // Returns are linked as their blocks say (LDID), as the batch road and the window link
    // them: returns without links are separate taxpayers', which see nothing of each other.
    for (const auto& d : m_docs)
        for (int i = 0; i < d->LinkedDataIDCount(); ++i)
            if (TFormulData* other = byId(d->GetLinkedDataID(i)); other && other != d.get())
                d->AddLinkedData(other);
}

std::vector<TFormulData*> TDeclarationSet::MainReturns() const
{
    std::vector<TFormulData*> out;
    for (const auto& d : m_docs)
        if (d->MainDataCount() == 0)
            out.push_back(d.get());
    return out;
}

void TDeclarationSet::Calculate()
{
    // One round over the whole set, as the program calculates a set it opens. Run engine by
    // engine, linked returns lost identification fields the program keeps (a spouse's
    // address beside the other spouse's return, a taxpayer's name and identifier).
    RelinkEachLinkedDatas(documents());
    QList<TCustomFormulCalc*> engines;
    for (const auto& d : m_docs)
        if (TCustomFormulCalc* calc = m_manager->CalcOfData(d.get()))
            engines << calc;
    if (engines.isEmpty())
        return;
    m_manager->Recalculate(nullptr, {.Full = true}, &engines);
    if (!m_asRead)
        return;
    if (m_asRead->GiveBackEmptied())
        m_manager->Recalculate(nullptr, {.Full = true}, &engines);
    Replaced = m_asRead->Replaced(*m_manager, m_within ? &*m_within : nullptr);
}

TCalculatedCheck TDeclarationSet::Check()
{
    std::vector<TFormulData*> checked = documents();
    // each document named by its block (a declaration file's by its entry) among all of them
    const TBatchBlockNames names = m_check ? m_check->Names() : TBatchBlockNames(checked);
    if (m_within)
        std::erase_if(checked, [this](const TFormulData* D) { return !m_within->contains(D); });
    return CheckCalculatedSet(*m_manager, checked, names);
}

void TDeclarationSet::LimitTo(TFormulData* Return)
{
    // the group the engines calculate the return in: the documents its ties and links reach
    const void* group = Return->RelatedKey();
    m_within.emplace();
    for (const auto& d : m_docs)
        if (d->RelatedKey() == group)
            m_within->insert(d.get());
    if (m_check)
        Findings = m_check->Findings(&*m_within);
}
