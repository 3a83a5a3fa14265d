/*
 * Builds lookup tables of tax offices from numbered text resources and shares one copy across the
 * process. Each tab-separated line becomes rows in parallel tables keyed by account, office text
 * or code. The build can be started early on a background thread; a reader that comes first waits
 * for it, or builds on its own thread if nothing is under way. One mutex guards the shared state,
 * and once published the tables are not replaced, so the references handed out last until program
 * end.
 */
#include "tables/UrzedySkarbowe.h"

#include "base/Cp1250.h"
#include "tables/TextLines.h"

#include <QFile>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kColumns = 9;
// Positions in a resource line. Columns 4 and 6 are split off with the rest but not used here.
enum Column { Nazwa = 0, Ulica = 1, KodPoczt = 2, Miasto = 3, RachDoch = 5, Zakres = 7, KodUS = 8 };

// Strips control characters as well as blanks from both ends; those inside the text stay.
QString trimControls(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] <= u' ')
        ++b;
    while (e > b && s[e - 1] <= u' ')
        --e;
    return s.mid(b, e - b).toString();
}

QString withoutBlanks(const QString& s)
{
    QString r = s;
    r.remove(u' ');
    return r;
}

// Puts a caption row at index 0, marked with 2 where office rows have 0. Table sizes therefore
// count one row more than there are entries.
std::vector<TTabWyboruRec> withCaption(const QString& caption, std::vector<TTabWyboruRec> rows)
{
    rows.insert(rows.begin(), TTabWyboruRec{QString(), caption, 2});
    return rows;
}

// Rows after the caption.
template <class Pred>
const TTabWyboruRec* findRow(const std::vector<TTabWyboruRec>& table, Pred pred)
{
    // Starts after the caption, or a search for the caption's own text would find it. The first
    // match wins, and the pointer is good as long as the table is.
    for (size_t i = 1; i < table.size(); ++i)
        if (pred(table[i]))
            return &table[i];
    return nullptr;
}

} // namespace

QStringList SplitUSADRLine(const QString& Line)
{
    // Nine empty texts from the start, so each Column index is valid however short the line is. A
    // line without a tab stays all empty, and the table builder skips it for lack of a name.
    QStringList columns(kColumns);
    const qsizetype firstTab = Line.indexOf(u'\t');
    if (firstTab < 0)
        return columns;
    columns[0] = trimControls(QStringView(Line).left(firstTab));
    // Each column is split off on its own: an empty column keeps its place, so the code
    // stays in the last column when the address columns are empty.
    qsizetype start = firstTab + 1;
    // For "A", two tabs and "B", column 1 is empty and column 2 is B. The <= lets a line that ends
    // in a tab yield its last empty column; anything after the ninth column is dropped.
    for (int n = 1; n < kColumns && start <= Line.size(); ++n) {
        qsizetype tab = Line.indexOf(u'\t', start);
        if (tab < 0)
            tab = Line.size();
        columns[n] = trimControls(QStringView(Line).mid(start, tab - start));
        start = tab + 1;
    }
    return columns;
}

QByteArray LoadUSADRResources(const QString& Prefix)
{
    QByteArray joined;
    // Parts are numbered from 1 without gaps: the first one that does not open ends the reading.
    for (int n = 1;; ++n) {
        QFile file(Prefix + QStringLiteral("USADR_%1").arg(n));
        if (!file.open(QIODevice::ReadOnly))
            break;
        const QByteArray bytes = file.readAll();
        const qsizetype nul = bytes.indexOf('\0');
        // A part counts only up to its first NUL. Nothing is put between parts, so a line may
        // begin in one and end in the next.
        joined += nul < 0 ? bytes : bytes.left(nul);
    }
    return joined;
}

// Joins only the columns that hold text, so no double blanks arise: name, postal code and town
// without a street give "name code town". The result is also the key by which offices are found,
// so a changed order changes what the name lookups match.
QString TUSTables::OfficeText(const QStringList& Columns)
{
    QStringList parts;
    for (int c : {Nazwa, KodPoczt, Miasto, Ulica})
        if (!Columns.value(c).isEmpty())
            parts.append(Columns.value(c));
    return parts.join(u' ');
}

TUSTables::TUSTables(const QStringList& Lines)
{
    std::vector<TTabWyboruRec> urzedy, konta, naczelnicy;
    // The first line is passed over whatever it holds.
    for (qsizetype i = 1; i < Lines.size(); ++i) {
        const QStringList c = SplitUSADRLine(Lines[i]);
        if (c[Nazwa].isEmpty())
            continue;
        const QString office = OfficeText(c);
        urzedy.push_back({office, office, 0});
        konta.push_back({c[RachDoch], office, 0});
        m_kody.emplace_back(office, c[KodUS]);
        // Only offices with a text in this column get a row here, so this table can be shorter
        // than the other two.
        if (!c[Zakres].isEmpty())
            naczelnicy.push_back({c[RachDoch], c[Zakres], 0});
    }
    m_urzedy = withCaption(QStringLiteral("Urzędy skarbowe"), std::move(urzedy));
    m_kontaUS = withCaption(QStringLiteral("Konta urzędów skarbowych"), std::move(konta));
    m_kontaNaczelnikow = withCaption(QStringLiteral("Konta urzędów skarbowych"), std::move(naczelnicy));
}

QString TUSTables::FindUSNameByKonto(const QString& Account) const
{
    // Without this test an empty account would match the first office whose account column is
    // empty.
    if (Account.isEmpty())
        return QString();
    const auto* row = findRow(m_kontaUS, [&](const TTabWyboruRec& r) { return r.Code == Account; });
    return row ? row->Description : QString();
}

QString TUSTables::FindNaczelnikByKonto(const QString& Account) const
{
    if (Account.isEmpty())
        return QString();
    const auto* row = findRow(m_kontaNaczelnikow, [&](const TTabWyboruRec& r) { return r.Code == Account; });
    return row ? row->Description : QString();
}

// An empty answer means either an unknown office or one listed without an account.
QString TUSTables::FindKontoByUSName(const QString& Name) const
{
    const auto* row = findRow(m_kontaUS, [&](const TTabWyboruRec& r) { return SameTextPL(r.Description, Name); });
    return row ? row->Code : QString();
}

QString TUSTables::FindKontoByNaczelnik(const QString& Head) const
{
    const auto* row =
        findRow(m_kontaNaczelnikow, [&](const TTabWyboruRec& r) { return SameTextPL(r.Description, Head); });
    return row ? row->Code : QString();
}

QString TUSTables::FindKodUSByName(const QString& Name) const
{
    // The whole table is searched for the full text before blanks are disregarded, so an exact
    // name wins over a looser match that stands earlier.
    for (const auto& [office, code] : m_kody)
        if (SameTextPL(office, Name))
            return code;
    // Names typed or imported by hand often differ from the table only in blanks.
    const QString bare = withoutBlanks(Name);
    for (const auto& [office, code] : m_kody)
        if (SameTextPL(withoutBlanks(office), bare))
            return code;
    return QString();
}

namespace {

std::unique_ptr<const TUSTables> buildFromResources()
{
    return std::make_unique<const TUSTables>(SplitCp1250Lines(LoadUSADRResources()));
}

struct Directory;

// The background builder of the tables.
class TTworzListyThread {
public:
    // m_directory is declared before m_thread and so is set before the thread starts and uses it.
    explicit TTworzListyThread(Directory& directory) : m_directory(directory), m_thread([this] { Execute(); }) {}
    ~TTworzListyThread()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    TTworzListyThread(const TTworzListyThread&) = delete;
    TTworzListyThread& operator=(const TTworzListyThread&) = delete;

private:
    void Execute();
    Directory& m_directory;
    std::thread m_thread;
};

// State shared by the builder and the readers; the mutex guards the flag, the tables and the
// builder. While building is true, the others wait instead of starting a second build.
struct Directory {
    std::mutex mutex;
    std::condition_variable done;
    bool building = false;
    std::unique_ptr<const TUSTables> tables;
    std::unique_ptr<TTworzListyThread> builder;

    // Sets the tables and clears the flag under one lock, so a woken reader sees both changes. A
    // null pointer reports a failed build.
    void publish(std::unique_ptr<const TUSTables> built)
    {
        {
            std::lock_guard lock(mutex);
            tables = std::move(built);
            building = false;
        }
        done.notify_all();
    }

    void stop()
    {
        std::unique_ptr<TTworzListyThread> running;
        {
            std::lock_guard lock(mutex);
            // The builder is taken out under the lock but joined after it is released: the thread
            // needs the same mutex to publish, and joining with it held would block both for good.
            running = std::move(builder);
        }
        running.reset(); // joins
    }

    // A builder still running at program end finishes before the tables go.
    ~Directory() { stop(); }
};

Directory& directory()
{
    static Directory d;
    return d;
}

void TTworzListyThread::Execute()
{
    std::unique_ptr<const TUSTables> built;
    try {
        built = buildFromResources();
    } catch (...) {
        // Out of memory: the readers build again on their own thread.
    }
    // Runs after a failure too; otherwise the flag would stay set and the readers would wait for
    // ever.
    m_directory.publish(std::move(built));
}

} // namespace

// Returns without waiting for the build. Calling it again while a build runs, or after one
// succeeded, does nothing.
void StartUrzedySkarbowe()
{
    Directory& d = directory();
    std::lock_guard lock(d.mutex);
    if (d.tables || d.building)
        return;
    d.building = true;
    d.builder = std::make_unique<TTworzListyThread>(d);
}

// Waits for a running build to finish rather than cutting it short. Finished tables stay usable,
// and a second call finds nothing to join.
void StopUrzedySkarbowe()
{
    directory().stop();
}

// May block while a build runs, and throws if a build on the caller's own thread fails.
const TUSTables& UrzedySkarbowe()
{
    Directory& d = directory();
    std::unique_lock lock(d.mutex);
    d.done.wait(lock, [&] { return !d.building; });
    if (!d.tables) {
        // The flag is set before the lock is released, so readers arriving during this build wait
        // for it.
        d.building = true;
        lock.unlock();
        std::unique_ptr<const TUSTables> built;
        try {
            built = buildFromResources();
        } catch (...) {
            // Clears the flag and wakes the waiting readers, one of which then tries the build
            // itself.
            d.publish(nullptr);
            throw;
        }
        d.publish(std::move(built));
        lock.lock();
    }
    return *d.tables;
}

const std::vector<TTabWyboruRec>& GetTabUrzedySkarbowe()
{
    return UrzedySkarbowe().Urzedy();
}

// Counts the caption row too, so it gives 1 when no office was loaded.
int GetUrzedySkarboweCount()
{
    return static_cast<int>(UrzedySkarbowe().Urzedy().size());
}

const std::vector<TTabWyboruRec>& GetTabKontUS()
{
    return UrzedySkarbowe().KontaUS();
}

int GetKontaUSCount()
{
    return static_cast<int>(UrzedySkarbowe().KontaUS().size());
}

// Like the other free functions here, this one goes through UrzedySkarbowe() and can wait for the
// build.
QString FindUSNameByKonto(const QString& Account)
{
    return UrzedySkarbowe().FindUSNameByKonto(Account);
}

QString FindNaczelnikByKonto(const QString& Account)
{
    return UrzedySkarbowe().FindNaczelnikByKonto(Account);
}

QString FindKontoByUSName(const QString& Name)
{
    return UrzedySkarbowe().FindKontoByUSName(Name);
}

QString FindKontoByNaczelnik(const QString& Head)
{
    return UrzedySkarbowe().FindKontoByNaczelnik(Head);
}

QString FindKodUSByName(const QString& Name)
{
    return UrzedySkarbowe().FindKodUSByName(Name);
}
