/*
 * Lets the user pick a return, generates its XML on a worker thread, sends it to the gateway and
 * shows the history of earlier sendings. b_WyslijClick leads through SendSelected and sendReturn
 * to generate; the finished XML goes to m_run, which comes back to the dialog for the signing
 * choice, the wizard and the history. Questions raised by the worker reach the GUI thread through
 * TWindowHandOff. Data is shared by the grid model, the dialog and m_run, so the model has to be
 * reset after a change. While m_thread is set, the send button means STOP and closing is put off.
 */
#include "efiling/gui/SelectFormulToSendForm.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"
#include "efiling/core/Authorisation.h"
#include "efiling/core/GatewayMessages.h"
#include "efiling/core/QelXSDXML.h"
#include "efiling/gui/EditMemoForm.h"
#include "efiling/gui/EditPodpisForm.h"
#include "efiling/gui/WizardBezPodpisu.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/DocumentThread.h"
#include "formmodel/fields/FormulField.h"
#include "shell/help/HtmlBank.h"
#include "shell/help/Raport.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <condition_variable>
#include <exception>
#include <mutex>

// ---- the history grid

class THistoryModel : public QAbstractTableModel {
public:
    // Refers to the dialog's vector and keeps no copy. The view learns of added or removed records
    // only through reset(), so a change to the vector has to be followed by one.
    explicit THistoryModel(TStatusHistory& Data, QObject* Parent) : QAbstractTableModel(Parent), m_data(Data) {}
    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : int(m_data.size()); }
    int columnCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : 5; }
    QVariant headerData(int Section, Qt::Orientation O, int Role) const override
    {
        static const char* const titles[] = {"Stan", "Czas wysłania", "Identyfikator", "Status", "Opis statusu"};
        if (O == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < 5)
            return QString::fromUtf8(titles[Section]);
        return QAbstractTableModel::headerData(Section, O, Role);
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        // An index taken before a record was removed can point past the end until the reset, so
        // the row is checked here.
        if (!Index.isValid() || Index.row() >= int(m_data.size()))
            return {};
        const TStatusRecord& r = m_data[size_t(Index.row())];
        if (Index.column() == 0) {
            // "Stan": TEST for the test gateway, WYSŁANE once accepted, "?" while a status is unknown
            const bool accepted = !r.Test && r.StatusNo == 200;
            if (Role == Qt::DisplayRole)
                return r.Test ? QStringLiteral("TEST") : accepted ? QStringLiteral("WYSŁANE") : r.StatusNo ? QStringLiteral("   ?") : QString();
            if (Role == Qt::ForegroundRole && (r.Test || r.StatusNo))
                return QColor(r.Test ? Qt::red : accepted ? Qt::darkGreen : Qt::red);
            if (Role == Qt::FontRole && (r.Test || accepted)) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        }
        if (Role != Qt::DisplayRole)
            return {};
        switch (Index.column()) {
        case 1: return StatusTimeText(r.DataCzas);
        // The identifier and the description are cut for the grid only; b_WiecejInfoClick shows
        // them whole.
        case 2: return r.Identyfikator.left(40);
        case 3: return r.StatusNo ? QVariant(*r.StatusNo) : QVariant();
        case 4: return r.StatusTx.left(300);
        }
        return {};
    }
    // A full reset also drops the view's current cell, which is why historyChanged reads the row
    // before it and sets it again afterwards.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TStatusHistory& m_data;
};

// ---- calls of the generation on the GUI thread

// One call at a time: the generation waits for each. A call is posted, then either run by
// the GUI thread or dropped by the waiting side once given up; whichever comes first under
// the lock decides, so a dropped call never runs and never reaches the caller's data.
struct TWindowHandOff::TShared {
    // A call goes from Posted to Running to Done, or from Posted to Dropped, and each change is
    // made under Mutex. Only a Posted call can be dropped, since a Running one is using the
    // caller's variables.
    enum TState { Posted, Running, Done, Dropped };
    std::mutex Mutex;
    std::condition_variable Changed;
    // Stays set until Resume; in the meantime a Run from another thread returns false without
    // posting.
    bool GivenUp = false;
    // Calls posted and not yet started: one leaves the count when it begins to run or is dropped.
    int Waiting = 0;
};

// The state is shared with the posted calls, so one still lying in the window's event queue can
// look at it after this object is gone.
TWindowHandOff::TWindowHandOff(QObject* Window) : m_window(Window), m_shared(std::make_shared<TShared>()) {}

// Runs Call on the window's thread and returns true once it has ended, or false when it was given
// up before it began. Because Run returns only after the call is Done or Dropped, callers may
// capture their local variables by reference. An exception thrown by Call comes out of Run in the
// calling thread.
bool TWindowHandOff::Run(const std::function<void()>& Call)
{
    // Posting to its own thread and then waiting would block that thread for ever, so the call is
    // made directly. GiveUp has no effect on this path.
    if (QThread::currentThread() == m_window->thread()) {
        Call();
        return true;
    }
    struct TCall {
        TShared::TState State = TShared::Posted;
        std::exception_ptr Failure;
    };
    // Held by both sides, because the event of a dropped call may be handled long after Run has
    // returned.
    auto call = std::make_shared<TCall>();
    const std::shared_ptr<TShared> shared = m_shared;
    std::unique_lock lock(shared->Mutex);
    if (shared->GivenUp)
        return false;
    ++shared->Waiting;
    // the posted call holds what it needs; the caller's Call only while the caller waits
    QMetaObject::invokeMethod(
        m_window,
        [shared, call, run = &Call] {
            {
                // The state is checked and claimed under one lock. A dropped call leaves here
                // before it uses run, which by then points to a function object whose owner has
                // moved on.
                const std::lock_guard running(shared->Mutex);
                if (call->State != TShared::Posted)
                    return;
                call->State = TShared::Running;
                --shared->Waiting;
            }
            // The lock is not held during the call, so a dialog that the call keeps open for
            // minutes does not block GiveUp or Waiting.
            try {
                (*run)();
            } catch (...) {
                // An exception must not pass through Qt's event loop, so it is kept here and
                // thrown again in the waiting thread.
                call->Failure = std::current_exception();
            }
            const std::lock_guard done(shared->Mutex);
            call->State = TShared::Done;
            shared->Changed.notify_all();
        },
        Qt::QueuedConnection);
    // A running call is waited for to its end: the GUI thread gives up only from outside
    // every call it runs.
    shared->Changed.wait(lock, [&] { return call->State == TShared::Done || (shared->GivenUp && call->State == TShared::Posted); });
    // The wait returns with the lock held, so a state other than Done can only be Posted with
    // GivenUp set. Marking the call Dropped makes its queued event do nothing when the window's
    // thread reaches it.
    if (call->State != TShared::Done) {
        call->State = TShared::Dropped;
        --shared->Waiting;
        return false;
    }
    lock.unlock();
    if (call->Failure)
        std::rethrow_exception(call->Failure);
    return true;
}

// Wakes a generation that waits for a call not yet started; its Run then returns false. This has
// to come before the GUI thread waits for the generation, or each would wait for the other.
void TWindowHandOff::GiveUp()
{
    const std::lock_guard lock(m_shared->Mutex);
    m_shared->GivenUp = true;
    m_shared->Changed.notify_all();
}

// Undoes GiveUp. generate calls it before each new thread, otherwise the questions of that
// generation would all be answered as cancelled.
void TWindowHandOff::Resume()
{
    const std::lock_guard lock(m_shared->Mutex);
    m_shared->GivenUp = false;
}

bool TWindowHandOff::Waiting() const
{
    const std::lock_guard lock(m_shared->Mutex);
    return m_shared->Waiting > 0;
}

// Shows the box on the GUI thread and hands its answer back to the generation. Once the hand-off
// is given up, m_cancelled answers instead, so the generation can go on to its end without a
// window. InputBox, SelectFromList and EditMemo follow the same pattern.
int TGuiSendingQuestions::MessageBox(const QString& Text, const QString& Caption, int Flags)
{
    int result = 0;
    if (!HandOff.Run([&] { result = ShowMessageBox(Text, Caption, Flags); }))
        return m_cancelled.MessageBox(Text, Caption, Flags);
    return result;
}

bool TGuiSendingQuestions::InputBox(const QString& Caption, const QString& Prompt, QString& Value)
{
    bool result = false;
    if (!HandOff.Run([&] { result = InputQuery(Caption, Prompt, Value, m_owner); }))
        return m_cancelled.InputBox(Caption, Prompt, Value);
    return result;
}

// Returns the row chosen, or -1 with Text unchanged when the list is cancelled. With the items A,
// B, C and Text "B" the list opens on row 1; accepting C returns 2 and sets Text to "C".
int TGuiSendingQuestions::SelectFromList(const QString& Caption, const QStringList& Items, QString& Text)
{
    int result = -1;
    const bool served = HandOff.Run([&] {
        QDialog dialog(m_owner);
        dialog.setObjectName(QStringLiteral("TWyborZListy"));
        dialog.setWindowTitle(Caption);
        auto* list = new QListWidget(&dialog);
        list->setObjectName(QStringLiteral("ListBox1"));
        list->addItems(Items);
        const int at = int(Items.indexOf(Text));
        // A Text that is not among the items selects the first row.
        list->setCurrentRow(at >= 0 ? at : 0);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(list);
        layout->addWidget(buttons);
        dialog.resize(420, 320);
        // With no items there is no current row, so even OK leaves the result at -1.
        if (RunDialog(dialog) == QDialog::Accepted && list->currentRow() >= 0) {
            result = list->currentRow();
            Text = Items.value(result);
        }
    });
    return served ? result : m_cancelled.SelectFromList(Caption, Items, Text);
}

bool TGuiSendingQuestions::EditMemo(const QString& Caption, QString& Text)
{
    bool result = false;
    if (!HandOff.Run([&] { result = TEditMemo_Form::Edit(m_owner, Caption, Text); }))
        return m_cancelled.EditMemo(Caption, Text);
    return result;
}

// Unlike a question, an access to the documents has no answer that could stand in for it: going on
// without it would build the XML from data never read. The exception ends the generation instead,
// and TCreateXML::run turns it into Error.
void TGuiSendingQuestions::OnDocumentThread(const std::function<void()>& Access)
{
    if (!HandOff.Run(Access))
        throw EQelError(QStringLiteral("Tworzenie danych XML zostało przerwane: okno wysyłania już na nie nie czeka."));
}

void TGuiSendingQuestions::Report(const QString& Line)
{
    // The result is ignored: a line that comes after the hand-off was given up is left out of the
    // report.
    HandOff.Run([&] {
        AddToRaport(Line);
        UpdateRaport();
    });
}

// ---- the generation thread

void TCreateXML::run()
{
    // An exception that left run() would end the whole program, so both kinds caught here become a
    // text. generate reads Result, HasResult and Error only after it has waited for the thread, so
    // they need no lock.
    try {
        Result = m_core->GenerateReturn(m_return);
        // Set only after GenerateReturn has returned, so a false value means that it threw.
        HasResult = true;
    } catch (const EQelError& e) {
        Error = e.message();
    } catch (const std::exception& e) {
        Error = QStringLiteral("Nieoczekiwany błąd podczas tworzenia danych XML: %1").arg(QString::fromLocal8Bit(e.what()));
    }
}

namespace {

// The message boxes the generation shows by itself (the generator, the script functions)
// are passed to the GUI thread while a generation runs; given up, a box is answered as
// cancelled and the rest is left undone.
class TGuiThreadUserInterface : public TUserInterface {
public:
    explicit TGuiThreadUserInterface(TWindowHandOff& HandOff) : m_handOff(HandOff) {}
    // The interface that was installed before this one and does the real work. It is null until
    // TGuiThreadUserInterfaceScope sets it, so the scope has to be complete before the generation
    // starts.
    std::unique_ptr<TUserInterface> Inner;

    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        int r = 0;
        if (!m_handOff.Run([&] { r = Inner->MessageBox(text, caption, flags); }))
            return TCancelledQuestions().MessageBox(text, caption, flags);
        return r;
    }
    bool OpenWithShell(const QString& target, const QStringList& params) override
    {
        // Given up, the call is skipped and the preset value is returned: false here, -1 in
        // SendMail.
        bool r = false;
        m_handOff.Run([&] { r = Inner->OpenWithShell(target, params); });
        return r;
    }
    int SendMail(const MailRequest& mail) override
    {
        int r = -1;
        m_handOff.Run([&] { r = Inner->SendMail(mail); });
        return r;
    }
    void SetWaitCursor(bool busy) override
    {
        m_handOff.Run([&] { Inner->SetWaitCursor(busy); });
    }

private:
    TWindowHandOff& m_handOff;
};

// Installed for one generation; the previous interface comes back at the end.
class TGuiThreadUserInterfaceScope {
public:
    explicit TGuiThreadUserInterfaceScope(TWindowHandOff& HandOff)
    {
        auto ui = std::make_unique<TGuiThreadUserInterface>(HandOff);
        // The plain pointer is taken before the move, because ownership then passes to the
        // installed interface while the scope still has to reach Inner.
        m_ui = ui.get();
        m_ui->Inner = InstallUserInterface(std::move(ui));
    }
    // Must run after the generation thread has ended, since the thread may still call the wrapper
    // that is replaced here. In generate, the wait inside the same block sees to that.
    ~TGuiThreadUserInterfaceScope() { InstallUserInterface(std::move(m_ui->Inner)); }

private:
    TGuiThreadUserInterface* m_ui;
};

// Prepares text for the report so that its blanks and line breaks stay visible. It does not escape
// "&"; callers do that first, because done afterwards it would spoil the entities made here. The
// pair \r\n is replaced before the single characters, otherwise one line end would give two
// breaks.
QString htmlEscapedLines(QString S)
{
    S.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    S.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    S.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    S.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    S.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    S.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return S;
}


// Compared with a document's FormSymbol in SetFormulList, where it only chooses the note beside
// the return in the list; it does not restrict what AskSigning offers.
const QStringList kUnsignedForms = {QStringLiteral("P28_16A"), QStringLiteral("PIT36_18"), QStringLiteral("PIT36L_8"),
                                    QStringLiteral("PIT37_18"), QStringLiteral("PIT38_8"), QStringLiteral("PIT39_4")};

QPushButton* pushButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint = QString())
{
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(QLatin1String(Name));
    // Push buttons in a QDialog react to Enter by default. Without this, Enter pressed elsewhere
    // in the window could start a sending or a deletion.
    b->setAutoDefault(false);
    if (!Hint.isEmpty())
        b->setToolTip(Hint);
    return b;
}

QLabel* plainLabel(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* l = new QLabel(Text, Parent);
    l->setObjectName(QLatin1String(Name));
    return l;
}

QLabel* foldingLabel(QWidget* Parent, const char* Name, const QString& Text)
{
    QLabel* l = plainLabel(Parent, Name, Text);
    l->setWordWrap(true);
    return l;
}

} // namespace

// ---- the dialog

TSelectFormulToSend_Form::TSelectFormulToSend_Form(QWidget* Parent)
    : QDialog(Parent), m_questions(this), m_run(m_questions, *this, Data), m_core(std::make_unique<TSelectFormulToSendCore>(&m_questions))
{
    // m_run holds on to m_questions, this dialog and Data, and m_core is given the address of
    // m_questions, so these members have to exist for as long as either of them is used.
    setObjectName(QStringLiteral("TSelectFormulToSend_Form"));
    setWindowTitle(QStringLiteral("Wysyłanie zeznania do systemu e-Deklaracje"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(760, 520);
    new TScreenFit(this);
    Gateway = LoadGatewaySettings();

    Label1 = plainLabel(this, "Label1", QStringLiteral("Proszę wybrać zeznanie:"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);

    // The order matters: makeButtons creates Panel2, the parent of the history grid, and layOut
    // and connectControls use the widgets made by all three steps before them.
    makeReturnPanel();
    makeButtons();
    makeHistoryGrid();
    layOut();
    connectControls();
    // Set before UpdateButtons, which leaves the history buttons alone while this is false.
    ControlsEnabled = true;
    HideRaport();
    UpdateButtons();
}

// What the selected return needs before it is sent: the joint return's note, the reason of a
// correction.
void TSelectFormulToSend_Form::makeReturnPanel()
{
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    l_InfoUPL = new THtmlLabel(Panel4);
    l_InfoUPL->setObjectName(QStringLiteral("l_InfoUPL"));
    l_InfoUPL->SetCaption(QStringLiteral(" To jest <b>wspólne zeznanie małżonków</b>. Należy pamiętać,<br>\r\n aby przynajmniej "
                                         "dzień wcześniej w Urzędzie Skarbowym<br><br>\r\n zostało <u><b>złożone upoważnienie "
                                         "UPL-1</b></u><br> (o ile wcześniej nie było złożone<br> lub upoważnienie już nie "
                                         "obowiązuje)."));
    l_InfoUPL->setMaximumHeight(110);
    l_InfoUPL->setFrameShape(QFrame::NoFrame);
    p_UzasadnienieKorekty = plainLabel(Panel4, "p_UzasadnienieKorekty", QStringLiteral("  Wyjaśnienie przyczyny korekty deklaracji:"));
    e_uzasadnienieKorekty = new QPlainTextEdit(Panel4);
    e_uzasadnienieKorekty->setObjectName(QStringLiteral("e_uzasadnienieKorekty"));
    auto* panel4 = new QVBoxLayout(Panel4);
    panel4->setContentsMargins(0, 0, 0, 0);
    panel4->addWidget(l_InfoUPL);
    panel4->addWidget(p_UzasadnienieKorekty);
    panel4->addWidget(e_uzasadnienieKorekty, 1);
    // Stays hidden until LoadCorrection finds that the selected return is a correction.
    Panel4->hide();
}

void TSelectFormulToSend_Form::makeButtons()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    b_Wyslij = pushButton(Panel2, "b_Wyslij", QStringLiteral("&Wyślij >>"),
                          QStringLiteral("Otwiera \"kreator\" tworzący dane i po akceptacji wysyła je do systemu e-Deklaracje."));
    b_GetStatus = pushButton(Panel2, "b_GetStatus", QStringLiteral("Ponownie sprawdź &status >>"),
                             QStringLiteral("Odbiera aktualny status zaznaczonych danych."));
    b_UPOPrint = pushButton(Panel2, "b_UPOPrint", QStringLiteral("Wydrukuj \"&UPO\""));
    b_usun = pushButton(Panel2, "b_usun", QStringLiteral("&Usuń"));
    b_WiecejInfo = pushButton(Panel2, "b_WiecejInfo", QStringLiteral("Więcej &informacji >>"));
    b_Close = pushButton(this, "b_Close", QStringLiteral("Zamknij"));
    c_BramkaTestowa = new QCheckBox(QStringLiteral("Tryb testowy - przetestowanie działania modułu wysyłki."), this);
    c_BramkaTestowa->setObjectName(QStringLiteral("c_BramkaTestowa"));
    Label9 = plainLabel(this, "Label9", QStringLiteral("Wysyła dane tylko na \"bramkę\" testową systemu e-Deklaracje."));
    Label10 = plainLabel(this, "Label10", QStringLiteral("Dane wysłane w trybie testowym nie będą uznane za złożone !"));
    // test mode cannot be switched on: every sending goes to the production gateway
    c_BramkaTestowa->hide();
    Label9->hide();
    Label10->hide();
}

// The sendings of the selected return, one row each.
void TSelectFormulToSend_Form::makeHistoryGrid()
{
    m_model = new THistoryModel(Data, this);
    DBGrid1 = new QTableView(Panel2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(0, 80);
    DBGrid1->setColumnWidth(1, 140);
    DBGrid1->setColumnWidth(2, 240);
    DBGrid1->setColumnWidth(3, 60);
}

void TSelectFormulToSend_Form::layOut()
{
    // the texts beside the buttons fold rather than widen the dialog past a small screen
    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(b_Wyslij);
    sendRow->addWidget(foldingLabel(Panel2, "Label2", QStringLiteral("Wysyła lub pokazuje wybrane zeznanie")), 1);
    sendRow->addWidget(b_GetStatus);
    sendRow->addWidget(foldingLabel(Panel2, "Label3", QStringLiteral("Ponownie odbierze status wysłanych danych")), 1);
    auto* historyButtons = new QHBoxLayout;
    historyButtons->addWidget(b_UPOPrint);
    historyButtons->addWidget(plainLabel(Panel2, "Label7", QStringLiteral("Otwiera oficjalny dokument Urzędowego\nPotwierdzenia Odbioru")));
    historyButtons->addStretch();
    historyButtons->addWidget(b_usun);
    historyButtons->addWidget(b_WiecejInfo);
    auto* panel2 = new QVBoxLayout(Panel2);
    panel2->setContentsMargins(0, 0, 0, 0);
    panel2->addLayout(sendRow);
    panel2->addWidget(plainLabel(Panel2, "Label4", QStringLiteral("Informacje o wysłanych danych:")));
    panel2->addWidget(DBGrid1, 1);
    panel2->addLayout(historyButtons);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(ListBox1, 1);
    top->addLayout(left, 3);
    top->addWidget(Panel4, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(c_BramkaTestowa);
    bottom->addStretch();
    bottom->addWidget(b_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 2);
    layout->addWidget(Panel2, 3);
    layout->addWidget(Label9);
    layout->addWidget(Label10);
    layout->addLayout(bottom);
}

void TSelectFormulToSend_Form::connectControls()
{
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1Click(); });
    // b_GetStatus is disabled while the selected return has no history, so a double click sends
    // only a return with no recorded sending. One that has records needs the button.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
        if (!b_GetStatus->isEnabled())
            b_WyslijClick();
    });
    connect(b_Wyslij, &QPushButton::clicked, this, [this] { b_WyslijClick(); });
    connect(b_GetStatus, &QPushButton::clicked, this, [this] { b_GetStatusClick(); });
    connect(b_UPOPrint, &QPushButton::clicked, this, [this] { b_UPOPrintClick(); });
    connect(b_usun, &QPushButton::clicked, this, [this] { b_usunClick(); });
    connect(b_WiecejInfo, &QPushButton::clicked, this, [this] { b_WiecejInfoClick(); });
    connect(b_Close, &QPushButton::clicked, this, [this] { reject(); });
    connect(l_InfoUPL, &QTextBrowser::anchorClicked, this, [](const QUrl& Url) {
        if (Url.scheme() == QLatin1String("https") || Url.scheme() == QLatin1String("http"))
            ShellOpen(Url.toString());
    });
}

TSelectFormulToSend_Form::~TSelectFormulToSend_Form()
{
    // Only a dialog deleted from an event that its own wait for a generation serves goes
    // while one runs. The generation is never cut off: it is asked to stop and waited for,
    // its calls to this thread given up first, since this thread serves none of them now.
    if (m_thread) {
        // Stop asks the generation to end, GiveUp releases it from a question this thread will not
        // answer, and only then can wait return. Afterwards generate finds its QPointer null and
        // leaves without touching the dialog.
        m_core->Stop();
        m_questions.HandOff.GiveUp();
        m_thread->wait();
    }
}

QString TSelectFormulToSend_Form::shortName(TFormulData* R) const
{
    return R ? R->GetShortCaption(false) : QString();
}

void TSelectFormulToSend_Form::SetFormulList(const std::vector<TFormulData*>& Documents)
{
    m_returns = Documents;
    ListBox1->clear();
    for (TFormulData* doc : Documents) {
        const bool unsignedToo = kUnsignedForms.contains(doc->FormSymbol);
        auto* item = new QListWidgetItem(doc->GetShortCaption(true) + (unsignedToo ? QStringLiteral(" (możliwość wysłania bez podpisu kwalifikowanego)")
                                                                                   : QStringLiteral(" (wysłanie tylko z podpisem kwalifikowanym)")));
        // The item carries the document as a bare pointer, which selectedReturn casts back. The
        // dialog does not own the documents, so they have to stay alive while they are listed.
        item->setData(Qt::UserRole, QVariant::fromValue<void*>(doc));
        ListBox1->addItem(item);
    }
    if (ListBox1->count() == 1)
        ListBox1->setCurrentRow(0);  // selects, loads its history and correction
    UpdateButtons();
}

// Runs the dialog and then stores a correction reason still in the editor, however the dialog was
// closed. With no correction shown, m_correctionShownFor is null and nothing is stored.
int TSelectFormulToSend_Form::ShowModal()
{
    const int result = RunDialog(*this);
    StoreCorrectionReason(m_correctionShownFor);
    return result;
}

TFormulData* TSelectFormulToSend_Form::selectedReturn() const
{
    const QList<QListWidgetItem*> items = ListBox1->selectedItems();
    return items.isEmpty() ? nullptr : static_cast<TFormulData*>(items.first()->data(Qt::UserRole).value<void*>());
}

// Gives the row that the buttons act on: the current one if it still exists, otherwise the first.
// The result is -1 only for an empty history, so callers check for a negative row before they use
// Data.
int TSelectFormulToSend_Form::CurrentRecord() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    if (i.isValid() && i.row() < int(Data.size()))
        return i.row();
    return Data.empty() ? -1 : 0;
}

void TSelectFormulToSend_Form::SetCurrentRecord(int Row)
{
    // A row outside the history is ignored, so callers may pass -1 for an empty one.
    if (Row >= 0 && Row < int(Data.size()))
        DBGrid1->setCurrentIndex(m_model->index(Row, 0));
}

// Refreshes the grid after Data has changed and keeps the current row where it can. After row 1 of
// three is erased, row 1 stays current and now shows the next record; after the last, row 2, is
// erased, CurrentRecord falls back to row 0. An emptied history gives -1, which SetCurrentRecord
// ignores.
void TSelectFormulToSend_Form::historyChanged()
{
    const int row = CurrentRecord();
    m_model->reset();
    SetCurrentRecord(std::min(row, int(Data.size()) - 1));
    UpdateButtons();
}

void TSelectFormulToSend_Form::ListBox1Click()
{
    TFormulData* doc = selectedReturn();
    if (!doc)
        return;
    CurrentReturn = doc;
    LoadStatusHistory(doc);
    // Must come before LoadCorrection, which puts the new return's reason into the same editor.
    // m_correctionShownFor still names the previous return here, so the text goes to the document
    // it was typed for.
    StoreCorrectionReason(m_correctionShownFor);
    LoadCorrection(doc);
}

void TSelectFormulToSend_Form::LoadStatusHistory(TFormulData* Doc)
{
    QString problem;
    // The scope operator picks the free function; without it the name would mean this method.
    Data = ::LoadStatusHistory(Doc, &problem);
    historyChanged();
    // The row kept by historyChanged belonged to the previously selected return, so the first
    // record is chosen instead.
    SetCurrentRecord(0);
    if (!problem.isEmpty())
        LogReport(QStringLiteral("<b><font color=\"Red\">%1</font></b>").arg(problem.toHtmlEscaped()));
}

void TSelectFormulToSend_Form::SaveStatusHistory(TFormulData* Doc)
{
    // A false result means that some characters were replaced: the history has been written all
    // the same, and the user gets a note in the report.
    if (Doc && !::SaveStatusHistory(Doc, Data))
        LogReport(QStringLiteral("<b><font color=\"Red\">Niektórych znaków historii wysyłek nie można zapisać; zapisano je jako "
                                 "\"?\".</font></b>"));
}

// Shows what belongs to the selected return: the correction's reason, read from the field
// ORDZU_P13, and the note for a joint return. Both callbacks are optional; without them the return
// counts as neither a correction nor a joint one.
void TSelectFormulToSend_Form::LoadCorrection(TFormulData* Doc)
{
    IsCorrectionReturn = Doc && OnCzyToJestKorektaZaznania && OnCzyToJestKorektaZaznania(Doc);
    if (IsCorrectionReturn) {
        const TFormulField* field = Doc->FindField(QStringLiteral("ORDZU_P13"));
        e_uzasadnienieKorekty->setPlainText(field ? field->GetValueText() : QString());
        // The modified flag tells StoreCorrectionReason that the user has typed something.
        // Clearing it keeps a text that was only loaded from being written back.
        e_uzasadnienieKorekty->document()->setModified(false);
        m_correctionShownFor = Doc;
    } else {
        m_correctionShownFor = nullptr;
    }
    const bool joint = Doc && OnGetSposobOpodatkowania && OnGetSposobOpodatkowania(Doc) == kJointReturn;
    l_InfoUPL->setVisible(joint);
    Panel4->setVisible(IsCorrectionReturn);
    p_UzasadnienieKorekty->setVisible(IsCorrectionReturn);
    e_uzasadnienieKorekty->setVisible(IsCorrectionReturn);
}

// Writes an edited reason into the return. True means that it was stored or that there was nothing
// to store; false means that it was refused, and SendSelected then stops. The modified flag stays
// set after a refusal, so the next call checks the text again.
bool TSelectFormulToSend_Form::StoreCorrectionReason(TFormulData* Doc)
{
    if (!Doc || !e_uzasadnienieKorekty->document()->isModified())
        return true;
    const QString text = e_uzasadnienieKorekty->toPlainText();
    // the return's texts are kept in code page 1250: a reason it cannot hold is not stored half
    if (!IsCp1250Text(text)) {
        ShowMessageBox(QStringLiteral("Wyjaśnienie przyczyny korekty zawiera znaki, których nie można zapisać w zeznaniu.\n"
                                      "Proszę je usunąć lub zastąpić; wyjaśnienie nie zostało zapisane."),
                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        return false;
    }
    if (TFormulField* field = Doc->FindOrAddField(QStringLiteral("ORDZU_P13"), QString(), true, nullptr))
        field->SetValue(text);
    // Set only when a reason was written, so merely looking through the returns does not set it.
    DataRecorded = true;
    e_uzasadnienieKorekty->document()->setModified(false);
    return true;
}

void TSelectFormulToSend_Form::UpdateButtons()
{
    QFont f = Label10->font();
    f.setBold(c_BramkaTestowa->isChecked());
    Label10->setFont(f);
    Label10->setStyleSheet(c_BramkaTestowa->isChecked() ? QStringLiteral("color: red") : QString());
    const bool records = !Data.empty();
    b_WiecejInfo->setVisible(records);
    // During a generation these buttons are disabled by EnableControls, and a refresh of the
    // history must not enable them again.
    if (ControlsEnabled) {
        b_GetStatus->setEnabled(records);
        b_UPOPrint->setEnabled(records);
        b_usun->setEnabled(records);
    }
}

// Locks the dialog during a generation. b_Wyslij is left out because it serves as STOP then, and
// b_Close because reject() handles closing in that state. After enabling, UpdateButtons has to
// follow, since this also enables history buttons that have no record to act on.
void TSelectFormulToSend_Form::EnableControls(bool Enable)
{
    ControlsEnabled = Enable;
    for (QWidget* w : {static_cast<QWidget*>(ListBox1), static_cast<QWidget*>(Panel4), static_cast<QWidget*>(b_GetStatus),
                       static_cast<QWidget*>(b_UPOPrint), static_cast<QWidget*>(b_usun), static_cast<QWidget*>(b_WiecejInfo),
                       static_cast<QWidget*>(DBGrid1), static_cast<QWidget*>(c_BramkaTestowa)})
        w->setEnabled(Enable);
}

void TSelectFormulToSend_Form::LogReport(const QString& Line)
{
    AddToRaport(Line);
    UpdateRaport();
}

void TSelectFormulToSend_Form::StartReportSection()
{
    // The blank line only separates this section from an earlier one, so an empty report starts
    // without it.
    if (Raport() && !Raport()->isEmpty())
        AddToRaport(QStringLiteral("<br>"));
    AddToRaport(QStringLiteral("<b><big>Raport modułu wysyłania danych do systemu e-Deklaracje.</big></b>"));
    AddToRaport(QStringLiteral("Data i czas operacji: ") + QLocale().toString(Now(), QLocale::ShortFormat) + QStringLiteral("<br>"));
    UpdateRaport();
}

// Makes the sender for the chosen gateway and asks it at once whether it can send. A null result
// means that it cannot and that the user has already been told why, so callers just return.
std::unique_ptr<TEDeklaracje> TSelectFormulToSend_Form::CreateSender(bool Test)
{
    auto sender = std::make_unique<TEDeklaracje>(Test, Gateway);
    const QString why = sender->CannotSend();
    if (!why.isEmpty()) {
        ShowMessageBox(why, ModeCaption(Test), MB::OK | MB::ICONERROR);
        return nullptr;
    }
    return sender;
}

void TSelectFormulToSend_Form::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    ShowRaport();
}

void TSelectFormulToSend_Form::reject()
{
    if (m_thread) {
        // the dialog closes once the stopped generation has returned
        m_core->Stop();
        b_Wyslij->setEnabled(false);
        // SendSelected looks at this after the generation has returned and closes the dialog then.
        m_closeAfterRun = true;
        return;
    }
    QDialog::reject();
}

// Copies into m_run what it needs from the dialog. m_run works from these copies, so this has to
// be called again after the return, the reason or a setting has changed.
void TSelectFormulToSend_Form::prepareRun(TFormulData* R)
{
    CurrentReturn = R;
    m_run.CurrentReturn = R;
    m_run.IsCorrectionReturn = IsCorrectionReturn;
    m_run.CorrectionReason = IsCorrectionReturn ? e_uzasadnienieKorekty->toPlainText() : QString();
    m_run.OnGetSposobOpodatkowania = OnGetSposobOpodatkowania;
    m_run.PollPauseMs = PollPauseMs;
    m_run.SaveDeclaration = SaveDeclaration;
}

void TSelectFormulToSend_Form::b_WyslijClick()
{
    // The button reads STOP while a generation runs, and the event loop in generate delivers the
    // click here. It has to be tested first, before anything of the run in progress is replaced.
    if (m_thread) {
        SendSelected();  // STOP
        return;
    }
    TFormulData* r = selectedReturn();
    if (!r) {
        ShowMessageBox(QStringLiteral("Proszę z listy wybrać zeznanie do wysłania!"), QStringLiteral("UWAGA!"), MB::OK | MB::ICONWARNING);
        return;
    }
    prepareRun(r);
    // For a correction, or without the callback, MaySend gets a null date, which means that no
    // deadline is given.
    const QDate deadline = !IsCorrectionReturn && OnGetTerminRozliczenia ? OnGetTerminRozliczenia(r) : QDate();
    if (!m_run.MaySend(deadline, Now().date()))
        return;
    SendSelected();
}

// Sends the selected return, or stops the generation when one is running. The sender is made and
// the reason stored before anything is generated, so a missing connection library or an unstorable
// reason shows up before the long work.
void TSelectFormulToSend_Form::SendSelected()
{
    if (m_thread) {
        m_core->Stop();
        // One click is enough: the button stays disabled until generate has seen the thread end
        // and enables it again.
        b_Wyslij->setEnabled(false);
        return;
    }
    TFormulData* r = selectedReturn();
    if (!r) {
        ShowMessageBox(QStringLiteral("Proszę wybrać zeznanie do wysłania"), QStringLiteral("UWAGA !"), MB::OK | MB::ICONERROR);
        return;
    }
    std::unique_ptr<TEDeklaracje> sender = CreateSender(false);
    if (!sender)
        return;
    // a reason that cannot be stored is not sent either: the return would go without it
    if (!StoreCorrectionReason(r))
        return;
    // sendReturn runs event loops in which this dialog can be deleted. Once it is gone no member
    // may be touched, so the pointer is tested before anything else after the call.
    const QPointer<TSelectFormulToSend_Form> alive(this);
    try {
        sendReturn(r, *sender);
    } catch (const EQelError& e) {
        LogReport(QStringLiteral("<b><font color=\"Red\">%1</font></b>").arg(e.message().toHtmlEscaped()));
        ShowMessageBox(e.message(), ModeCaption(sender->test()), MB::OK | MB::ICONERROR);
    }
    if (!alive)
        return;  // deleted while it generated
    if (TFormulData* selected = selectedReturn())
        LoadCorrection(selected);
    if (m_closeAfterRun)
        QDialog::reject();
}

// Generates the XML of R on a worker thread while this thread keeps the window alive and serves
// the worker's questions. It returns true only with a result that was not stopped and has no XML
// errors; in the other cases the user has been told, unless the dialog itself was deleted.
bool TSelectFormulToSend_Form::generate(TFormulData* R, TReturnXml& Result)
{
    // Both undo what an earlier run may have left behind. A stop request still set would count
    // against the new generation, and a hand-off still given up would refuse its calls.
    m_core->ClearStop();
    m_questions.HandOff.Resume();
    const QString caption = b_Wyslij->text();
    b_Wyslij->setText(QStringLiteral("STOP"));
    EnableControls(false);
    // Lives on this stack, and destroying a running QThread ends the program. Both ways out of the
    // block below therefore come after a wait for the thread, either here or in the dialog's
    // destructor.
    TCreateXML thread(m_core.get(), R);
    {
        // Declared before the thread starts and destroyed at the end of the block, so the message
        // boxes of the generation are redirected for as long as the thread can show one.
        TGuiThreadUserInterfaceScope ui(m_questions.HandOff);
        const TDocumentThreadScope documents;
        const QPointer<TSelectFormulToSend_Form> alive(this);
        QEventLoop loop;
        bool ended = false;
        // loop is the receiver and belongs to this thread, so the lambda runs here and not in the
        // worker, and ended needs no lock. If the thread finishes before exec, the event waits in
        // the queue and ends the loop at once.
        connect(&thread, &QThread::finished, &loop, [&] {
            ended = true;
            loop.quit();
        });
        m_thread = &thread;
        thread.start();
        // User input is let through, unlike in TGatewaySending::Pause: the STOP click, the Close
        // button and the calls handed over by the worker are all served by this loop.
        loop.exec();
        if (!alive)
            return false;  // the destructor has stopped the generation and waited for it
        // The loop also ends when the program quits: then the generation is stopped and its
        // calls to this thread given up before this thread waits for it.
        if (!ended) {
            m_core->Stop();
            m_questions.HandOff.GiveUp();
        }
        thread.wait();
        // Cleared only after the wait, because reject and the send button take a set pointer to
        // mean that a generation is still running.
        m_thread = nullptr;
    }
    b_Wyslij->setText(caption);
    b_Wyslij->setEnabled(true);
    EnableControls(true);
    // EnableControls has just enabled all the history buttons; this disables them again when there
    // are no records.
    UpdateButtons();
    const auto interrupted = [&] {
        LogReport(QStringLiteral("<b><font color=\"Red\">Wysłanie danych zostało przerwane przez użytkownika!</font></b>"));
        ShowMessageBox(QStringLiteral("Wysłanie zeznania \"") + shortName(R) + QStringLiteral("\" zostało przerwane przez użytkownika!"),
                       ModeCaption(false), MB::OK | MB::ICONERROR);
        return false;
    };
    // A stop shows up in two ways: as a result marked Stopped, or as an exception raised on the
    // way out, which leaves no result but a stop request that is still set. Both get the same
    // message rather than an error.
    if (thread.HasResult && thread.Result.Stopped)
        return interrupted();
    if (!thread.HasResult) {
        if (m_core->StopRequested())
            return interrupted();
        const QString why = thread.Error.isEmpty() ? QStringLiteral("Tworzenie danych XML zakończyło się bez wyniku.") : thread.Error;
        LogReport(QStringLiteral("<b><font color=\"Red\">Błąd: %1</font></b>").arg(why.toHtmlEscaped()));
        ShowMessageBox(QStringLiteral("Nie udało się utworzyć danych XML zeznania \"%1\":\n%2\n\nZeznanie nie zostało wysłane.")
                           .arg(shortName(R), why),
                       ModeCaption(false), MB::OK | MB::ICONERROR);
        return false;
    }
    Result = std::move(thread.Result);
    // XML with errors is not sent. Each error goes to the report, which is then shown, and the
    // message box only says that the sending cannot go on.
    if (!Result.XMLErrors.isEmpty()) {
        LogReport(QStringLiteral("<b><font color=\"Red\">Wystąpiły błędy podczas tworzenia pliku XML. Wysyłanie zeznania nie może "
                                 "być kontynuowane.</font></b>"));
        LogReport(QString());
        for (const QString& line : std::as_const(Result.XMLErrors))
            LogReport(line);
        ShowMessageBox(QStringLiteral("Wystąpiły błędy podczas tworzenia pliku XML z zeznaniem ") + shortName(R) +
                           QStringLiteral("\n. Wysyłanie zeznania nie może być kontynuowane."),
                       ModeCaption(c_BramkaTestowa->isChecked()), MB::OK | MB::ICONERROR);
        ShowRaport();
        return false;
    }
    return true;
}

void TSelectFormulToSend_Form::sendReturn(TFormulData* R, TEDeklaracje& Sender)
{
    // b_WyslijClick has done this for MaySend already. It is repeated here so that the run matches
    // R even when SendSelected is entered without that click.
    prepareRun(R);
    StartReportSection();
    LogReport(QStringLiteral("<b><u>Zainicjowano wysyłanie danych zeznania: ") + shortName(R) +
              QStringLiteral(" do systemu e-Deklaracje.</u></b>"));
    TReturnXml generated;
    // False covers a stop, an error and a deleted dialog, so neither members nor R may be used
    // after it.
    if (!generate(R, generated))
        return;
    TGatewaySending gateway(Sender);
    m_run.SendReturn(generated, gateway);
}

void TSelectFormulToSend_Form::b_GetStatusClick()
{
    const int row = CurrentRecord();
    // Both conditions are needed: a record with status 200 but no stored UPO is still checked
    // again, so that the receipt can be fetched.
    if (row >= 0 && Data[size_t(row)].StatusNo == 200 && !Data[size_t(row)].UPO.isEmpty()) {
        ShowMessageBox(QStringLiteral("Te dane nie wymagają ponownego sprawdzenia gdyż status informuje że zostały przyjęte przez "
                                      "system e-Deklaracje."),
                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONINFORMATION);
        return;
    }
    TFormulData* r = selectedReturn();
    if (!r) {
        ShowMessageBox(QStringLiteral("Proszę wybrać zeznanie do sprawdzenia statusu."), QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        return;
    }
    // The status is asked for at the gateway the record was sent to. Without a record it is the
    // production one.
    const bool test = row >= 0 && Data[size_t(row)].Test;
    std::unique_ptr<TEDeklaracje> sender = CreateSender(test);
    if (!sender)
        return;
    prepareRun(r);
    QString id = row >= 0 ? Data[size_t(row)].Identyfikator : QString();
    // Without a stored identifier the user may type one, so the status of a sending missing from
    // the history can be checked too. A cancelled or blank entry ends here without a request.
    if (id.isEmpty() && !InputQuery(QStringLiteral("Odczytywanie statusu danych zeznania"), QStringLiteral("Identyfikator danych"), id, this))
        return;
    id = id.trimmed();
    if (id.isEmpty())
        return;
    StartReportSection();
    TGatewaySending gateway(*sender);
    m_run.CheckStatus(gateway, id);
}

// ---- the windows of a sending

TSendingWindows::TSigning TSelectFormulToSend_Form::AskSigning(const QString& Description, bool JointReturn, Currency& Amount)
{
    TEditPodpis_Form podpis(this);
    podpis.HtmlLabel1->SetCaption(Description);
    podpis.SetJointReturn(JointReturn);
    if (RunDialog(podpis) != QDialog::Accepted)
        return TSigning::Cancelled;
    // The order of the tests matters: the choice means something only after acceptance, and Amount
    // is written only for the unsigned way. In the other two cases the caller's value stays as it
    // was.
    if (!podpis.UnsignedChosen())
        return TSigning::Signed;
    Amount = podpis.DataKwota();
    return TSigning::Unsigned;
}

bool TSelectFormulToSend_Form::RunUnsignedWizard(const QByteArray& Xml, const QString& Logical, bool Test,
                                                 const std::function<bool(QString& ErrorText)>& Send)
{
    TWizardBezPodpisu_Form wizard(this);
    wizard.SetData(Xml, Logical, Test);
    // Send is captured by reference, which holds because the wizard runs and ends inside this
    // method. The wizard keeps the outcome in Sent, and a failure shows the text that Send left in
    // ErrorText.
    wizard.OnSend = [&Send](TWizardBezPodpisu_Form* W) {
        W->Sent = Send(W->ErrorText);
        if (!W->Sent)
            ShowMessageBox(W->ErrorText, QString(), MB::OK);
    };
    return RunDialog(wizard) == QDialog::Accepted;
}

void TSelectFormulToSend_Form::PrintReceipt(int Row)
{
    // b_UPOPrintClick works on the current record, so Row has to be made current first.
    SetCurrentRecord(Row);
    b_UPOPrintClick();
}

void TSelectFormulToSend_Form::HistoryChanged(int Row)
{
    // The model is reset first, because a record just added has no row in the view before that. If
    // Row is out of range, the row chosen by historyChanged stays current.
    historyChanged();
    SetCurrentRecord(Row);
}

// ---- the sender of a sending run

bool TGatewaySending::SendUnsigned(const QByteArray& XmlUtf8, QString& IdRef, int& StatusNo, QString& StatusText,
                                   QByteArray& Response, QString& ErrorText)
{
    return m_sender.SendUnsigned(XmlUtf8, IdRef, StatusNo, StatusText, Response, ErrorText);
}

bool TGatewaySending::RequestUPO(const QString& IdRef, int& StatusNo, QString& StatusText, QString& ErrorText, QByteArray& UPO)
{
    return m_sender.RequestUPO(IdRef, StatusNo, StatusText, ErrorText, UPO);
}

void TGatewaySending::Pause(int Ms)
{
    // A pause of zero or less returns at once, without even handling waiting events.
    if (Ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    // The window goes on painting during the pause, but clicks and keys are held back, so the user
    // cannot start a second sending in the middle of the first.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Copies the record's identifier to the clipboard and opens the receipt page in the browser, where
// the user pastes it. Nothing is fetched or printed here.
void TSelectFormulToSend_Form::b_UPOPrintClick()
{
    const int row = CurrentRecord();
    if (row < 0)
        return;
    const TStatusRecord& rec = Data[size_t(row)];
    if (rec.Test) {
        ShowMessageBox(QStringLiteral("Wskazane dane zostały wysłane do TESTOWEGO systemu e-Deklaracje.\nUrzędowe Potwierdznie Odbioru "
                                      "można wydrukować wyłącznie dla danych wysłanych do zwykłego systemu e-Deklaracje."),
                       QStringLiteral("Drukowanie \"UPO\""), MB::OK | MB::ICONINFORMATION);
        return;
    }
    const QUrl page(Gateway.ReceiptPageUrl.trimmed(), QUrl::StrictMode);
    // A page that is not https or has no host is refused before the clipboard is touched, so an
    // empty setting ends in the message as well.
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty()) {
        ShowMessageBox(QStringLiteral("Nie ustawiono bezpiecznego adresu (https) strony Urzędowego Potwierdzenia Odbioru.\nAdres "
                                      "należy wpisać w ustawieniach programu, na stronie \"e-Deklaracje\"."),
                       QStringLiteral("Drukowanie UPO"), MB::OK | MB::ICONERROR);
        return;
    }
    ShowMessageBox(QStringLiteral("Program skopiował identyfikator do schowka.\nPo otwarciu dokumentu \"UPO\" możesz wpisać "
                                  "identyfikator używając klawiszy kopiowania (CTRL + V)"),
                   QStringLiteral("Drukowanie UPO"), MB::OK | MB::ICONINFORMATION);
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setText(rec.Identyfikator);
    ShellOpen(page.toString());
}

void TSelectFormulToSend_Form::b_usunClick()
{
    const int row = CurrentRecord();
    if (row < 0 || ShowMessageBox(QStringLiteral("Czy usunąć wybrany status ?"), QStringLiteral("UWAGA !"), MB::YESNO | MB::ICONQUESTION) != ID::YES)
        return;
    // The record leaves Data first, then the grid is refreshed, and only then is the shortened
    // history saved to the selected return. The question above comes before any of this.
    Data.erase(Data.begin() + row);
    historyChanged();
    if (TFormulData* r = selectedReturn())
        SaveStatusHistory(r);
}

void TSelectFormulToSend_Form::b_WiecejInfoClick()
{
    const int row = CurrentRecord();
    if (row < 0)
        return;
    // The texts taken from the record are escaped before they go into the HTML, so a "<" in a
    // status description shows as a character and does not start a tag.
    const TStatusRecord& r = Data[size_t(row)];
    QString html = QStringLiteral("<h2>Informacje o wysłanym zeznaniu:</h2><ul>");
    if (r.Test)
        html += QStringLiteral("<li><b>Tryb: </b>TESTOWY</li>");
    html += QStringLiteral("<li><b>Data wysłania: </b>") + StatusTimeText(r.DataCzas) + QStringLiteral("</li>");
    html += QStringLiteral("<li><b>Identyfikator: </b>") + r.Identyfikator.toHtmlEscaped() + QStringLiteral("</li>");
    html += QStringLiteral("<li><b>Status: </b>") + (r.StatusNo ? QString::number(*r.StatusNo) : QString()) + QStringLiteral("</li>");
    html += QStringLiteral("<li><b>Opis statusu: </b>") + r.StatusTx.toHtmlEscaped() + QStringLiteral("</li>");
    // 1 marks a correction and shows its reason, and -1 says that the purpose was not recorded.
    // Another value adds no line.
    if (r.CzyKorekta == 1)
        html += QStringLiteral("<li><b>Korekta zeznania: </b>TAK</li><li><b>Wyjaśnienie korekty: </b>") + r.Uzasadnienie.toHtmlEscaped() +
                QStringLiteral("</li>");
    else if (r.CzyKorekta == -1)
        html += QStringLiteral("<li><b>Korekta zeznania: </b>Cel złożenia nie został zapamiętany w starszej wersji programu.</li>");
    // the kept XML of an older version may still hold authorising data: it is never shown
    const QString xml = RemoveAuthorisation(r.XML);
    // "&" is escaped before htmlEscapedLines runs. In the other order the entities it makes for
    // blanks and angle brackets would be escaped too and appear as text.
    if (!xml.isEmpty())
        html += QStringLiteral("<li><b>Wysłane dane: </b></li><br><p>") + htmlEscapedLines(QString(xml).replace(QLatin1Char('&'), QLatin1String("&amp;"))) +
                QStringLiteral("</p>");
    else
        html += QStringLiteral("<li><b>Wysłane dane: </b>Nie zapamiętane w starszej wersji programu.</li>");
    // A record without a receipt gets no line about received data, unlike the sent data above,
    // whose absence is explained.
    if (!r.UPO.isEmpty())
        html += QStringLiteral("<li><b>Odebrane dane: </b></li><br><p>") +
                htmlEscapedLines(QString::fromUtf8(r.UPO).replace(QLatin1Char('&'), QLatin1String("&amp;"))) + QStringLiteral("</p>");
    html += QStringLiteral("</ul><h2>KONIEC</h2>");
    LogReport(html);
    ShowRaport();
}
