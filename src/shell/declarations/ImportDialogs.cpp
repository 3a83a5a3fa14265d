/*
 * Runs the dialogs that choose what an import reads: last year's data file, returns and forms of
 * the accounting-office program, exports of the bookkeeping program, and the persons of the
 * wizard. The import dialogs share a base that keeps the check boxes and the import object's
 * options in step; checkImport decides whether the window may close, and Execute then reads the
 * source. The pickers share a base of two lists whose items carry the position of their source
 * row, so a search can hide rows without changing what a selection means. A picker hands its
 * choice to the caller only after it was accepted.
 */
#include "shell/declarations/ImportDialogs.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"
#include "declarations/ImportFolders.h"
#include "declarations/NewDeclarationModel.h"
#include "shell/declarations/SavedFilesChooser.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HelpManager.h"
#include "base/gui/UniversalListBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kUwaga = QStringLiteral("UWAGA !");

// A list item's text carries the position of its source line.
constexpr int kSourceRole = Qt::UserRole + 1;

// Gives the position in the source data, not the visible row; the two differ as soon as a search
// hides rows. Qt keeps the current item and the selection apart, so an item that is current but
// not selected counts as no choice. The result is then -1, which callers must test before using it
// as an index.
int selectedSource(const QListWidget* List)
{
    const QListWidgetItem* item = List->currentItem();
    return item && item->isSelected() ? item->data(kSourceRole).toInt() : -1;
}

// Does nothing when no row carries Source, as when the search has hidden it or Source is -1. In a
// single-selection list setCurrentRow also selects the row, so selectedSource finds it afterwards.
void selectSource(QListWidget* List, int Source)
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->data(kSourceRole).toInt() == Source) {
            List->setCurrentRow(i);
            return;
        }
}

// Up, Down, Page Up, Page Down, Home and End of a search edit move in its list.
void forwardListKeys(QLineEdit* Edit, QListWidget* List)
{
    struct Filter : QObject {
        QListWidget* List;
        explicit Filter(QObject* Parent, QListWidget* L) : QObject(Parent), List(L) {}
        // A true result stops the event here, so the edit does not act again on a key that has
        // moved the list.
        bool eventFilter(QObject*, QEvent* E) override { return ForwardListWalkKey(E, List); }
    };
    // The edit is the filter's parent and deletes it. The filter keeps a bare pointer to List, so
    // the list has to live as long as the edit takes keys.
    Edit->installEventFilter(new Filter(Edit, List));
}

// The taxpayer list of a picker under its search text; the selection kept.
void fillTaxpayers(QListWidget* List, const QList<TKZTaxpayer>& Taxpayers, const QString& Search)
{
    // Read before clear(), which deletes the items. A taxpayer that the new search hides ends up
    // unselected.
    const int keep = selectedSource(List);
    List->clear();
    for (int i = 0; i < Taxpayers.size(); ++i) {
        const TKZTaxpayer& t = Taxpayers[i];
        // The search is matched against the first four characters of ListText followed by the
        // name, not against the whole line shown.
        if (!KZSearchMatches(Search, t.ListText.left(4) + t.Name))
            continue;
        auto* item = new QListWidgetItem(t.ListText, List);
        // The position in Taxpayers is stored, not the row: with the first two entries hidden,
        // visible row 0 carries 2.
        item->setData(kSourceRole, i);
    }
    selectSource(List, keep);
}

// Selects the taxpayer that Match accepts; true when the selection moved to another one.
bool selectTaxpayer(QListWidget* List, const QList<TKZTaxpayer>& Taxpayers, const std::function<bool(const TKZTaxpayer&)>& Match)
{
    // A match that is already selected does not count as a move. The result is then false and the
    // callers skip LoadList2, so the lower list and its selection stay as they are.
    for (int i = 0; i < Taxpayers.size(); ++i)
        if (Match(Taxpayers[i]) && selectedSource(List) != i) {
            selectSource(List, i);
            return true;
        }
    return false;
}

// Starting a single-shot timer that is still running begins its wait anew. Tied to a search edit,
// it fires once after typing has paused for Ms, so ten quick keystrokes cost one refill. Parent
// owns the timer.
QTimer* idleTimer(QObject* Parent, int Ms)
{
    auto* t = new QTimer(Parent);
    t->setSingleShot(true);
    t->setInterval(Ms);
    return t;
}

// A dialog box of fixed size, centred.
void fixDialog(QDialog* D, const QString& Caption)
{
    // D must already have its layout, which is used below without a check, and must not be on
    // screen yet, because setWindowFlags hides a visible window. SetFixedSize holds the dialog at
    // the layout's size hint, so hiding or showing controls later resizes the window with them.
    D->setWindowTitle(Caption);
    D->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    D->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace

// ---- the file edit ---------------------------------------------------------------------

TImportFileEdit::TImportFileEdit(QWidget* Parent) : QLineEdit(Parent)
{
    QAction* button = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    button->setToolTip(QStringLiteral("Wybór [F2]"));
    // OnButton is looked up when the action fires, not when it is connected, so a derived dialog
    // can replace the handler after the base constructor has run.
    connect(button, &QAction::triggered, this, [this] {
        if (OnButton)
            OnButton();
    });
    setMinimumWidth(420);
}

// The order of the tests matters: F2 and Enter go to their handlers first, then the blocked keys
// are dropped, and only the rest reaches QLineEdit. A key handled here stays accepted, so Enter
// does not travel on to the dialog and press its default button a second time. Without a handler
// F2 and Enter are passed on as usual.
void TImportFileEdit::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F2 && OnButton) {
        OnButton();
        return;
    }
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && OnEnter) {
        OnEnter();
        return;
    }
    if (Event->key() == Qt::Key_Delete && SwallowDelete)
        return;
    // Arrows, Home and End carry no text, so the cursor still moves in an edit that takes no
    // typing.
    if (SwallowTyping && !Event->text().isEmpty() && Event->text()[0].isPrint())
        return;
    QLineEdit::keyPressEvent(Event);
}

// ---- last year's file --------------------------------------------------------------------

TForm_Import2011::TForm_Import2011(std::unique_ptr<TImport2011> Import, QWidget* Parent)
    : QDialog(Parent), m_import(Import ? std::move(Import) : std::make_unique<TImport2011>())
{
    auto* layout = new QVBoxLayout(this);
    m_body = new QWidget(this);
    // Derived dialogs add their own controls to this grid. The base leaves rows 2 to 9 free; its
    // option pairs take rows 10 to 15, and a dialog that hides them may use those rows too.
    auto* grid = new QGridLayout(m_body);
    grid->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("Plik danych programu Tavo 2011"), m_body);
    e_FileName = new TImportFileEdit(m_body);
    e_FileName->OnButton = [this] { choose(); };
    // Enter presses the button instead of calling accept(), so checkImport runs on this way as
    // well.
    e_FileName->OnEnter = [this] { b_Imp->click(); };
    Label1->setBuddy(e_FileName);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(e_FileName, 1, 0, 1, 2);

    // Makes a title and its check box as a pair in rows Row and Row + 1, which is why the calls
    // below go up in steps of two. The member pointers are passed by reference and are set here.
    const auto option = [&](int Row, QLabel*& L, QCheckBox*& C, const QString& Title, const QString& Text, const QString& Hint) {
        L = new QLabel(Title, m_body);
        C = new QCheckBox(Text, m_body);
        C->setToolTip(Hint);
        grid->addWidget(L, Row, 0, 1, 2);
        grid->addWidget(C, Row + 1, 0, 1, 2, Qt::AlignLeft);
        grid->setRowMinimumHeight(Row, 28);
        L->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    };
    option(10, l_DaneZony, c_DaneZony, QStringLiteral("Dane z importowanego rozliczenia podatnika lub osoby samotnej"),
           QStringLiteral("przenieś jako dane małżonka / żony"),
           QStringLiteral("Z importowanego zestawu formularzy dane podatnika przeniesie jako dane małżonka."));
    option(12, l_ZamienDane, c_ZamienDane, QStringLiteral("Dane z importowanego rozliczenia małżonków (wspólnego lub osobnego)"),
           QStringLiteral("zamień miejscami - podatnika i małżonka"),
           QStringLiteral("Zamieni miejscami dane podatnika i małżonka\n- podatnik będzie jako małżonek i odwrotnie."));
    option(14, l_ZDanychMal, c_ZDanychMal, QStringLiteral("Z importowanego rozliczenia małżonków (wspólnego lub osobnego)"),
           QStringLiteral("pobierz dane małżonka"), QStringLiteral("Z importowanego zestawu formularzy pobierze dane małżonka."));
    c_NewFormul = new QCheckBox(QStringLiteral("Twórz nowy, analogiczny zestaw formularzy "), m_body);
    c_NewFormul->setToolTip(QStringLiteral("Tworzy nowy zestaw formularzy z analogicznymi formularzami jak w importowanym zestawie."));
    grid->setRowMinimumHeight(16, 12);
    grid->addWidget(c_NewFormul, 17, 0, 1, 2);
    layout->addWidget(m_body);

    auto* buttons = new QDialogButtonBox(this);
    b_Imp = buttons->addButton(QStringLiteral("Importuj"), QDialogButtonBox::AcceptRole);
    b_Cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    b_Help = buttons->addButton(QStringLiteral("Pomoc"), QDialogButtonBox::HelpRole);
    b_Imp->setDefault(true);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // checkImport is the hook by which a derived dialog decides what is complete. While it returns
    // false the window stays open for another try.
    connect(b_Imp, &QPushButton::clicked, this, [this] {
        if (checkImport())
            accept();
    });
    connect(b_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(b_Help, &QPushButton::clicked, this, [this] {
        // The contexts come with the first activation; a click may come before it (no
        // window manager), so they are set here as well (once per dialog).
        HelpContextsForForm(this);
        ShowContextHelp(this);
    });
    // toggled fires for changes made by code as well as by the user, so SetCurrentSituation has to
    // block it while it writes the boxes.
    for (QCheckBox* c : {c_DaneZony, c_ZamienDane, c_ZDanychMal})
        connect(c, &QCheckBox::toggled, this, [this] { syncOptions(); });
    // clicked is not emitted by setChecked, so SetNewFormul can set this very box without being
    // called again.
    connect(c_NewFormul, &QCheckBox::clicked, this, [this](bool On) { SetNewFormul(On); });
    fixDialog(this, QStringLiteral("Import danych z poprzedniego roku"));
    SetCurrentSituation(0);
}

TForm_Import2011::~TForm_Import2011() = default;

void TForm_Import2011::syncOptions()
{
    TImportOptions& o = m_import->Options;
    o.DaneZony = c_DaneZony->isChecked();
    o.ZamienDane = c_ZamienDane->isChecked();
    o.ZDanychMal = c_ZDanychMal->isChecked();
}

// Works as a round trip: the boxes are copied into the options, the import object takes Code, and
// the boxes are then set from what the options hold. The copy comes first so that the import
// object starts from what the user sees.
void TForm_Import2011::SetCurrentSituation(int Code)
{
    syncOptions();
    m_import->SetCurrentSituation(Code);
    const TImportOptions& o = m_import->Options;
    const auto put = [](QLabel* L, QCheckBox* C, bool Enabled, bool Checked) {
        // Without the block, changing the first box would run syncOptions and copy the other two
        // boxes, still old, over the new options before they were shown.
        const QSignalBlocker block(C);
        C->setEnabled(Enabled);
        L->setEnabled(Enabled);
        C->setChecked(Checked);
    };
    put(l_DaneZony, c_DaneZony, o.DaneZonyEnabled, o.DaneZony);
    put(l_ZamienDane, c_ZamienDane, o.ZamienDaneEnabled, o.ZamienDane);
    put(l_ZDanychMal, c_ZDanychMal, o.ZDanychMalEnabled, o.ZDanychMal);
}

// Also runs for a click on the box itself, where setChecked changes nothing. NewFormul is stored
// before the current situation is applied again, so the import object already has the new value
// then.
void TForm_Import2011::SetNewFormul(bool On)
{
    c_NewFormul->setChecked(On);
    m_import->Options.NewFormul = On;
    SetCurrentSituation(m_import->CurrentSituation);
}

// Focus may be null; the keyboard focus is then left alone. It is set after the box has closed, so
// that the user lands in the field the text is about.
void TForm_Import2011::message(const QString& Text, int Icon, QWidget* Focus)
{
    ShowMessageBox(Text, kUwaga, MB::OK | Icon);
    if (Focus)
        Focus->setFocus();
}

void TForm_Import2011::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (!AutoChoose)
        return;
    // The zero timer waits for the event loop, so the window is on screen before a chooser opens
    // over it. The dialog is the timer's context, so the call is dropped if the dialog is
    // destroyed first. A false chooseOnShow closes the dialog as cancelled.
    QTimer::singleShot(0, this, [this] {
        if (!chooseOnShow())
            reject();
    });
}

// True even when nothing was picked: the dialog stays open, a path can still be typed, and
// checkImport deals with an empty name. Derived versions return false to end the dialog instead.
bool TForm_Import2011::chooseOnShow()
{
    if (e_FileName->text().isEmpty())
        choose();
    return true;
}

void TForm_Import2011::choose()
{
    m_import->FolderName = GetImportPopDir();
    // Last year's saved files first; the standard open dialog only for "any file".
    const QString picked = ChooseSavedFile(this, 2011, true);
    if (!picked.isEmpty()) {
        e_FileName->setText(picked);
        return;
    }
    // An empty result can mean a cancelled list or the wish for any file. Only the second goes on
    // to the standard dialog.
    if (!ChooseSavedFileAnyFile())
        return;
    // The extension is listed as written in the product name and in lower case, for file systems
    // that tell the two apart.
    QFileDialog open(this, QStringLiteral("Plik danych programu Tavo 2011"), m_import->FolderName,
                     QStringLiteral("Dane programu Tavo 2011 (*.%1 *.%2);;Wszystkie pliki (*)")
                         .arg(QLatin1String(LastYearProductName), QString::fromLatin1(LastYearProductName).toLower()));
    open.setFileMode(QFileDialog::ExistingFile);
    UsePolishFileColumns(open);
    if (RunDialog(open) == QDialog::Accepted && !open.selectedFiles().isEmpty())
        e_FileName->setText(open.selectedFiles().constFirst());
}

// Tests first that a name was given, then that it is an existing file. LastImportFolder is set
// only after both, so a mistyped path does not replace the folder remembered from the last good
// choice.
bool TForm_Import2011::checkImport()
{
    const QString name = e_FileName->text().trimmed();
    if (name.isEmpty()) {
        ShowMessageBox(QStringLiteral("Aby importować dane z poprzedniego roku\nwybierz plik z danymi programu Tavo 2011!"),
                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONINFORMATION);
        e_FileName->setFocus();
        return false;
    }
    // The folder is made absolute and gets a closing slash, so C:/dane/zestaw.dat gives C:/dane/,
    // while FileName keeps the name as it was entered, without outer blanks.
    m_import->FolderName = QFileInfo(name).absolutePath() + QLatin1Char('/');
    m_import->FileName = name;
    if (!QFileInfo(name).isFile()) {
        ShowMessageBox(QStringLiteral("Nie znalazłem pliku ") + name + QLatin1Char('!'), QStringLiteral("UWAGA!"),
                       MB::OK | MB::ICONINFORMATION);
        return false;
    }
    LastImportFolder() = m_import->FolderName;
    return true;
}

// The options are copied once more just before the read, so the import goes by the final state of
// the boxes. An EQelError becomes a message and false; other exceptions pass on to the caller.
// When ReadSource itself returns false, nothing is shown here.
bool TForm_Import2011::readAndReport()
{
    syncOptions();
    m_import->Options.NewFormul = c_NewFormul->isChecked();
    try {
        return m_import->ReadSource();
    } catch (const EQelError& e) {
        ShowMessageBox(e.message(), QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
    }
    return false;
}

// Reading starts after the dialog has closed. A failed read therefore ends in false without the
// window coming back, and the caller has to start again.
bool TForm_Import2011::Execute()
{
    if (RunDialog(*this) != QDialog::Accepted)
        return false;
    return readAndReport();
}

// ---- a 2011 return of the accounting-office program --------------------------------------

TForm_Import2011KZ::TForm_Import2011KZ(QWidget* Parent) : TForm_Import2011(std::make_unique<TImport2011KZ>(), Parent)
{
    ImportKZ().DataFolder = KZProgram().DataDir;
    e_FileName->SwallowDelete = true;
}

void TForm_Import2011KZ::choose()
{
    // The new choice is built apart and moved into the import object only after the picker was
    // accepted, so the object does not hold a half-filled one. The caption is taken before the
    // move, because choice is null afterwards.
    auto choice = std::make_unique<TResultWyborFormularzaKZ>();
    ImportKZ().Choice.reset();
    if (!SelectKZForm(*choice, 2011, KZReturnKinds2011(), this))
        return;
    e_FileName->setText(choice->FormCaption);
    ImportKZ().Choice = std::move(choice);
}

// A caption already in the edit keeps the picker from opening. Otherwise the held choice decides:
// a cancelled picker leaves none, and showEvent then closes the whole dialog.
bool TForm_Import2011KZ::chooseOnShow()
{
    if (!e_FileName->text().isEmpty())
        return true;
    choose();
    return ImportKZ().Choice != nullptr;
}

bool TForm_Import2011KZ::checkImport()
{
    // The held choice counts, not the edit's text: a repeated choice that was cancelled
    // leaves the text of the one before.
    if (!ImportKZ().Choice) {
        message(QStringLiteral("Wybierz zeznanie za 2011 rok."), MB::ICONINFORMATION, e_FileName);
        return false;
    }
    return true;
}

// ---- the bookkeeping program's exports ---------------------------------------------------

TForm_ImportJORBEL::TForm_ImportJORBEL(QWidget* Parent, std::unique_ptr<TImportJorbel> Import)
    : TForm_Import2011(Import ? std::move(Import) : std::make_unique<TImportJorbel>(), Parent)
{
    setWindowTitle(QStringLiteral("PIT-36/36L na podstawie Haldo lub Jorbel"));
    TImportJorbel& imp = ImportJorbel();
    imp.DataFolder = KZProgram().DataDir;
    // The import object puts its questions through these two callbacks. They capture nothing, so
    // they do not depend on this dialog being alive.
    imp.PickFromList = [](const QString& Caption, const QStringList& Items) { return SelectFromList(Caption, Items); };
    imp.AskYesNo = [](const QString& Q) {
        return ShowMessageBox(Q, QStringLiteral("Pytanie ..."), MB::YESNO | MB::ICONQUESTION) == ID::YES;
    };
    // The base options are hidden, not deleted, because syncOptions and readAndReport go on
    // reading them.
    for (QWidget* w : std::initializer_list<QWidget*>{l_DaneZony, c_DaneZony, l_ZamienDane, c_ZamienDane, l_ZDanychMal,
                                                      c_ZDanychMal, c_NewFormul})
        w->hide();
    Label1->setText(QStringLiteral("Podatnik z Haldo/Jorbel"));
    e_FileName->setToolTip(QStringLiteral("Plik eksportowany z programu Haldo/Jorbel"));
    e_FileName->SwallowTyping = e_FileName->SwallowDelete = true;
    // Replaces the handler of the base. Person 1 is the taxpayer, 2 the spouse.
    e_FileName->OnButton = [this] { chooseFor(1); };
    auto* grid = static_cast<QGridLayout*>(m_body->layout());
    // A hidden widget takes no room, but the minimum height of its row remains. Rows 10, 12 and 14
    // were given 28 pixels and row 16 was given 12, which would leave 96 pixels of empty space.
    for (int row : {10, 12, 14, 16})
        grid->setRowMinimumHeight(row, 0);
    l_FileName_mal = new QLabel(QStringLiteral("Małżonek z Haldo/Jorbel"), m_body);
    e_FileName_mal = new TImportFileEdit(m_body);
    e_FileName_mal->setToolTip(QStringLiteral("Plik eksportowany z programu Haldo/Jorbel - dla małżonka"));
    e_FileName_mal->SwallowTyping = e_FileName_mal->SwallowDelete = true;
    e_FileName_mal->OnButton = [this] { chooseFor(2); };
    e_FileName_mal->OnEnter = [this] { b_Imp->click(); };
    l_FileName_mal->setBuddy(e_FileName_mal);
    grid->addWidget(l_FileName_mal, 4, 0, 1, 2);
    grid->addWidget(e_FileName_mal, 5, 0, 1, 2);
    c_CzyWspolne = new QCheckBox(QStringLiteral("Tworzenie wspólnych zeznań małżonków"), m_body);
    c_CzyWspolne->setToolTip(QStringLiteral("Utworzy wspólne zeznanie PIT-36"));
    c_CzyOsobne = new QCheckBox(QStringLiteral("Tworzenie osobnych zeznań małżonków"), m_body);
    c_CzyOsobne->setToolTip(QStringLiteral("Utworzy osobne zeznania PIT-36, o ile wybrano plik danych dla małżonka."));
    c_CzySamotne = new QCheckBox(QStringLiteral("Tworzenie zeznania osoby samotnie wychowującej dzieci"), m_body);
    c_CzySamotne->setToolTip(
        QStringLiteral("Utworzy PIT-36 dla osoby rozliczającej na zasadach dla osób samotnie wychowujących dzieci."));
    grid->setRowMinimumHeight(6, 10);
    int row = 7;
    for (QCheckBox* c : {c_CzyWspolne, c_CzyOsobne, c_CzySamotne}) {
        grid->addWidget(c, row++, 0, 1, 2);
        // The three boxes act as a radio group that may also be empty: ticking one clears the
        // other two, and clicking it again leaves none ticked. setChecked does not emit clicked,
        // so clearing the others does not call this handler again.
        connect(c, &QCheckBox::clicked, this, [this, c](bool On) {
            if (On)
                for (QCheckBox* other : {c_CzyWspolne, c_CzyOsobne, c_CzySamotne})
                    if (other != c)
                        other->setChecked(false);
            UpdateSpouseControls();
        });
    }
    p_Notice = new QFrame(m_body);
    p_Notice->setFrameShape(QFrame::StyledPanel);
    auto* notice = new QVBoxLayout(p_Notice);
    auto* noticeText = new QLabel(QStringLiteral("To jest wersja testowa\nimportu z Haldo/Jorbel.\n\nNależy sprawdzić poprawność\n"
                                                 "przeniesionych danych."),
                                  p_Notice);
    noticeText->setAlignment(Qt::AlignCenter);
    b_NoticeOK = new QPushButton(QStringLiteral("OK"), p_Notice);
    notice->addWidget(noticeText);
    notice->addWidget(b_NoticeOK, 0, Qt::AlignHCenter);
    connect(b_NoticeOK, &QPushButton::clicked, p_Notice, &QWidget::hide);
    // Row 18 lies below the last row of the base, so the notice appears under everything else when
    // it is shown.
    grid->addWidget(p_Notice, 18, 0, 1, 2);
    p_Notice->hide();
    UpdateSpouseControls();
    imp.ListExportFiles();
}

// The spouse's file can be chosen for joint and for separate returns, but not for a single parent
// or with no box ticked. The labels say husband and wife only for separate returns, otherwise
// taxpayer and spouse.
void TForm_ImportJORBEL::UpdateSpouseControls()
{
    const bool spouse = c_CzyWspolne->isChecked() || c_CzyOsobne->isChecked();
    e_FileName_mal->setEnabled(spouse);
    l_FileName_mal->setEnabled(spouse);
    const bool separate = c_CzyOsobne->isChecked();
    Label1->setText(separate ? QStringLiteral("Mąż z Haldo/Jorbel") : QStringLiteral("Podatnik z Haldo/Jorbel"));
    l_FileName_mal->setText(separate ? QStringLiteral("Żona z Haldo/Jorbel") : QStringLiteral("Małżonek z Haldo/Jorbel"));
}

void TForm_ImportJORBEL::choose() { chooseFor(1); }

void TForm_ImportJORBEL::chooseFor(int Person)
{
    TImportJorbel& imp = ImportJorbel();
    if (imp.ExportFiles.isEmpty()) {
        ShowMessageBox(QStringLiteral("Nie znalałem danych z programu Haldo/Jorbel !\n\nNapierw z programu Haldo/Jorbel "
                                      "eksportuj dane dla programu Kerzo QEL."),
                       kUwaga, MB::OK | MB::ICONERROR);
        return;
    }
    QStringList lines;
    int current = -1;
    // A reference into the import object: the assignment at the end stores the file for the right
    // person, and until then the earlier choice stands.
    QString& file = Person == 1 ? imp.TaxpayerFile : imp.SpouseFile;
    for (const TImportJorbel::TExportFile& f : imp.ExportFiles) {
        // lines gets one entry for each export file in the same order, so a position in one is a
        // position in the other. current stays -1 when the held file is not among them.
        if (f.FileName == file)
            current = int(lines.size());
        lines << QFileInfo(f.FileName).fileName() + QStringLiteral(" - ") + f.Shown;
    }
    TImportFileEdit* edit = Person == 1 ? e_FileName : e_FileName_mal;
    QString text;
    const int i = SelectFromListBelowText(edit,
                                          QStringLiteral("Wybór danych dla ")
                                              + (Person == 1 ? QStringLiteral("podatnika") : QStringLiteral("małżonka"))
                                              + QStringLiteral(" z programu Haldo/Jorbel"),
                                          lines, text, current);
    // With an index outside the list both the stored file and the edit's text stay as they were.
    if (i < 0 || i >= imp.ExportFiles.size())
        return;
    file = imp.ExportFiles[i].FileName;
    edit->setText(lines[i]);
}

bool TForm_ImportJORBEL::chooseOnShow()
{
    // Boxes set by code after construction do not run the clicked handler, so the spouse's
    // controls are brought up to date here before anything is chosen.
    UpdateSpouseControls();
    if (!ImportJorbel().TaxpayerFile.isEmpty())
        return true;
    chooseFor(1);
    return !ImportJorbel().TaxpayerFile.isEmpty();
}

// Turns the field number reported by CheckChoice into the edit that gets the focus. The PIT-5
// dialog has its own version for four edits.
QWidget* TForm_ImportJORBEL::editOf(int Field) { return Field == 2 ? e_FileName_mal : e_FileName; }

bool TForm_ImportJORBEL::checkImport()
{
    TImportJorbel& imp = ImportJorbel();
    // CheckChoice is given no controls, so the boxes must be copied into the import object first.
    // An empty text means the choice is complete; otherwise field says which edit the message is
    // about.
    imp.CzyWspolne = c_CzyWspolne->isChecked();
    imp.CzyOsobne = c_CzyOsobne->isChecked();
    imp.CzySamotne = c_CzySamotne->isChecked();
    int field = 0;
    const QString text = imp.CheckChoice(field);
    if (text.isEmpty())
        return true;
    // The spouse's field is reported with the error icon, except for the PIT-5 import, which
    // shares this method and gets the information icon for each field.
    const bool same = field == 2 && dynamic_cast<TImportPIT5zKZ*>(&imp) == nullptr;
    message(text, same ? MB::ICONERROR : MB::ICONINFORMATION, editOf(field));
    return false;
}

bool TForm_ImportJORBEL::Execute()
{
    if (RunDialog(*this) != QDialog::Accepted)
        return false;
    if (!readAndReport())
        return false;
    if (!m_archive)
        return true;
    // Archiving waits until the read has succeeded, so a failed import leaves the chosen files
    // where they are. A failure here also makes the result false, although the data were already
    // read.
    try {
        ImportJorbel().ArchiveChosenFiles();
    } catch (const EQelError& e) {
        ShowMessageBox(e.message(), QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
        return false;
    }
    return true;
}

// ---- the ledger's PIT-5 forms ------------------------------------------------------------

TForm_ImportPIT5zKZ::TForm_ImportPIT5zKZ(QWidget* Parent) : TForm_ImportJORBEL(Parent, std::make_unique<TImportPIT5zKZ>())
{
    // Makes Execute return right after the read: the forms here are picked from the program's own
    // data, not from export files.
    m_archive = false;
    setWindowTitle(QStringLiteral("PIT-36 / 36L na podstawie \"Księgi dochodów\""));
    ImportPIT5().DataFolder = KZProgram().DataDir;
    Label1->setText(QStringLiteral("PIT-5 podatnika wygenerowany z danymi za cały rok (PIT-5 za grudzień)"));
    l_FileName_mal->setText(QStringLiteral("PIT-5 małżonka wygenerowany z danymi za cały rok (PIT-5 za grudzień)"));
    auto* grid = static_cast<QGridLayout*>(m_body->layout());
    Label4 = new QLabel(QStringLiteral("PIT-5 podatnika za listopad"), m_body);
    e_FileNameListopad = new TImportFileEdit(m_body);
    Label5 = new QLabel(QStringLiteral("PIT-5 małżonka za listopad"), m_body);
    e_FileNameListopad_mal = new TImportFileEdit(m_body);
    grid->addWidget(Label4, 2, 0, 1, 2);
    grid->addWidget(e_FileNameListopad, 3, 0, 1, 2);
    grid->addWidget(l_FileName_mal, 4, 0, 1, 2);
    grid->addWidget(e_FileName_mal, 5, 0, 1, 2);
    grid->addWidget(Label5, 6, 0, 1, 2);
    grid->addWidget(e_FileNameListopad_mal, 7, 0, 1, 2);
    int row = 9;
    grid->setRowMinimumHeight(8, 10);
    // Adding a widget to the grid again takes it out of its old cell, so the boxes move from rows
    // 7 to 9 down to rows 9 to 11. The base controls in rows 10 and 11 are hidden.
    for (QCheckBox* c : {c_CzyWspolne, c_CzyOsobne, c_CzySamotne})
        grid->addWidget(c, row++, 0, 1, 2);
    // The order is taxpayer full year, taxpayer November, spouse full year, spouse November.
    // chooseForm has the same array and uses the index for the held choices too, so the order must
    // be changed in both places or in neither.
    TImportFileEdit* edits[] = {e_FileName, e_FileNameListopad, e_FileName_mal, e_FileNameListopad_mal};
    for (int i = 0; i < 4; ++i) {
        edits[i]->setToolTip(QString());
        edits[i]->SwallowTyping = edits[i]->SwallowDelete = true;
        edits[i]->OnButton = [this, i] { chooseForm(i); };
        edits[i]->OnEnter = [this] { b_Imp->click(); };
        // The constructor of the base left the spouse's edit disabled, because no box was ticked
        // at that point. Here each form can be chosen at once.
        edits[i]->setEnabled(true);
    }
    l_FileName_mal->setEnabled(true);
}

void TForm_ImportPIT5zKZ::chooseForm(int Index)
{
    TImportFileEdit* edits[] = {e_FileName, e_FileNameListopad, e_FileName_mal, e_FileNameListopad_mal};
    auto& held = ImportPIT5().Choices[size_t(Index)];
    // Emptied before the picker opens, so cancelling withdraws the form chosen earlier instead of
    // keeping it.
    held.reset();
    auto choice = std::make_unique<TResultWyborFormularzaKZ>();
    if (SelectKZForm(*choice, 2012, KZPit5Kinds(), this)) {
        edits[Index]->setText(choice->FormCaption);
        held = std::move(choice);
    } else {
        // The edit shows what will be read: nothing.
        edits[Index]->clear();
    }
}

// The field numbers do not follow the order of the edits arrays: field 2 is index 2, but field 3
// is index 1 and field 4 is index 3. Other numbers lead to the taxpayer's first edit.
QWidget* TForm_ImportPIT5zKZ::editOf(int Field)
{
    switch (Field) {
    case 2:
        return e_FileName_mal;
    case 3:
        return e_FileNameListopad;
    case 4:
        return e_FileNameListopad_mal;
    default:
        return e_FileName;
    }
}

// ---- the accounting-office program's pickers --------------------------------------------

TKZTwoListPicker::TKZTwoListPicker(const QString& Caption, bool TaxpayerButtons, bool FormLines, const QString& Label1,
                                   const QString& Label2, const QString& Ok2Text, QWidget* Parent)
    : QDialog(Parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    // One half: the label and search edit, the buttons when given, the list below.
    const auto half = [&](const QString& Label, QLineEdit*& Edit, QPushButton** Ok, const QString& OkText, QPushButton** Close,
                          QListWidget*& List) {
        auto* w = new QWidget(splitter);
        auto* g = new QGridLayout(w);
        auto* l = new QLabel(Label, w);
        Edit = new QLineEdit(w);
        l->setBuddy(Edit);
        List = new QListWidget(w);
        g->addWidget(l, 0, 0);
        g->addWidget(Edit, 0, 1);
        int column = 2;
        // A null Ok means a half without buttons; Close is then not touched either.
        if (Ok) {
            *Ok = new QPushButton(OkText, w);
            *Close = new QPushButton(QStringLiteral("Zamknij"), w);
            g->addWidget(*Ok, 0, column++);
            g->addWidget(*Close, 0, column++);
            connect(*Close, &QPushButton::clicked, this, &QDialog::reject);
        }
        // column has counted the cells used above, so the list spans the full width: 2 columns
        // without buttons, 4 with them.
        g->addWidget(List, 1, 0, 1, column);
        forwardListKeys(Edit, List);
    };
    // The upper half has buttons only where a taxpayer alone is a valid choice. Without them m_ok1
    // and m_close1 are not set here and must not be used.
    half(Label1, e_Szukaj, TaxpayerButtons ? &m_ok1 : nullptr, QStringLiteral("&Wybierz podatnika"), &m_close1, ListBox);
    half(Label2, e_Szukaj2, &b_OK2, Ok2Text, &BitBtn4, ListBox2);
    if (TaxpayerButtons) {
        // The lists keep the focus: the search edits walk them.
        for (QPushButton* b : {m_ok1, m_close1, b_OK2, BitBtn4})
            b->setFocusPolicy(Qt::NoFocus);
        connect(ListBox, &QListWidget::itemDoubleClicked, m_ok1, &QPushButton::click);
    } else {
        b_OK2->setDefault(true);
    }
    layout->addWidget(splitter);
    // The search edits wait 500 ms after the last change, a click on a taxpayer 250 ms. Several
    // taxpayers clicked in quick succession thus cost one read, for the last of them.
    Timer1 = idleTimer(this, 500);
    Timer2 = idleTimer(this, 500);
    Timer3 = idleTimer(this, 250);
    // QTimer::start also has overloads that take an interval; the empty qOverload picks the one
    // that keeps the interval already set.
    connect(e_Szukaj, &QLineEdit::textChanged, Timer1, qOverload<>(&QTimer::start));
    connect(e_Szukaj2, &QLineEdit::textChanged, Timer2, qOverload<>(&QTimer::start));
    connect(Timer1, &QTimer::timeout, this, [this] { ApplyFilters(); });
    connect(Timer2, &QTimer::timeout, this, [this] { ApplyFilters(); });
    connect(Timer3, &QTimer::timeout, this, [this] { LoadList2(); });
    connect(ListBox, &QListWidget::itemClicked, this, [this] {
        // Until the pause is over the lower list shows nothing of the taxpayer before.
        readList2(nullptr);
        // The rows behind the list are gone already, so a search timer that fires during the pause
        // refills it with nothing.
        ListBox2->clear();
        Timer3->start();
    });
    connect(ListBox2, &QListWidget::itemDoubleClicked, b_OK2, &QPushButton::click);
    resize(560, 520);
    setWindowTitle(Caption);
    // Only the data are read here. The lists are filled when a derived constructor calls
    // ApplyFilters, because the derived methods that supply the lower list cannot be reached while
    // the base is being built.
    m_taxpayers = ReadKZTaxpayers(KZProgram().DataDir, FormLines);
}

// The pointer leads into m_taxpayers and is good only while that list is unchanged. Null means no
// taxpayer is selected, and callers have to allow for it.
const TKZTaxpayer* TKZTwoListPicker::selectedTaxpayer() const
{
    const int i = selectedSource(ListBox);
    return i >= 0 && i < m_taxpayers.size() ? &m_taxpayers[i] : nullptr;
}

// Rebuilds both lists from the data in memory and reads no files. The selections are kept by
// source position, so they survive a changed search as long as their rows still match.
void TKZTwoListPicker::ApplyFilters()
{
    fillTaxpayers(ListBox, m_taxpayers, e_Szukaj->text());
    const int keep2 = selectedSource(ListBox2);
    ListBox2->clear();
    for (int i = 0; i < list2Count(); ++i) {
        if (!KZSearchMatches(e_Szukaj2->text(), list2SearchText(i)))
            continue;
        auto* item = new QListWidgetItem(list2Text(i), ListBox2);
        item->setData(kSourceRole, i);
    }
    selectSource(ListBox2, keep2);
}

void TKZTwoListPicker::LoadList2()
{
    readList2(selectedTaxpayer());
    // Cleared before ApplyFilters, which would otherwise carry the selected position over: row 3
    // of the former taxpayer would select row 3 of the new one.
    ListBox2->clear();
    ApplyFilters();
}

// SourceIndex is compared with the taxpayer's own Index, not with his position in m_taxpayers. The
// lower list is loaded at once, without the delay of Timer3, so a caller may select one of its
// rows straight afterwards.
void TKZTwoListPicker::SelectTaxpayer(int SourceIndex)
{
    if (selectTaxpayer(ListBox, m_taxpayers, [&](const TKZTaxpayer& T) { return T.Index == SourceIndex; }))
        LoadList2();
}

void TKZTwoListPicker::SelectTaxpayerFolder(const QString& Folder)
{
    if (selectTaxpayer(ListBox, m_taxpayers, [&](const TKZTaxpayer& T) { return T.Folder == Folder; }))
        LoadList2();
}

// The choice held before: its taxpayer and row, unless the last taxpayer chosen differs.
static void selectHeld(TKZTwoListPicker& Picker, int TaxpayerIndex, int Row)
{
    // The taxpayer comes first, because Row can be found only once his rows are loaded. If the
    // last folder belongs to another taxpayer, the lower list is loaded anew and the row selected
    // here is dropped; for the same taxpayer it stays.
    Picker.SelectTaxpayer(TaxpayerIndex);
    if (Row >= 0)
        selectSource(Picker.ListBox2, Row);
    if (!LastKZTaxpayerFolder().isEmpty())
        Picker.SelectTaxpayerFolder(LastKZTaxpayerFolder());
}

// ---- the person picker -------------------------------------------------------------------

TForm_PodatList::TForm_PodatList(QWidget* Parent)
    : TKZTwoListPicker(QStringLiteral("Wybór podatnika lub pracownika"), true, false, QStringLiteral("&Szukaj podatnika"),
                       QStringLiteral("&Szukaj pracownika"), QStringLiteral("Wybierz p&racownika"), Parent)
{
    b_OK1 = m_ok1;
    BitBtn2 = m_close1;
    connect(b_OK1, &QPushButton::clicked, this, [this] { okTaxpayer(); });
    connect(b_OK2, &QPushButton::clicked, this, [this] { okEmployee(); });
    ApplyFilters();
}

// The order of m_employees must stay as read: the position of the chosen line is handed on as the
// employee's index. Without a taxpayer the list is empty.
void TForm_PodatList::readList2(const TKZTaxpayer* Taxpayer)
{
    m_employees = Taxpayer ? ReadKZEmployees(FindKZPath(KZProgram().DataDir, {Taxpayer->Folder})) : QStringList();
}

QString TForm_PodatList::list2Text(int I) const { return GetIniLineValue(m_employees[I]); }

void TForm_PodatList::okTaxpayer()
{
    const TKZTaxpayer* t = selectedTaxpayer();
    if (!t) {
        ShowMessageBox(QStringLiteral("Nie wybrano podatnika."), QStringLiteral("Uwaga !"), MB::OK | MB::ICONWARNING);
        return;
    }
    // The taxpayer himself is being chosen, so no employee may stay marked. clearSelection leaves
    // the current item in place, which is why that is reset too.
    ListBox2->clearSelection();
    ListBox2->setCurrentItem(nullptr);
    const QStringList variants = ReadKZVariants(FindKZPath(KZProgram().DataDir, {t->Folder}));
    // Emptied first, so a variant from an earlier try is not kept. With none or one on offer
    // nothing is asked and m_variant stays empty; from two on the user picks, and a cancelled list
    // leaves the picker open.
    m_variant.clear();
    if (variants.size() >= 2) {
        const int i = SelectFromList(QStringLiteral("Wybierz \"wariant\" danych"), variants);
        if (i < 0)
            return;
        m_variant = variants[i];
    }
    m_employee = false;
    accept();
}

// Without both a taxpayer and an employee the picker closes as cancelled and shows no message,
// unlike okTaxpayer, which warns and stays open.
void TForm_PodatList::okEmployee()
{
    if (!selectedTaxpayer() || selectedSource(ListBox2) < 0) {
        reject();
        return;
    }
    m_employee = true;
    accept();
}

bool TForm_PodatList::TakeChoice(TResultWyborPodatLubPrac& Choice)
{
    const TKZTaxpayer* t = selectedTaxpayer();
    if (!t)
        return false;
    // For a taxpayer chosen by himself e is -1 and the employee line passed on is empty, whatever
    // the lower list holds.
    const int e = m_employee ? selectedSource(ListBox2) : -1;
    SetKZPersonChoice(Choice, KZProgram().DataDir, *t, m_variant, e >= 0 ? m_employees[e] : QString(), e);
    return true;
}

// Choice serves both ways: its indexes preselect the rows, and it is filled only after the picker
// was accepted. On false it is as the caller left it.
bool SelectKZPerson(TResultWyborPodatLubPrac& Choice, QWidget* Parent)
{
    TForm_PodatList picker(Parent);
    selectHeld(picker, Choice.TaxpayerIndex, Choice.EmployeeIndex);
    if (RunDialog(picker) != QDialog::Accepted)
        return false;
    return picker.TakeChoice(Choice);
}

// ---- the form picker ---------------------------------------------------------------------

TForm_PodatFormulList::TForm_PodatFormulList(int Year, const QStringList& Kinds, QWidget* Parent)
    : TKZTwoListPicker(QStringLiteral("Wybór formularza z Kerzo QEL"), false, true, QStringLiteral("Szukaj podatnika"),
                       QStringLiteral("&Szukaj formularz"), QStringLiteral("OK"), Parent),
      m_year(Year), m_kinds(Kinds)
{
    connect(b_OK2, &QPushButton::clicked, this, [this] { ok(); });
    ApplyFilters();
}

// m_year and m_kinds are fixed by the constructor and limit what is read for each taxpayer. The
// position in m_forms is what TakeChoice later hands on as the form's index.
void TForm_PodatFormulList::readList2(const TKZTaxpayer* Taxpayer)
{
    m_forms = Taxpayer ? ReadKZForms(KZProgram().DataDir, Taxpayer->Folder, m_year, m_kinds) : QList<TKZFormLine>();
}

QString TForm_PodatFormulList::list2SearchText(int I) const
{
    // The year key takes part in the search too: a key K with the caption PIT-5 is searched as
    // K=PIT-5.
    return m_forms[I].YearKey + QLatin1Char('=') + m_forms[I].Caption;
}

void TForm_PodatFormulList::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // A sole taxpayer needs no choosing. This waits for the show, because the caller restores the
    // held choice between construction and showing, and a taxpayer selected that way has to stand.
    if (m_taxpayers.size() == 1 && !selectedTaxpayer()) {
        selectSource(ListBox, 0);
        LoadForms();
    }
    if (ListBox2->count() > 0 && selectedTaxpayer())
        e_Szukaj2->setFocus();
}

void TForm_PodatFormulList::ok()
{
    QString text;
    // The taxpayer is tested first, as forms are listed only for a selected one. Just the first
    // thing missing is reported, and the picker stays open.
    if (!selectedTaxpayer())
        text = QStringLiteral("Nie wybrano podatnika.");
    else if (selectedSource(ListBox2) < 0)
        text = QStringLiteral("Nie wybrano formularza.");
    if (!text.isEmpty()) {
        ShowMessageBox(text, QStringLiteral("Uwaga !"), MB::OK | MB::ICONERROR);
        return;
    }
    accept();
}

bool TForm_PodatFormulList::TakeChoice(TResultWyborFormularzaKZ& Choice) const
{
    const TKZTaxpayer* t = selectedTaxpayer();
    const int f = selectedSource(ListBox2);
    // f indexes m_forms below, so a missing selection has to be turned away here; Choice is then
    // left unchanged.
    if (!t || f < 0)
        return false;
    Choice = MakeKZFormChoice(KZProgram().DataDir, *t, m_forms[f], f);
    return true;
}

bool SelectKZForm(TResultWyborFormularzaKZ& Choice, int Year, const QStringList& Kinds, QWidget* Parent)
{
    TForm_PodatFormulList picker(Year, Kinds, Parent);
    // A caller that passes a fresh Choice, as the import dialogs do, gets the start position from
    // its default indexes and from the folder of the last taxpayer.
    selectHeld(picker, Choice.TaxpayerIndex, Choice.FormIndex);
    if (RunDialog(picker) != QDialog::Accepted)
        return false;
    return picker.TakeChoice(Choice);
}

// ---- the wizard's frame ------------------------------------------------------------------

TFrame_KZDataSelect::TFrame_KZDataSelect(QWidget* Parent) : QFrame(Parent)
{
    auto* layout = new QGridLayout(this);
    auto* title = new QLabel(QStringLiteral(" Dane z programu KERZO QEL"), this);
    title->setAutoFillBackground(true);
    title->setStyleSheet(QStringLiteral("background-color: maroon; color: white; font-weight: bold; padding: 2px;"));
    layout->addWidget(title, 0, 0, 1, 3);
    // Builds the row of one person and sets the three member pointers passed by reference. The
    // label wraps, so a long caption makes the row taller while the buttons stay at its top.
    const auto row = [&](int Row, QPushButton*& Button, const QString& Text, const QString& Hint, QLabel*& Label,
                         QPushButton*& Clear, const QString& ClearHint) {
        Button = new QPushButton(Text, this);
        Button->setToolTip(Hint);
        Label = new QLabel(QStringLiteral("-"), this);
        Label->setWordWrap(true);
        Clear = new QPushButton(QStringLiteral("X"), this);
        Clear->setToolTip(ClearHint);
        Clear->setFixedWidth(24);
        layout->addWidget(Button, Row, 0, Qt::AlignTop);
        layout->addWidget(Label, Row, 1);
        layout->addWidget(Clear, Row, 2, Qt::AlignTop);
    };
    row(1, b_dane1, QStringLiteral("podatnik >"), QStringLiteral("Wybór danych podatnika (lub męża w osobnym rozliczeniu małżeństwa)"),
        l_p, b_Clear1, QStringLiteral("Usuwa powiązanie z danymi podatnika (męża)"));
    row(2, b_dane2, QStringLiteral("małżonek >"), QStringLiteral("Wybór danych małżonka (lub żony w osobnym rozliczeniu małżeństwa)"),
        l_m, b_Clear2, QStringLiteral("Usuwa powiązanie z danymi małżonka (żony)"));
    layout->setColumnStretch(1, 1);
    connect(b_dane1, &QPushButton::clicked, this, [this] { b_dane1Click(); });
    connect(b_dane2, &QPushButton::clicked, this, [this] { b_dane2Click(); });
    connect(b_Clear1, &QPushButton::clicked, this, [this] { b_Clear1Click(); });
    connect(b_Clear2, &QPushButton::clicked, this, [this] { b_Clear2Click(); });
    // The choices are kept outside the frame, so a newly made frame shows what was chosen before.
    // Both rows must exist by now, since each call touches the clear buttons of both persons.
    ShowChoice(KZTaxpayerChoice(), QStringLiteral("1_"));
    ShowChoice(KZSpouseChoice(), QStringLiteral("2_"));
}

void TFrame_KZDataSelect::b_dane1Click()
{
    // The picker works directly on the shared choice. When it is cancelled, the choice and the
    // display both stay as they were.
    if (SelectKZPerson(KZTaxpayerChoice(), this))
        ShowChoice(KZTaxpayerChoice(), QStringLiteral("1_"));
}

void TFrame_KZDataSelect::b_dane2Click()
{
    if (SelectKZPerson(KZSpouseChoice(), this))
        ShowChoice(KZSpouseChoice(), QStringLiteral("2_"));
}

void TFrame_KZDataSelect::b_Clear1Click()
{
    // The emptied choice is shown through the same method as a new one, so the label, the identity
    // lines and the clear buttons are all handled again.
    KZTaxpayerChoice().Clear();
    ShowChoice(KZTaxpayerChoice(), QStringLiteral("1_"));
}

void TFrame_KZDataSelect::b_Clear2Click()
{
    KZSpouseChoice().Clear();
    ShowChoice(KZSpouseChoice(), QStringLiteral("2_"));
}

// The prefix picks the person: "1_" goes to the taxpayer's label, anything else to the spouse's.
// It is also passed on with the shared identity lines, so a choice must come with its own prefix.
// A clear button is visible only while its person has a TaxpayerDir.
void TFrame_KZDataSelect::ShowChoice(const TResultWyborPodatLubPrac& Choice, const QString& Prefix)
{
    (Prefix == QLatin1String("1_") ? l_p : l_m)->setText(Choice.Caption);
    ShowKZChoice(KZIdentityLines(), Choice, Prefix);
    b_Clear1->setVisible(!KZTaxpayerChoice().TaxpayerDir.isEmpty());
    b_Clear2->setVisible(!KZSpouseChoice().TaxpayerDir.isEmpty());
}
