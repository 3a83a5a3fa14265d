// Window positions and control values kept between runs, the font combo box, the file
// name edit and the file dialogs' columns.

#include "base/ApliParams.h"
#include "base/QelIni.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/SelectFolder.h"
#include "base/gui/WindowRoutines.h"
#include "shell/app/FormWindow.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A small window with the kinds of controls whose values a window keeps.
struct TestForm {
    // Declared first so that it exists when the initialisers below take form.get() as their
    // parent. It owns the controls through Qt's parent and child rule, so the raw pointers are
    // valid just as long as the form is.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QTabWidget* pages = new QTabWidget(form.get());
    QCheckBox* check = new QCheckBox(QStringLiteral("Pokaż"), form.get());
    QLineEdit* edit = new QLineEdit(form.get());
    QDoubleSpinBox* spin = new QDoubleSpinBox(form.get());

    TestForm()
    {
        // The object names are half of every stored entry: "PageControl.currentIndex" in
        // storedProps() finds its control by them, and so does the active control. Rename one here
        // and the entry in storedProps() must follow.
        form->setObjectName(QStringLiteral("NotesForm"));
        pages->setObjectName(QStringLiteral("PageControl"));
        check->setObjectName(QStringLiteral("ShowBox"));
        edit->setObjectName(QStringLiteral("NameEdit"));
        spin->setObjectName(QStringLiteral("Scale"));
        // Three pages make 2 the highest valid index, which the round trip stores, and 77 in the
        // junk cases one that no page has.
        for (const char* caption : {"Ogólne", "Foldery", "Internet"})
            pages->addTab(new QWidget, QString::fromUtf8(caption));
        auto* layout = new QVBoxLayout(form.get());
        layout->addWidget(pages);
        layout->addWidget(check);
        layout->addWidget(edit);
        layout->addWidget(spin);
        form->resize(320, 240);
    }
};

// The last two entries match nothing in TestForm: no control is called Missing, and NameEdit has
// no such property. Every test that uses this list therefore also checks that such entries don't
// stop the others from being saved and restored.
QStringList storedProps()
{
    return {QStringLiteral("PageControl.currentIndex"), QStringLiteral("ShowBox.checked"),
            QStringLiteral("NameEdit.text"), QStringLiteral("Scale.value"), QStringLiteral("Missing.text"),
            QStringLiteral("NameEdit.noSuchProperty")};
}

// Builds a storage over an ini file, fully set up before Loaded() is called. The caller must keep
// Form alive longer than the result; the tests do so by declaring the TestForm first.
std::unique_ptr<TFormStorage> iniStorage(QWidget* Form, const QString& File, const QString& Section)
{
    auto s = std::make_unique<TFormStorage>(Form);
    s->SetUseRegistry(false);
    s->SetIniFileName(File);
    s->SetIniSection(Section);
    s->StoredProps = storedProps();
    s->Loaded();
    return s;
}

} // namespace

TEST(FormPlacement, AnIniFileKeepsThePositionInTheNamedSection)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.ini"));
    TestForm a;
    TFormPlacement placement(a.form.get());
    placement.SetUseRegistry(false);
    placement.SetIniFileName(file);
    placement.SetIniSection(QStringLiteral("NotesForm"));
    placement.SetOptions(fpPosition);
    placement.Loaded();
    EXPECT_EQ(placement.AppStorage(), nullptr);
    EXPECT_FALSE(placement.UseRegistry());
    EXPECT_EQ(placement.Options(), TPlacementOptions(fpPosition));

    a.form->setGeometry(40, 50, 410, 290);
    a.form->show(); // restores (nothing yet) ...
    // Set again after show(), so that the size saved by hide() is 410 by 290 whatever showing the
    // window did to it.
    a.form->setGeometry(40, 50, 410, 290);
    a.form->hide(); // ... and saves
    // Read through a separate TIniFile while the placement still exists: hiding alone must have
    // brought the value to the file, with no call of SaveFormPlacement().
    EXPECT_FALSE(TIniFile(file).ReadString(QStringLiteral("NotesForm"), QStringLiteral("Geometry"), QString()).isEmpty());

    TestForm b;
    // Neither SetUseRegistry, SetOptions nor Loaded is called here, so the size can come back only
    // if a fresh placement uses the ini file and keeps the position by default.
    TFormPlacement again(b.form.get());
    again.SetIniFileName(file);
    again.SetIniSection(QStringLiteral("NotesForm"));
    b.form->show();
    EXPECT_EQ(b.form->size(), QSize(410, 290));
}

TEST(FormPlacement, TheRegistryLayoutKeepsItUnderTheProgramKeyBesideTheSettings)
{
    TApliParams params;
    params.ProductName = ApliProductName();
    TestForm a;
    {
        // The inner block ends this placement before the settings are saved, so what is checked
        // afterwards is what it left in the store.
        TFormPlacement placement(a.form.get());
        placement.SetUseRegistry(true);
        // With the registry in use the section is a subkey. Its closing backslash must not reach
        // the stored name: the key read below ends in plain "\MainForm".
        placement.SetIniSection(QStringLiteral("MainForm\\"));
        placement.Loaded();
        // the window gives the key when it is created, after the placement was loaded
        placement.SetIniFileName(params.GetRegistryKey());
        EXPECT_TRUE(placement.UseRegistry());
        EXPECT_EQ(placement.RegistryRoot(), prCurrentUser);
        a.form->setGeometry(30, 30, 380, 260);
        EXPECT_TRUE(placement.SaveFormPlacement());
    }
    // the settings store saving its own sections leaves the window's key alone
    params.SetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDir"), QStringLiteral("/opt/kz"));
    params.SaveParams(false);

    // The registry root is a file of its own under XDG_CONFIG_HOME, and each key is a section
    // named by its full path. The test needs that variable to point to the directory the storage
    // writes to.
    const QString file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("QELTV/HKEY_CURRENT_USER.ini"));
    const QString key = QStringLiteral("HKEY_CURRENT_USER\\") + params.GetRegistryKey() + QStringLiteral("\\MainForm");
    EXPECT_FALSE(TIniFile(file, IniFlags::Utf8).ReadString(key, QStringLiteral("Geometry"), QString()).isEmpty());

    TestForm b;
    TFormPlacement again(b.form.get());
    again.SetUseRegistry(true);
    // The key is given with a closing backslash here and without one when it was saved; both
    // spellings must lead to the same place.
    again.SetIniFileName(params.GetRegistryKey() + QStringLiteral("\\"));
    again.SetIniSection(QStringLiteral("MainForm\\"));
    again.RestoreFormPlacement();
    EXPECT_EQ(b.form->size(), QSize(380, 260));
    EXPECT_EQ(PlacementRootFromKeyName(PlacementRootKeyName(prClassesRoot)), prClassesRoot);
}

TEST(FormPlacement, StoredPropertiesComeBackAndAnotherVersionIsPassedOver)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("params.ini"));
    TestForm a;
    auto storage = iniStorage(a.form.get(), file, QStringLiteral("ParamsForm\\"));
    storage->Version = 1;
    // The first flag is wrapped in TPlacementOptions so that the "|" joins option sets and not
    // bare enumerators.
    storage->SetOptions(TPlacementOptions(fpPosition) | fpActiveControl);
    // From here on each control gets a value a new TestForm does not have (page 0, unchecked,
    // empty, 0.0), so a restore that did nothing would show.
    a.pages->setCurrentIndex(2);
    a.check->setChecked(true);
    // The text holds Polish letters, a comma, spaces and an equals sign, the character that parts
    // name from value in an ini line. All of it must survive the file.
    a.edit->setText(QStringLiteral("Zażółć, gęślą = jaźń"));
    a.spin->setValue(12.5);
    // The window is never shown, yet Qt remembers the child setFocus() was last called on, and
    // focusWidget() of the form gives it. The same holds for the check on the restored form.
    a.edit->setFocus();
    EXPECT_TRUE(storage->SaveFormPlacement());

    TestForm b;
    auto restored = iniStorage(b.form.get(), file, QStringLiteral("ParamsForm\\"));
    restored->Version = 1;
    restored->SetOptions(TPlacementOptions(fpPosition) | fpActiveControl);
    restored->RestoreFormPlacement();
    EXPECT_EQ(b.pages->currentIndex(), 2);
    EXPECT_TRUE(b.check->isChecked());
    EXPECT_EQ(b.edit->text(), a.edit->text());
    EXPECT_DOUBLE_EQ(b.spin->value(), 12.5);
    EXPECT_EQ(b.form->focusWidget(), b.edit);

    TestForm c;
    auto newer = iniStorage(c.form.get(), file, QStringLiteral("ParamsForm\\"));
    // The file was written as version 1, so its values must be ignored: c keeps page 0 and the
    // unchecked box although the file holds page 2 and a checked one.
    newer->Version = 2;
    newer->RestoreFormPlacement();
    EXPECT_EQ(c.pages->currentIndex(), 0);
    EXPECT_FALSE(c.check->isChecked());
}

// What the file holds is outside input: a value that does not decode or convert is passed
// over and the window keeps what it had.
TEST(FormPlacement, JunkInTheStoredValuesLeavesTheWindowAsItWas)
{
    struct Case {
        const char* ident;
        const char* value;
    };
    const Case cases[] = {
        {"Geometry", "!!! to nie base64 !!!"},
        {"Geometry", "aGVsbG8gd29ybGQ="}, // valid base64 of bytes that are no geometry
        {"Geometry", "AdnQywADAAAAAAAAAAAAAA=="}, // a geometry header cut short
        // whole, but a window larger than any screen
        {"Geometry", "AdnQywADAAAAAAAAAAAAAD////8/////AAAAAAAAAAAAAABjAAAAYwAAAAAAAAAAAyAAAAAAAAAAAD////8/////"},
        // a frame whose left edge lies at the far end of int: its width does not fit in one
        {"Geometry", "AdnQywADAACAAAAKAAAAFAAAAVUAAADbAAAACgAAABQAAAFVAAAA2wAAAAAAAAAAAyAAAAAKAAAAFAAAAVUAAADb"},
        {"Geometry", ""},
        {"State", "maksymalne"},
        {"State", "99999999999999999999"},
        {"FormVersion", "x"},
        {"ActiveControl", "NoSuchControl"},
        {"PageControl.currentIndex", "abc"},
        {"PageControl.currentIndex", "77"},
        {"ShowBox.checked", "może"},
        {"Scale.value", "1e999"},
        {"Scale.value", "nan"},
        {"Scale.value", "12,5"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // Names the case in every failure of this round, as the expectations below are the same
        // for all of them.
        SCOPED_TRACE(std::string(c.ident) + "=" + c.value);
        const QString file = dir.filePath(QStringLiteral("junk.ini"));
        {
            // The block closes the file before the storage reads it. The write is done by
            // UpdateFile(), whose result is checked, so a case can't pass just because its junk
            // never reached the disk.
            TIniFile ini(file, IniFlags::NoWriteBack | IniFlags::Utf8);
            // All cases share one file and one section; without erasing, the junk of earlier cases
            // would still be there and a failure could not be put down to one value.
            ini.EraseSection(QStringLiteral("W"));
            ini.WriteString(QStringLiteral("W"), QString::fromUtf8(c.ident), QString::fromUtf8(c.value));
            ASSERT_TRUE(ini.UpdateFile());
        }
        TestForm f;
        f.form->setGeometry(10, 20, 300, 200);
        auto storage = iniStorage(f.form.get(), file, QStringLiteral("W"));
        // All three options are on so that the Geometry, State and ActiveControl cases are each
        // looked at and not skipped for want of their flag.
        storage->SetOptions(TPlacementOptions(fpPosition) | fpState | fpActiveControl);
        storage->RestoreFormPlacement();
        EXPECT_EQ(f.form->geometry(), QRect(10, 20, 300, 200));
        EXPECT_FALSE(f.form->isMaximized());
        EXPECT_EQ(f.pages->currentIndex(), 0);
        EXPECT_FALSE(f.check->isChecked());
        // Numbers are read with a point: "12,5" must be refused, not taken as 12.5 or cut to 12.
        // "1e999" is beyond the range of a double and "nan" is no usable number, so the box stays
        // at 0.
        EXPECT_DOUBLE_EQ(f.spin->value(), 0.0);
    }
}

TEST(FormPlacement, AnAssignedStorageIsUsedAndTheOwnOneComesBackWithoutIt)
{
    QTemporaryDir dir;
    TestForm f;
    TFormPlacement placement(f.form.get());
    placement.SetIniFileName(dir.filePath(QStringLiteral("own.ini")));
    placement.SetIniSection(QStringLiteral("AdderGrid\\"));
    // Destroyed before placement, being declared after it. SetAppStorage(nullptr) further down
    // takes it out of use well before that.
    TAppIniFileStorage shared;
    shared.SetFileName(dir.filePath(QStringLiteral("shared.ini")));
    placement.SetAppStorage(&shared);
    placement.Loaded();
    EXPECT_EQ(placement.AppStorage(), &shared);
    EXPECT_TRUE(placement.SaveFormPlacement());
    // The two checks belong together: the save went to the assigned storage, and the placement's
    // own file was not even created.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("shared.ini"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("own.ini"))));

    placement.SetAppStorage(nullptr);
    // AppStorage() reports only an assigned storage. It gives nullptr when the placement falls
    // back on its own, which still works, as the save below shows.
    EXPECT_EQ(placement.AppStorage(), nullptr);
    EXPECT_TRUE(placement.SaveFormPlacement());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("own.ini"))));
    // without a file name nothing can be kept, and the save says so
    placement.SetIniFileName(QString());
    EXPECT_FALSE(placement.SaveFormPlacement());
}

TEST(FormPlacement, TheFontComboBoxSelectsOnlyTheExactName)
{
    TFontComboBox box;
    ASSERT_GT(box.count(), 0);
    // The last name is taken so that, in a list of several fonts, selecting it can't be confused
    // with an initial selection of the first.
    const QString name = box.itemText(box.count() - 1);
    box.SetFontName(name);
    EXPECT_EQ(box.currentIndex(), box.count() - 1);
    EXPECT_EQ(box.FontName(), name);
    // Three names that must not match: the same in the other case ("Arial" would become "ARIAL"),
    // the name with something added, and the empty one.
    for (const QString& other : {name.toUpper() == name ? name.toLower() : name.toUpper(),
                                 name + QStringLiteral(" X"), QString()}) {
        // A name without letters that have a case stays the same when converted and would rightly
        // be found, so it is left out.
        if (other == name)
            continue;
        box.SetFontName(other);
        // The index must be -1, not the one selected before: an unknown name clears the selection.
        EXPECT_EQ(box.currentIndex(), -1) << other.toStdString();
    }
}

TEST(FormPlacement, TheFileNameEditTakesTheNameChosenInTheDialog)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("zeznanie.kvd"));
    TFileNameEdit edit;
    edit.DialogKind = TFileNameEdit::dkSave;
    edit.Filter = QStringLiteral("Dokumenty (*.kvd)");
    edit.InitialDir = dir.path();
    int changes = 0;
    edit.OnChange = [&] { ++changes; };

    QString shownFolder;
    // The runner stands in for showing the dialog and is shared by the whole program. The one it
    // replaces is kept and put back at the end, as this lambda refers to locals of the test.
    const TDialogRunner previous = SetDialogRunner([&](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        shownFolder = dialog.directory().absolutePath();
        dialog.selectFile(chosen);
        return QDialog::Accepted;
    });
    EXPECT_TRUE(edit.DoDialog());
    EXPECT_EQ(shownFolder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(edit.FileName(), chosen);
    EXPECT_EQ(changes, 1);

    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty()) {
        edit.resize(320, edit.sizeHint().height());
        edit.grab().save(keep + QStringLiteral("/file_name_edit.png"));
    }
    SetDialogRunner([](QDialog&) { return QDialog::Rejected; });
    EXPECT_FALSE(edit.DoDialog());
    EXPECT_EQ(edit.FileName(), chosen);
    SetDialogRunner(previous);
}

// Whatever the default locale, the dates and sizes of Qt's file list are Polish in the file
// dialogs of the program (the folder chooser's and the file name edit's among them).
TEST(FormPlacement, FileDialogsWriteDatesAndSizesInPolish)
{
    // A default-constructed QLocale copies the default locale of the moment, which is what gets
    // restored after the dialogs.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("zeznanie.kvd")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1536 bytes are 1.5 times 1024, so the size column must read "1,50 KiB", with a decimal comma
    // where English would have a point.
    file.write(QByteArray(1536, '\0'));
    // The buffered bytes go out before the time is set; written later, on close, they would
    // replace it with the current time. setFileTime() in turn needs the file still open.
    file.flush();
    const QDateTime modified(QDate(2012, 12, 3), QTime(14, 5));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    // the folder chooser and the file name edit run their dialogs through the dialog runner
    QStringList dates, sizes;
    const TDialogRunner previous = SetDialogRunner([&](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        // files listed in the folder chooser too
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ShowDirsOnly, false);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setDirectory(dir.path());
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        // The list shows a proxy over the file system model. The file is looked up by path in the
        // source model and its index mapped to the proxy, so that the text read is the one the
        // view displays.
        auto* shown = list ? qobject_cast<QAbstractProxyModel*>(list->model()) : nullptr;
        auto* files = shown ? qobject_cast<QFileSystemModel*>(shown->sourceModel()) : nullptr;
        // Leaving here adds nothing to dates and sizes, so the comparison with two entries fails
        // at the end and the test can't pass unnoticed.
        if (!files)
            return int(QDialog::Rejected);
        const auto cell = [&](int Column) {
            const QModelIndex name = files->index(file.fileName());
            return shown->mapFromSource(files->index(name.row(), Column, name.parent())).data().toString();
        };
        QDeadlineTimer deadline(10000);
        // QFileSystemModel gathers file details in the background and delivers them through the
        // event loop. Events are processed until the date, column 3, has text, for ten seconds at
        // most.
        while (cell(3).isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        dates << cell(3);
        sizes << cell(1);
        return int(QDialog::Rejected);
    });
    TFileNameEdit edit;
    edit.InitialDir = dir.path();
    edit.DoDialog();
    QString folder = dir.path();
    SelectFolderDialog(nullptr, QStringLiteral("Folder"), folder);
    SetDialogRunner(previous);
    QLocale::setDefault(before);

    // One entry from each dialog, the file name edit's and the folder chooser's. The day, 3, is
    // written without a leading zero.
    EXPECT_EQ(dates, QStringList(2, QStringLiteral("3.12.2012 14:05")));
    EXPECT_EQ(sizes, QStringList(2, QStringLiteral("1,50 KiB")));
}

// A document window left maximised comes back maximised, run after run, and restored it
// returns to the place it had before it was maximised; one left as it was comes back so at
// its place.
TEST(FormPlacement, TheDocumentWindowComesBackMaximisedAtItsPlace)
{
    // Starts with no stored placement, whatever ran before; the same call at the end keeps this
    // test's placement from the tests after it.
    ApliParams()->DeleteSection(QStringLiteral("MainForm"));
    for (const bool maximised : {true, false}) {
        TForm_FormWindow* window = CreateFormWindow();
        window->move(40, 30);
        // In the second round the window may come up maximised from the first, so it is put back
        // to normal. In the first round this gives it a normal place to return to before it is
        // maximised.
        window->showNormal();
        if (maximised)
            window->showMaximized();
        QCoreApplication::processEvents();
        ASSERT_EQ(window->isMaximized(), maximised);
        // Deleting the window stands for the end of a run: the next one can learn its state only
        // from what was stored.
        delete window;
        // the next run, left as it came back; and the one after
        for (int run = 0; run < 2; ++run) {
            TForm_FormWindow* again = CreateFormWindow();
            // Checked before show() as well as after: the state must be restored on creation, and
            // showing the window must not lose it.
            EXPECT_EQ(again->isMaximized(), maximised) << run;
            again->show();
            QCoreApplication::processEvents();
            EXPECT_EQ(again->isMaximized(), maximised) << run;
            // Only in the last run, because showNormal() changes the state that would be stored
            // for the next. By then the place has come through a run in which nobody moved the
            // window.
            if (run == 1) {
                again->showNormal();
                QCoreApplication::processEvents();
                EXPECT_EQ(again->pos(), QPoint(40, 30)) << maximised;
            }
            delete again;
        }
    }
    ApliParams()->DeleteSection(QStringLiteral("MainForm"));
}
