/*
 * Saves a window's geometry, maximised state, focused control and listed properties as text, and
 * puts them back when it is shown again. An event filter drives this: the first show restores, a
 * later hide by the program saves, and both go through one storage, an ini file or a registry-like
 * store, at one path. Setters called before Loaded keep their values in the placement, and the
 * storage it makes for itself is built from them. The remaining code places windows on the screen
 * by their inside plus the decoration margins, keeps a maximised state in the application's
 * settings, and supplies a few small widgets that use the same helpers.
 */
#include "base/gui/FormPlacement.h"

#include "base/ApliParams.h"
#include "base/QelIni.h"
#include "base/WindowFrame.h"
#include "base/gui/WindowRoutines.h"

#include <QApplication>
#include <QDataStream>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <cmath>
#include <cstdlib>

namespace {

const QString kGeometry = QStringLiteral("Geometry");
const QString kState = QStringLiteral("State");
const QString kActiveControl = QStringLiteral("ActiveControl");
const QString kVersion = QStringLiteral("FormVersion");

// Window states as stored: normal, minimised, maximised.
constexpr int kStateNormal = 0;
constexpr int kStateMaximized = 2;

// Takes off every trailing backslash, so a path made only of backslashes becomes empty and counts
// as no path at all.
QString stripTrailingBackslashes(QString Name)
{
    while (Name.endsWith(QLatin1Char('\\')))
        Name.chop(1);
    return Name;
}

// A stored number: digits with an optional minus sign, nothing else.
bool readInt(const QString& Text, int& Value)
{
    // Value is left alone when the text is not a number, so callers put their default in it first.
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    if (ok)
        Value = v;
    return ok;
}

// Whether Data is a whole window geometry as saveGeometry writes it, with rectangles a
// screen can hold. restoreGeometry itself reads past the end of cut data as zeros and puts
// the window at whatever the numbers say.
bool plausibleGeometry(const QByteArray& Data)
{
    // The reads below must keep the order, types and stream version that saveGeometry uses, or
    // each later field is read from the wrong bytes.
    QDataStream in(Data);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    in >> magic >> major >> minor;
    // Only majors 1 to 3 have the field layout read below, so anything else is refused before its
    // numbers are used.
    if (magic != 0x1D9D0CB || major < 1 || major > 3)
        return false;
    QRect frame;
    QRect normal;
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    in >> frame >> normal >> screen >> maximized >> fullScreen;
    qint32 screenWidth = 0;
    // Read only to move the stream on to the rectangle that follows it from major 3.
    if (major > 1)
        in >> screenWidth;
    // Data older than major 3 has no separate inside rectangle; the frame stands in for it, so the
    // test at the end works for all majors.
    QRect geometry = frame;
    if (major > 2)
        in >> geometry;
    // One test is enough for all the reads, because a stream that has run past its end keeps that
    // status.
    if (in.status() != QDataStream::Ok)
        return false;
    constexpr int kFar = 1 << 20;
    // in 64 bits: a stored corner at the edge of the int range must not overflow the test
    const auto fits = [](const QRect& R) {
        // QRect's right and bottom are inclusive, so left 0 and right 1919 make a width of 1920.
        // With corners at both ends of the int range the width is 4294967296, which is refused
        // here but would wrap to 0 in 32 bits and pass. A null rectangle has right = left - 1 and
        // fails l <= r, which is why the normal geometry is tested for null separately.
        const qint64 l = R.left(), t = R.top(), r = R.right(), b = R.bottom();
        return l <= r && t <= b && r - l + 1 < kFar && b - t + 1 < kFar && std::abs(l) < kFar && std::abs(t) < kFar;
    };
    // a window never shown has no normal geometry yet
    return fits(frame) && fits(geometry) && (normal.isNull() || fits(normal));
}

// Text back to a value of type Type; false when it is not one (junk keeps the property).
bool propertyValue(const QString& Text, QMetaType Type, QVariant& Value)
{
    bool ok = false;
    const QString t = Text.trimmed();
    switch (Type.id()) {
    case QMetaType::Bool:
        if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            Value = true;
        else if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            Value = false;
        else
            return false;
        return true;
    case QMetaType::Int:
        // A failed conversion still puts 0 in Value, so callers may use Value only when the result
        // is true.
        Value = t.toInt(&ok);
        return ok;
    case QMetaType::UInt:
        Value = t.toUInt(&ok);
        return ok;
    case QMetaType::LongLong:
        Value = t.toLongLong(&ok);
        return ok;
    case QMetaType::Double:
    case QMetaType::Float: {
        // The C locale keeps the decimal point a dot whatever the user's locale is. Infinity and
        // not-a-number can be parsed as doubles, so they are refused separately.
        const double d = QLocale::c().toDouble(t, &ok);
        if (!ok || !std::isfinite(d))
            return false;
        Value = d;
        return true;
    }
    case QMetaType::QString:
        // The text goes back untrimmed, since leading and trailing spaces can belong to the value.
        Value = Text;
        return true;
    default: {
        // Other types depend on QVariant's own conversion from a string; a type it cannot make
        // from text returns false and the property stays as it is.
        QVariant v(Text);
        if (!v.convert(Type))
            return false;
        Value = v;
        return true;
    }
    }
}

} // namespace

QString PlacementRootKeyName(TPlacementRegRoot Root)
{
    switch (Root) {
    case prLocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case prCurrentConfig:
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    case prClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case prUsers:
        return QStringLiteral("HKEY_USERS");
    case prDynData:
        return QStringLiteral("HKEY_DYN_DATA");
    case prCurrentUser:
        break;
    }
    // The current user's root is also the answer for a value outside the enumeration.
    return QStringLiteral("HKEY_CURRENT_USER");
}

// Compares against the names PlacementRootKeyName gives, so the two functions cannot drift apart.
// An unknown or empty name falls back to prCurrentUser. A new root has to be added to this list as
// well as to the switch above.
TPlacementRegRoot PlacementRootFromKeyName(const QString& Name)
{
    for (TPlacementRegRoot r : {prCurrentUser, prLocalMachine, prCurrentConfig, prClassesRoot, prUsers, prDynData})
        if (PlacementRootKeyName(r).compare(Name, Qt::CaseInsensitive) == 0)
            return r;
    return prCurrentUser;
}

// ---------------------------------------------------------------------------------------

TAppIniFileStorage::TAppIniFileStorage() = default;
TAppIniFileStorage::~TAppIniFileStorage() = default;

void TAppIniFileStorage::SetFileName(const QString& Value)
{
    // Setting the same name again keeps the open file object, and with it the values written but
    // not yet flushed. A different name drops that object together with such values.
    if (Value == m_fileName && (m_ini || Value.isEmpty()))
        return;
    m_fileName = Value;
    m_ini.reset();
    // written only by Flush, so that a half-saved placement never reaches the disk
    if (!m_fileName.isEmpty())
        m_ini = std::make_unique<TIniFile>(m_fileName, IniFlags::NoWriteBack);
}

QString TAppIniFileStorage::section(const QString& Path) const
{
    // An empty path, or one of backslashes only, means DefaultSection, which may itself be empty;
    // WriteString then refuses to write.
    const QString s = stripTrailingBackslashes(Path);
    return s.isEmpty() ? DefaultSection : s;
}

QString TAppIniFileStorage::ReadString(const QString& Path, const QString& Ident, const QString& Default) const
{
    // With no file name set there is no file object: reads give the default, writes and Flush
    // report false.
    return m_ini ? m_ini->ReadString(section(Path), Ident, Default) : Default;
}

bool TAppIniFileStorage::WriteString(const QString& Path, const QString& Ident, const QString& Value)
{
    return m_ini && !section(Path).isEmpty() && m_ini->WriteString(section(Path), Ident, Value);
}

void TAppIniFileStorage::DeleteValue(const QString& Path, const QString& Ident)
{
    if (m_ini)
        m_ini->DeleteKey(section(Path), Ident);
}

bool TAppIniFileStorage::Flush()
{
    return m_ini && m_ini->TryUpdateFile();
}

// ---------------------------------------------------------------------------------------

TAppRegistryStorage::TAppRegistryStorage() = default;
TAppRegistryStorage::~TAppRegistryStorage() = default;

void TAppRegistryStorage::SetRoot(const QString& Value)
{
    // The root is compared in its normalised form, so another spelling that normalises to the same
    // key keeps the open store. An empty root stays an empty string and is not normalised.
    const QString root = stripTrailingBackslashes(Value).isEmpty() ? QString() : NormalizeSectionName(Value);
    if (root != m_root) {
        m_root = root;
        m_store.reset();
    }
}

void TAppRegistryStorage::SetRegistryRoot(TPlacementRegRoot Value)
{
    if (Value != m_registryRoot) {
        m_registryRoot = Value;
        m_store.reset();
    }
}

TApliParamsStore& TAppRegistryStorage::store() const
{
    // Opened at the first access, not in the setters, so that SetRoot and SetRegistryRoot can be
    // called one after the other without opening a store for a half-set pair. Either setter drops
    // the store when its value changes, and the next access opens the new place.
    if (!m_store)
        m_store = TApliParams::OpenRegistryKeyStore(PlacementRootKeyName(m_registryRoot), m_root);
    return *m_store;
}

QString TAppRegistryStorage::ReadString(const QString& Path, const QString& Ident, const QString& Default) const
{
    return store().ReadString(Path, Ident, Default);
}

bool TAppRegistryStorage::WriteString(const QString& Path, const QString& Ident, const QString& Value)
{
    return store().WriteString(Path, Ident, Value);
}

void TAppRegistryStorage::DeleteValue(const QString& Path, const QString& Ident)
{
    store().DeleteKey(Path, Ident);
}

bool TAppRegistryStorage::Flush()
{
    return store().Commit();
}

// ---------------------------------------------------------------------------------------

TFormPlacement::TFormPlacement(QWidget* Owner) : QObject(Owner), m_form(Owner)
{
    // The filter is what makes saving and restoring automatic; without it the owner would have to
    // call both methods itself.
    if (m_form)
        m_form->installEventFilter(this);
}

TFormPlacement::~TFormPlacement() = default;

TAppStorage* TFormPlacement::Storage() const
{
    // An assigned storage goes before the placement's own. The result is null until one is
    // assigned or made, so callers test it.
    return m_assigned ? m_assigned : m_own.get();
}

void TFormPlacement::SetAppStorage(TAppStorage* Value)
{
    m_assigned = Value;
    // The own storage goes even when another is assigned, so at most one of the two is in use.
    // Passing null brings back an own storage at once, or in Loaded while the placement is still
    // loading.
    m_own.reset();
    if (!m_assigned && !m_loading)
        makeOwnStorage();
    applyPath();
}

void TFormPlacement::makeOwnStorage()
{
    if (m_useRegistry) {
        auto reg = std::make_unique<TAppRegistryStorage>();
        // The ini file name doubles as the root key when the registry is used, so one property
        // names the place in both kinds of storage.
        reg->SetRoot(m_iniFileName);
        reg->SetRegistryRoot(m_registryRoot);
        m_own = std::move(reg);
    } else {
        auto ini = std::make_unique<TAppIniFileStorage>();
        ini->SetFileName(m_iniFileName);
        ini->DefaultSection = m_iniSection;
        m_own = std::move(ini);
    }
}

void TFormPlacement::applyPath()
{
    // An empty section leaves the storage's Path alone, and StoragePath then falls back to that
    // Path.
    if (TAppStorage* s = Storage(); s && !m_iniSection.isEmpty())
        s->Path = m_iniSection;
}

// Ends the loading phase, after which setters reach a storage directly. A second call does no
// harm, since a storage already there is kept; saving and restoring call it themselves when the
// owner has not.
void TFormPlacement::Loaded()
{
    m_loading = false;
    if (!Storage())
        makeOwnStorage();
    applyPath();
}

void TFormPlacement::SetIniFileName(const QString& Value)
{
    m_iniFileName = Value;
    // While loading, an empty name is only remembered, so it cannot clear the file name of a
    // storage assigned earlier.
    if (Value.isEmpty() && m_loading)
        return;
    // The cast works on whichever storage is in use, so an assigned one gets the new name too.
    if (auto* ini = dynamic_cast<TAppIniFileStorage*>(Storage()))
        ini->SetFileName(Value);
    else if (auto* reg = dynamic_cast<TAppRegistryStorage*>(Storage()))
        reg->SetRoot(Value);
    applyPath();
}

void TFormPlacement::SetIniSection(const QString& Value)
{
    m_iniSection = Value;
    // As with the file name, an empty section set during loading does not wipe the default section
    // of an assigned storage.
    if (Value.isEmpty() && m_loading)
        return;
    if (auto* ini = dynamic_cast<TAppIniFileStorage*>(Storage()))
        ini->DefaultSection = Value;
    applyPath();
}

void TFormPlacement::SetRegistryRoot(TPlacementRegRoot Value)
{
    m_registryRoot = Value;
    if (auto* reg = dynamic_cast<TAppRegistryStorage*>(Storage()))
        reg->SetRegistryRoot(Value);
    applyPath();
}

TPlacementRegRoot TFormPlacement::RegistryRoot() const
{
    // The storage is asked first, because an assigned one can have a root other than the one
    // remembered here.
    if (const auto* reg = dynamic_cast<const TAppRegistryStorage*>(Storage()))
        return reg->RegistryRoot();
    return m_registryRoot;
}

bool TFormPlacement::UseRegistry() const
{
    // The kind of storage in use decides; the remembered flag counts only when there is none or it
    // is of some other class.
    if (dynamic_cast<const TAppRegistryStorage*>(Storage()))
        return true;
    if (dynamic_cast<const TAppIniFileStorage*>(Storage()))
        return false;
    return m_useRegistry;
}

void TFormPlacement::SetUseRegistry(bool Value)
{
    m_useRegistry = Value;
    // the placement's own storage follows the choice; an assigned one is the owner's
    if (m_own && UseRegistry() != Value) {
        // The storage is built anew from the remembered file name, section and root, so values not
        // yet flushed to the old one are dropped.
        m_own.reset();
        makeOwnStorage();
        applyPath();
    }
}

QString TFormPlacement::StoragePath() const
{
    if (!m_iniSection.isEmpty())
        return m_iniSection;
    const TAppStorage* s = Storage();
    return s ? s->Path : QString();
}

bool TFormPlacement::SaveFormPlacement()
{
    if (m_loading)
        Loaded();
    TAppStorage* s = Storage();
    if (!s || !m_form)
        return false;
    const QString path = StoragePath();
    bool ok = true;
    // The write stands to the left of && ok so that it runs even after an earlier one failed; the
    // other way round, one failure would skip the rest.
    if (m_options & fpPosition)
        ok = s->WriteString(path, kGeometry, QString::fromLatin1(m_form->saveGeometry().toBase64())) && ok;
    if (m_options & fpState) {
        // A window that is minimised but not also maximised is stored as normal, so 1 is never
        // written.
        const int state = m_form->isMaximized() ? kStateMaximized : kStateNormal;
        ok = s->WriteString(path, kState, QString::number(state)) && ok;
    }
    if (m_options & fpActiveControl) {
        // Only a named descendant can be found again by name. In any other case the old entry is
        // deleted, or the next restore would put the focus on a control from an earlier session.
        QWidget* focus = m_form->focusWidget();
        if (focus && focus != m_form && m_form->isAncestorOf(focus) && !focus->objectName().isEmpty())
            ok = s->WriteString(path, kActiveControl, focus->objectName()) && ok;
        else
            s->DeleteValue(path, kActiveControl);
    }
    ok = s->WriteString(path, kVersion, QString::number(Version)) && ok;
    // Properties and the callback come before Flush, so whatever they write to this storage goes
    // out together with the placement.
    SaveProps(*s, path);
    if (OnSavePlacement)
        OnSavePlacement();
    // Flush comes first in the expression so that the values that could be written are kept even
    // when another write failed; the result still reports that failure.
    return s->Flush() && ok;
}

void TFormPlacement::RestoreFormPlacement()
{
    if (m_loading)
        Loaded();
    // Set before anything can fail: eventFilter restores only while this is false and saves only
    // once it is true, so a first run with nothing stored must still allow the save at hiding.
    m_restored = true;
    const TAppStorage* s = Storage();
    if (!s || !m_form)
        return;
    const QString path = StoragePath();
    int version = 0;
    // A stored version other than Version rejects the whole placement, properties and callback
    // included. A missing one reads as 0 and so passes only when Version is 0, which makes raising
    // Version the way to drop old layouts.
    if (!readInt(s->ReadString(path, kVersion, QStringLiteral("0")), version) || version != Version)
        return;
    if (m_options & fpPosition) {
        // Decoding stops at the first bad character instead of skipping it. Missing text decodes
        // to empty data, which plausibleGeometry then refuses because the stream ends at once.
        const QByteArray text = s->ReadString(path, kGeometry, QString()).trimmed().toLatin1();
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        // restoreGeometry checks what it reads and changes nothing when the data is not its own
        if (decoded && plausibleGeometry(decoded.decoded) && m_form->restoreGeometry(decoded.decoded)) {
            // restoreGeometry also brings back a maximised or full-screen state, which is taken
            // off again when the state is not among the options.
            if (!(m_options & fpState))
                m_form->setWindowState(m_form->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            KeepOnScreen(m_form);
        }
    }
    if (m_options & fpState) {
        int state = kStateNormal;
        // a window never comes back minimised
        if (readInt(s->ReadString(path, kState, QString()), state)) {
            // Any stored number but 2 gives a normal window, 1 included. A full-screen flag is
            // left as it was.
            Qt::WindowStates ws = m_form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
            if (state == kStateMaximized)
                ws |= Qt::WindowMaximized;
            m_form->setWindowState(ws);
        }
    }
    if (m_options & fpActiveControl) {
        // The named control may be gone, disabled or unable to take the focus by now; the focus
        // then stays where it is.
        const QString name = s->ReadString(path, kActiveControl, QString());
        if (!name.isEmpty())
            if (auto* w = m_form->findChild<QWidget*>(name); w && w->focusPolicy() != Qt::NoFocus && w->isEnabled())
                w->setFocus();
    }
    RestoreProps(*s, path);
    if (OnRestorePlacement)
        OnRestorePlacement();
}

// Does nothing here; TFormStorage overrides it. SaveFormPlacement flushes afterwards, so an
// override only needs to write.
void TFormPlacement::SaveProps(TAppStorage&, const QString&)
{
}

// Reached only when the stored version matched, after geometry, state and focus have been put back
// and before OnRestorePlacement.
void TFormPlacement::RestoreProps(const TAppStorage&, const QString&)
{
}

bool TFormPlacement::eventFilter(QObject* Watched, QEvent* Event)
{
    // The filter acts on the events but passes them on, so the window still handles its own show
    // and hide. A hide before the first restore saves nothing, which keeps the design layout from
    // replacing the stored one.
    if (Watched == m_form && Active) {
        if (Event->type() == QEvent::Show && !m_restored)
            RestoreFormPlacement();
        // a spontaneous hide is the window minimised, not closed
        else if (Event->type() == QEvent::Hide && !Event->spontaneous() && m_restored)
            SaveFormPlacement();
    }
    return QObject::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------

TFormStorage::TFormStorage(QWidget* Owner) : TFormPlacement(Owner)
{
}

QObject* TFormStorage::target(const QString& Entry, QMetaProperty& Property) const
{
    // The last dot splits the entry: "Edit1.text" gives the object Edit1 and its property text.
    // Without a dot the index is -1, so the name is empty, mid(0) takes the whole entry as the
    // property, and the form itself is the target.
    const int dot = Entry.lastIndexOf(QLatin1Char('.'));
    const QString name = dot < 0 ? QString() : Entry.left(dot).trimmed();
    const QByteArray property = Entry.mid(dot + 1).trimmed().toLatin1();
    if (property.isEmpty() || !Form())
        return nullptr;
    // The form's own name is tested separately because findChild looks only at descendants.
    QObject* o = name.isEmpty() || name == Form()->objectName() ? Form() : Form()->findChild<QObject*>(name);
    const int index = o ? o->metaObject()->indexOfProperty(property.constData()) : -1;
    if (index < 0)
        return nullptr;
    // Property is filled only when an object is returned, so callers test the object first.
    Property = o->metaObject()->property(index);
    return o;
}

void TFormStorage::SaveProps(TAppStorage& Storage, const QString& Path)
{
    for (const QString& entry : std::as_const(StoredProps)) {
        QMetaProperty property;
        // The whole trimmed entry is the key, and RestoreProps must build it the same way. An
        // entry whose object or property does not exist is skipped.
        if (const QObject* o = target(entry, property))
            Storage.WriteString(Path, entry.trimmed(), SettingText(property.read(o)));
    }
}

void TFormStorage::RestoreProps(const TAppStorage& Storage, const QString& Path)
{
    // an absent value keeps the control as the window made it
    static const QString absent(QChar(1));
    for (const QString& entry : std::as_const(StoredProps)) {
        QMetaProperty property;
        QObject* o = target(entry, property);
        if (!o || !property.isWritable())
            continue;
        // The marker tells a missing value from a stored empty string, which is a proper value for
        // a text property.
        const QString text = Storage.ReadString(Path, entry.trimmed(), absent);
        QVariant value;
        if (text != absent && propertyValue(text, property.metaType(), value))
            property.write(o, value);
    }
}

// ---------------------------------------------------------------------------------------

QMargins WindowDecoration(const QWidget* Window)
{
    if (!Window)
        return {};
    // Null margins mean the window's decoration is not known, as before its first show.
    if (const QMargins m = DecorationOf(Window); !m.isNull())
        return m;
    // Until then the margins of another visible window or dialog serve as the estimate. Tool
    // windows and popups are passed over, since their frames can differ; with nothing to go by the
    // margins are zero.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == Window || !w->isVisible() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog))
            continue;
        if (const QMargins m = DecorationOf(w); !m.isNull())
            return m;
    }
    return {};
}

void CentreOnScreen(QWidget* Window)
{
    if (!Window)
        return;
    const QMargins m = WindowDecoration(Window);
    // The frame is what gets centred. On an area of 1920 x 1040 at (0, 0), an 800 x 600 window
    // with margins of 1, and 30 at the top, has a frame of 802 x 631; its corner is (559, 204) and
    // its inside starts at (560, 234).
    const QSize frame = Window->size() + QSize(m.left() + m.right(), m.top() + m.bottom());
    // The active window picks the screen; without one it is the screen at the origin.
    const QWidget* from = QApplication::activeWindow();
    const QRect area = AvailableScreenRect(from ? from->frameGeometry().center() : QPoint(0, 0));
    // placed by its inside: before the window manager has decorated it, a move would put the
    // inside where the decoration belongs, and the title bar would come out above the screen
    const QPoint corner(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2);
    Window->setGeometry(QRect(corner + QPoint(m.left(), m.top()), Window->size()));
}

void FitOnScreen(QWidget* Window, const QRect& Area)
{
    if (!Window)
        return;
    const QMargins m = WindowDecoration(Window);
    // pos() is the corner of the decoration (or, before it is known, where it is asked to be)
    const QSize outside(m.left() + m.right(), m.top() + m.bottom());
    const QRect area = Area.isValid() ? Area : AvailableScreenRect(QRect(Window->pos(), Window->size() + outside).center());
    // The inside may take what the decoration leaves of the area, but the minimum size is applied
    // last and wins, so a window with a large minimum can stay bigger than the screen. With an
    // area of 1024 x 768 and a decoration of 2 x 31, a 1200 x 700 window becomes 1022 x 700.
    const QSize fitting = Window->size().boundedTo(area.size() - outside).expandedTo(Window->minimumSize());
    if (fitting != Window->size())
        Window->resize(fitting);
    const QRect frame(Window->pos(), fitting + outside);
    const QRect fitted = FitRectInto(frame, area);
    if (fitted.topLeft() != frame.topLeft())
        Window->setGeometry(QRect(fitted.topLeft() + QPoint(m.left(), m.top()), fitting));  // by its inside, as above
}

void FitToContentsOnScreen(QWidget* Window)
{
    if (!Window)
        return;
    // Style, fonts and layout must be settled before the size hint is read, since a window not yet
    // shown may still have old values.
    Window->ensurePolished();
    if (QLayout* layout = Window->layout())
        layout->activate();
    // The window only grows to its contents here; a larger size is kept, and FitOnScreen cuts it
    // down if the screen requires it.
    const QSize need = Window->size().expandedTo(Window->minimumSizeHint());
    if (need != Window->size())
        Window->resize(need);
    FitOnScreen(Window);
}

TScreenFit::TScreenFit(QWidget* Window, std::function<void(QWidget*)> Place)
    : QObject(Window), m_window(Window), m_place(std::move(Place))
{
    if (m_window)
        m_window->installEventFilter(this);
}

bool TScreenFit::eventFilter(QObject* Watched, QEvent* Event)
{
    if (!m_window || !m_place)
        return QObject::eventFilter(Watched, Event);
    // (while the window manager takes the window, before it maps it, what the window system
    // tells of its frame is the frame half made: the window is placed once mapped)
    const auto placeIfPending = [this] {
        QWindow* w = m_window->windowHandle();
        if (m_pending && m_window->isVisible() && w && w->isExposed() && !DecorationOf(m_window).isNull()) {
            // Cleared before placing, because placing moves or resizes the window and those events
            // come back to this filter.
            m_pending = false;
            m_place(m_window);
        }
    };
    // The other object watched is the window's QWindow, followed from the first show on; only its
    // expose event matters here.
    if (Watched != m_window) {
        if (Event->type() == QEvent::Expose && Watched == m_window->windowHandle())
            placeIfPending();
        return QObject::eventFilter(Watched, Event);
    }
    switch (Event->type()) {
    case QEvent::Show:
        // (a spontaneous show is the window coming back from minimised: left where it was)
        if (!Event->spontaneous() && m_window->isWindow() && !m_window->isMaximized()) {
            // Placed at once with the margins known or estimated so far, then once more when the
            // real decoration is known, if it was not already.
            m_place(m_window);
            m_pending = DecorationOf(m_window).isNull();
            // The QWindow need not exist before the show, so it is watched from here. Doing this
            // at each show is harmless: Qt keeps one installation of the same filter.
            if (m_window->windowHandle())
                m_window->windowHandle()->installEventFilter(this);
        }
        break;
    // Any of these can be the first event after the frame becomes known, so each gives the pending
    // placement a chance.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        placeIfPending();
        break;
    case QEvent::Hide:
        // A window hidden before its frame was known has nothing left to wait for; the next show
        // decides anew.
        m_pending = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
}

TWindowState::TWindowState(QWidget* Window, QString Section)
    : QObject(Window), m_window(Window), m_section(std::move(Section)), m_placed(Window ? Window->pos() : QPoint())
{
    TApliParams* params = ApliParams();
    // Without settings no state is restored and no filter is installed. The initialiser has
    // already noted the window's position, so it should be placed before this object is made.
    if (!m_window || !params)
        return;
    m_window->installEventFilter(this);
    int state = kStateNormal;
    // a window never comes back minimised
    if (readInt(params->GetSectionValue(m_section, kState).toString(), state) && state == kStateMaximized)
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

bool TWindowState::eventFilter(QObject* Watched, QEvent* Event)
{
    // Once the window has been visible neither maximised nor full-screen, its normal geometry is a
    // real one, and NormalPos may rely on it.
    if (Watched == m_window && (Event->type() == QEvent::Show || Event->type() == QEvent::WindowStateChange) &&
        m_window->isVisible() && !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_shownNormal = true;
    return QObject::eventFilter(Watched, Event);
}

QPoint TWindowState::NormalPos() const
{
    // pos() is the corner of the frame, so every branch gives a frame corner.
    if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return m_window->pos();
    // never shown normal: its place is where it was put
    if (!m_shownNormal)
        return m_placed;
    // the normal geometry is the inside of the window: less its decoration as drawn now
    const QMargins m = WindowDecoration(m_window);
    // With a normal geometry starting at (101, 131), a left margin of 1 and a top margin of 31,
    // the result is (100, 100).
    return m_window->normalGeometry().topLeft() - QPoint(m.left(), m.top());
}

void TWindowState::Store() const
{
    if (TApliParams* params = ApliParams())
        params->SetSectionValue(m_section, kState, m_window->isMaximized() ? kStateMaximized : kStateNormal);
}

// ---------------------------------------------------------------------------------------

namespace {

// The sizes and dates of Qt's file list written again in Polish.
class TPolishFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& Index, int Role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Columns 1 and 3 of QFileSystemModel are the size and the modification date. Other
        // columns, other roles and any other source model pass through unchanged.
        if (Role != Qt::DisplayRole || !files || (Index.column() != 1 && Index.column() != 3))
            return QIdentityProxyModel::data(Index, Role);
        const QLocale polish(QLocale::Polish, QLocale::Poland);
        // The file model understands only its own indexes, so the proxy's index is mapped back
        // before the model is asked.
        const QModelIndex source = mapToSource(Index);
        if (Index.column() == 3)
            return polish.toString(files->lastModified(source), QLocale::ShortFormat);
        // folders show no size
        return files->isDir(source) ? QIdentityProxyModel::data(Index, Role) : QVariant(polish.formattedDataSize(files->size(source)));
    }
};

} // namespace

void UsePolishFileColumns(QFileDialog& Dialog)
{
    // (a dialog of the desktop has no list of Qt's)
    if (!Dialog.findChild<QTreeView*>(QStringLiteral("treeView")) || dynamic_cast<TPolishFileColumns*>(Dialog.proxyModel()))
        return;
    // The dialog is the proxy's parent and deletes it. The test above keeps a second call from
    // replacing a proxy already in place.
    Dialog.setProxyModel(new TPolishFileColumns(&Dialog));
}

// ---------------------------------------------------------------------------------------

TFontComboBox::TFontComboBox(QWidget* Parent) : QFontComboBox(Parent)
{
}

QString TFontComboBox::FontName() const
{
    // With no entry selected, as after SetFontName with an unknown name, the family of the current
    // font is given instead.
    return currentIndex() >= 0 ? currentText() : currentFont().family();
}

void TFontComboBox::SetFontName(const QString& Value)
{
    // The match is exact and case-sensitive, so "arial" does not find "Arial". No match gives -1,
    // which clears the selection.
    setCurrentIndex(findText(Value, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// ---------------------------------------------------------------------------------------

TFileNameEdit::TFileNameEdit(QWidget* Parent)
    : QWidget(Parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    m_button->setText(QStringLiteral("…"));
    m_button->setToolTip(QStringLiteral("Wybierz plik"));
    // A click on the button leaves the focus where it was, and the proxy below sends focus given
    // to the whole widget to the edit.
    m_button->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, [this] { DoDialog(); });
    // textChanged also fires for text set by the program, so SetFileName and an accepted dialog
    // call OnChange whenever the text really changes.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange();
    });
}

QString TFileNameEdit::FileName() const
{
    return m_edit->text().trimmed();
}

void TFileNameEdit::SetFileName(const QString& Value)
{
    m_edit->setText(Value);
}

bool TFileNameEdit::DoDialog()
{
    QFileDialog dialog(window(), DialogTitle);
    // Must come before UsePolishFileColumns, which finds the file list only in a dialog drawn by
    // Qt.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    UsePolishFileColumns(dialog);
    dialog.setAcceptMode(DialogKind == dkSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet, while opening requires an existing file.
    dialog.setFileMode(DialogKind == dkSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!Filter.isEmpty())
        dialog.setNameFilter(Filter);
    if (!DefaultExt.isEmpty())
        dialog.setDefaultSuffix(DefaultExt);
    const QString current = FileName();
    // The name already in the edit decides the folder, and InitialDir counts only when the edit is
    // empty. A relative name is resolved against the current directory.
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    } else if (!InitialDir.isEmpty()) {
        dialog.setDirectory(InitialDir);
    }
    // A cancelled dialog leaves the text untouched and calls no OnChange.
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    SetFileName(dialog.selectedFiles().constFirst());
    m_edit->setFocus();
    return true;
}

// ---------------------------------------------------------------------------------------

TTextListBox::TTextListBox(QWidget* Parent) : QListWidget(Parent)
{
    // Lines wider than the box are reached through a horizontal scroll bar that moves by pixels,
    // not by whole items.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}
