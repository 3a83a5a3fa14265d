/*
 * Puts the layout library behind reference-counted interfaces for a host program. A main object,
 * one for each interface version, registers layout texts by symbol and version; a set of forms
 * made from it owns the documents that its forms, fields and print windows work on. A new form
 * looks its layout up in the registry and asks the host for a missing one, then the loading of the
 * document calls back to have the definition parsed. Objects hold the object that made them, so
 * their plain pointers to it stay valid. Failures reach the host as result codes, nulls or entries
 * in the error list.
 */
#include "layoutlib/print/LibObjects.h"

#include "layoutlib/model/Kvd2Base.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"
#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/PdfSetupDialog.h"
#include "layoutlib/print/PrintDocument.h"
#include "layoutlib/print/frame/PrintForm.h"
#include "layoutlib/print/viewers/DocumentsEditor.h"

#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintDialog>
#include <QVBoxLayout>

#include <QDate>
#include <QDateTime>

#include <stdexcept>
#include <utility>

using namespace FormQel;

namespace formqel {

namespace {

// Runs the body of an interface method and turns its outcome into a result code. Bodies report a
// null out pointer by throwing, so one catch covers argument checks and failures of the library
// alike. What was written before a throw stays written, which is why getters reset their out
// values first.
template <class F>
HResult guarded(F&& Run)
{
    try {
        Run();
        return S_Ok;
    } catch (...) {
        // no exception crosses the library's interface: the result tells the host it failed
        return E_Unexpected;
    }
}

template <class Unit>
OleVariant ownedText(std::uint16_t Vt, const Unit* Data, qsizetype Size)
{
    return OwnedTextVariant(Vt, Data, std::size_t(Size));
}

bool sameGuid(const Guid& A, const Guid& B)
{
    return A == B;
}

// Windows' code page 1250 above 0x7F, for 8-bit texts of a host.
QString cp1250(const char* Data, qsizetype Size)
{
    // Indexed by the byte less 0x80, so the table has to keep its 128 entries: byte 0x80 takes
    // entry 0 and byte 0xFF entry 127.
    static const char16_t high[128] = {
        0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
        0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
        0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
        0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
        0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
        0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
        0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};
    QString out;
    out.reserve(Size);
    for (qsizetype i = 0; i < Size; ++i) {
        // The cast matters where char is signed: a byte above 0x7F would come out negative, pass
        // the test below and miss the table.
        const unsigned char c = static_cast<unsigned char>(Data[i]);
        out += c < 0x80 ? QChar(c) : QChar(high[c - 0x80]);
    }
    return out;
}

// Upper case unit by unit: the text keeps its length, so positions agree with the original.
QString upperSameLength(const QString& Text)
{
    // QString::toUpper may lengthen a text (a sharp s becomes SS); converting unit by unit cannot.
    // LoadRegisteredDefinition depends on this, as it cuts the original text at positions found in
    // the upper-case one.
    QString u = Text;
    for (QChar& c : u)
        c = c.toUpper();
    return u;
}

// The date a field's value stands for: a date, a date and time, or a day number (days since
// 30 December 1899).
QDate valueDate(const QVariant& V)
{
    switch (V.typeId()) {
    case QMetaType::QDate:
        return V.toDate();
    case QMetaType::QDateTime:
        return V.toDateTime().date();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: {
        const double days = V.toDouble();
        // Zero counts as no date rather than as the first day of the count, so Get_AsDateTime
        // reports an error for it.
        return days == 0 ? QDate() : NumberToDate(days);
    }
    default:
        return QDate();
    }
}

// "dd-mm-yyyy" with an optional time "hh:mm[:ss]".
QDateTime parseDateTime(const QString& Text)
{
    // For "05-03-2024 14:30" the text is cut at the first blank; the date part splits into 05, 03
    // and 2024 and the rest into 14 and 30, which gives 14:30:00. A step that fails returns an
    // invalid QDateTime, which Set_AsDateTime reports as error 1.
    const QString t = Text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const QStringList d = (blank < 0 ? t : t.left(blank)).split(QLatin1Char('-'));
    if (d.size() != 3)
        return QDateTime();
    bool ok1 = false, ok2 = false, ok3 = false;
    const int day = d[0].toInt(&ok1), month = d[1].toInt(&ok2), year = d[2].toInt(&ok3);
    // The length test refuses short years: "05-03-24" would otherwise be read as the year 24.
    if (!ok1 || !ok2 || !ok3 || d[2].size() != 4)
        return QDateTime();
    const QDate date(year, month, day);
    if (!date.isValid())
        return QDateTime();
    QTime time(0, 0);
    if (blank >= 0) {
        const QStringList h = t.mid(blank + 1).trimmed().split(QLatin1Char(':'));
        if (h.size() < 2 || h.size() > 3)
            return QDateTime();
        // Seconds left out stay 0. QTime checks the ranges afterwards, so 24:00 is refused
        // although both of its parts are numbers.
        int part[3] = {0, 0, 0};
        for (int i = 0; i < h.size(); ++i) {
            bool ok = false;
            part[i] = h[i].toInt(&ok);
            if (!ok)
                return QDateTime();
        }
        time = QTime(part[0], part[1], part[2]);
        if (!time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time);
}

class TSetFormsObject;
class TFormObject;

// For classes that derive from both TLibObject and an interface: the interface's counting methods
// and QueryInterface are forwarded to those of TLibObject, so the object has one count however it
// is reached. The dispatch methods do nothing but return 0; a host has to call the interface's own
// methods directly.
#define FORMQEL_IUNKNOWN_IDISPATCH                                                                                  \
    HResult QueryInterface(const Guid& Iid, void** Object) override { return TLibObject::QueryInterface(Iid, Object); } \
    std::uint32_t AddRef() override { return TLibObject::AddRef(); }                                                   \
    std::uint32_t Release() override { return TLibObject::Release(); }                                                 \
    HResult GetTypeInfoCount(std::int32_t*) override { return 0; }                                                    \
    HResult GetTypeInfo(std::int32_t, std::int32_t, void**) override { return 0; }                                     \
    HResult GetIDsOfNames(const Guid&, void*, std::int32_t, std::int32_t, void*) override { return 0; }                \
    HResult Invoke(std::int32_t, const Guid&, std::int32_t, std::uint16_t, void*, void*, void*, void*) override { return 0; }

// For a second interface kept as a member of its object. Identity and count belong to Owner, so a
// reference taken through the member keeps the whole object alive, and the member with it. Owner
// has to be set before the first call.
#define FORMQEL_TEAROFF_IUNKNOWN_IDISPATCH                                                                           \
    HResult QueryInterface(const Guid& Iid, void** Object) override { return Owner->QueryInterface(Iid, Object); }  \
    std::uint32_t AddRef() override { return Owner->AddRef(); }                                                     \
    std::uint32_t Release() override { return Owner->Release(); }                                                  \
    HResult GetTypeInfoCount(std::int32_t*) override { return 0; }                                                  \
    HResult GetTypeInfo(std::int32_t, std::int32_t, void**) override { return 0; }                                 \
    HResult GetIDsOfNames(const Guid&, void*, std::int32_t, std::int32_t, void*) override { return 0; }            \
    HResult Invoke(std::int32_t, const Guid&, std::int32_t, std::uint16_t, void*, void*, void*, void*) override { return 0; }

}  // namespace

// ---- texts and values ----------------------------------------------------------------------

QString OleText(const OleVariant& Value)
{
    // A null pointer or a length of 0 or less gives an empty text, as does a kind not listed here.
    // For wide texts Length counts 16-bit units, not bytes; 8-bit texts go through code page 1250.
    switch (Value.Vt) {
    case OleVariant::VtWideText:
        return Value.Text && Value.Length > 0 ? QString(reinterpret_cast<const QChar*>(Value.Text), Value.Length) : QString();
    case OleVariant::VtText:
        return Value.Text && Value.Length > 0 ? cp1250(static_cast<const char*>(Value.Text), Value.Length) : QString();
    case OleVariant::VtI4:
        return QString::number(Value.Int);
    case OleVariant::VtBool:
        return Value.Int ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString();
    }
}

QVariant OleValue(const OleVariant& Value)
{
    switch (Value.Vt) {
    case OleVariant::VtI4:
        return QVariant(int(Value.Int));
    case OleVariant::VtBool:
        return QVariant(Value.Int != 0);
    case OleVariant::VtWideText:
    case OleVariant::VtText:
        return QVariant(OleText(Value));
    default:
        return QVariant();
    }
}

OleVariant OleFromText(const QString& Text)
{
    return ownedText(OleVariant::VtWideText, reinterpret_cast<const char16_t*>(Text.utf16()), Text.size());
}

// Integers travel as VtI4, booleans as VtBool, and a value with no kind of its own here as text. A
// 64-bit number can go either way: 5 fits and becomes VtI4, while 3000000000 is above INT32_MAX,
// leaves the switch and goes out as the text "3000000000".
OleVariant OleFromValue(const QVariant& Value)
{
    OleVariant v;
    switch (Value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        v.Vt = OleVariant::VtI4;
        v.Int = Value.toInt();
        return v;
    case QMetaType::Bool:
        v.Vt = OleVariant::VtBool;
        // True is -1, as VARIANT_TRUE is in COM automation; a host may compare with exactly that
        // value.
        v.Int = Value.toBool() ? -1 : 0;
        return v;
    case QMetaType::LongLong: {
        const qlonglong n = Value.toLongLong();
        if (n >= INT32_MIN && n <= INT32_MAX) {
            v.Vt = OleVariant::VtI4;
            v.Int = std::int32_t(n);
            return v;
        }
        break;
    }
    case QMetaType::QDate:
        return OleFromText(Value.toDate().toString(QStringLiteral("dd-MM-yyyy")));
    default:
        break;
    }
    // A value that was not set stays an empty variant instead of becoming an empty text, so a host
    // can tell the two apart.
    if (!Value.isValid() || Value.isNull())
        return v;
    return OleFromText(Value.toString());
}

// ---- registration --------------------------------------------------------------------------

std::vector<TDefinitionElement> ScanDefinitionElements(const QString& U)
{
    // Looks for plain substrings in the upper-cased text U and does not parse it as XML. S moves
    // behind whatever was found last. For an element opened by FDEF S="A" V="1", with its angle
    // bracket at 0, the symbol starts at 9 and the version at 15, so the result holds A, 1 and a
    // ScanEnd of 15.
    std::vector<TDefinitionElement> found;
    const auto element = [&](qsizetype From) {
        // The long element name is tried first; the short one is looked for when no long one
        // follows From.
        const qsizetype p = U.indexOf(QLatin1String("<FORMDEFINITION"), From);
        return p >= 0 ? p : U.indexOf(QLatin1String("<FDEF"), From);
    };
    qsizetype P = element(0);
    while (P >= 0) {
        TDefinitionElement e;
        e.Begin = P;
        qsizetype S = P;
        // an opener is the attribute's name, "=" and a quotation mark; the first spelling wins
        const auto opener = [&](QLatin1String Long, QLatin1String Short) {
            for (QLatin1String name : {Long, Short}) {
                const qsizetype q = U.indexOf(name, S);
                if (q >= 0) {
                    S = q + name.size();
                    return true;
                }
            }
            return false;
        };
        if (opener(QLatin1String("SYMBOL=\""), QLatin1String("S=\""))) {
            const qsizetype close = U.indexOf(QLatin1Char('"'), S);
            // Without a closing quotation mark the symbol stays empty and the element is left out
            // of the result.
            if (close >= 0) {
                e.Symbol = U.mid(S, close - S);
                // S stands at the symbol's first character now, so the version is looked for
                // behind it: the symbol has to come before the version in the element.
                if (opener(QLatin1String("VERSION=\""), QLatin1String("V=\""))) {
                    const qsizetype end = U.indexOf(QLatin1Char('"'), S);
                    if (end >= 0)
                        e.Version = U.mid(S, end - S);
                }
            }
        }
        // an element without a symbol registers nothing and the scan moves past it
        if (S == P)
            ++S;
        // ScanEnd lies past the element's opening bracket in either case, so the next search
        // cannot find the same element again and loop for ever.
        e.ScanEnd = S;
        if (!e.Symbol.isEmpty())
            found.push_back(e);
        P = element(S);
    }
    return found;
}

TKVD2FormulDefinition* LoadRegisteredDefinition(const QString& Text, const QString& Symbol, const QString& Version)
{
    // Finds the element again in the whole registered text. Positions come from the upper-case
    // copy U and are applied to Text, so the definition keeps its letter case. Symbol and Version
    // are compared exactly with upper-cased ones and have to come in upper case. The caller owns
    // the definition returned; null means no such element, no closing tag or a definition that did
    // not load.
    const QString U = upperSameLength(Text);
    for (const TDefinitionElement& e : ScanDefinitionElements(U)) {
        if (e.Symbol != Symbol || e.Version != Version)
            continue;
        // The element ends at the first closing tag after ScanEnd, the long spelling being tried
        // before the short one. The 17 and 7 added below are the lengths of the two tags, so that
        // the piece cut out includes its own end.
        qsizetype end = U.indexOf(QLatin1String("</FORMDEFINITION>"), e.ScanEnd);
        if (end >= 0) {
            end += 17;
        } else {
            end = U.indexOf(QLatin1String("</FDEF>"), e.ScanEnd);
            // An element that is not closed is passed over; a later one with the same symbol and
            // version may still serve.
            if (end < 0)
                continue;
            end += 7;
        }
        // The piece cut from the larger text becomes a document of its own, with a prolog and a
        // single root element around it.
        const QString wrapped = QStringLiteral("<?xml version=\"1.0\" encoding=\"UNICODE\"?><root>") +
                                Text.mid(e.Begin, end - e.Begin) + QStringLiteral("</root>");
        // Ownership leaves this method on success alone; a false answer and an exception both lead
        // to the delete below.
        auto* def = new TKVD2FormulDefinition();
        try {
            if (def->LoadFromStrings(wrapped))
                return def;
        } catch (...) {
            // a definition that cannot be read is no definition: the caller is told by the null
        }
        delete def;
        return nullptr;
    }
    return nullptr;
}

// ---- the base of the exported objects ------------------------------------------------------

HResult TLibObject::QueryInterface(const Guid& Iid, void** Object)
{
    if (!Object)
        return E_Pointer;
    // The error interface is answered here for the derived classes, the others by the class's own
    // InterfaceFor. A pointer handed out is counted first, so the caller owes one Release; an
    // unknown interface leaves null in the out value.
    void* found = sameGuid(Iid, IID_ITarvikLibErrors) ? static_cast<ITarvikLibErrors*>(this) : InterfaceFor(Iid);
    *Object = found;
    if (!found)
        return E_NoInterface;
    TTarvikMainObject::AddRef();
    return S_Ok;
}

std::int32_t TLibObject::ErrorCount()
{
    try {
        return TTarvikMainObject::ErrorCount();
    } catch (...) {
        // no exception crosses the library's interface: no errors are counted for the host
        return 0;
    }
}

HResult TLibObject::ErrorsClear()
{
    return guarded([&] { TTarvikMainObject::ErrorsClear(); });
}

HResult TLibObject::GetErrorID(std::int32_t Index, std::int32_t* ID)
{
    if (ID)
        *ID = 0;
    return guarded([&] {
        if (!ID)
            throw std::invalid_argument("ID");
        // The number goes through a local, so a throw from the lookup leaves the host's value at
        // the 0 set above.
        int id = 0;
        TTarvikMainObject::GetErrorID(Index, id);
        *ID = id;
    });
}

// ---- forms footer ---------------------------------------------------------------------------

class TFormsFooter : public TLibObject, public IFormsFooter {
public:
    using TLibObject::TLibObject;
    FORMQEL_IUNKNOWN_IDISPATCH
    HResult Get_Text(OleVariant* Text) override
    {
        return guarded([&] {
            if (!Text)
                throw std::invalid_argument("Text");
            *Text = OleFromText(FText);
        });
    }
    HResult Set_Text(const OleVariant& Text) override
    {
        // A set of forms reads FText when it is made; a text set later is not passed on to sets
        // that exist already.
        return guarded([&] { FText = OleText(Text); });
    }
    QString FText;

protected:
    void* InterfaceFor(const Guid& Iid) override
    {
        // The cast names the interface before the pointer becomes void*. An object with several
        // bases holds them at different addresses, so returning plain this could make the host
        // call through the wrong method table. The classes below follow the same rule.
        return sameGuid(Iid, IID_IUnknown) || sameGuid(Iid, IID_IFormsFooter) ? static_cast<IFormsFooter*>(this) : nullptr;
    }
};

// ---- fields ---------------------------------------------------------------------------------

namespace {

// One field of a form, made by TFormObject::Get_Field. A symbol the form does not have still gives
// an object, with FFieldData null: reading then yields 0 or an empty value, writing does nothing,
// and the calls report success. Values are read and written at index 0.
class TFieldObject : public TLibObject, public IField_ver1_0 {
public:
    TFieldObject(TTarvikMainObject* Form, TKVD2CustomFieldData* Data) : TLibObject(Form), FFieldData(Data) {}
    FORMQEL_IUNKNOWN_IDISPATCH

    HResult Get_FieldValue(OleVariant* Value) override
    {
        return out(Value, [&] {
            // A missing field reads as the number 0 here, not as an empty variant as in the text
            // getters below.
            if (!FFieldData) {
                OleVariant zero;
                zero.Vt = OleVariant::VtI4;
                return zero;
            }
            return OleFromValue(FFieldData->GetValue(0));
        });
    }
    HResult Set_FieldValue(const OleVariant& Value) override
    {
        return guarded([&] {
            if (FFieldData)
                FFieldData->SetValue(0, OleValue(Value));
        });
    }
    HResult Get_AsDateTime(OleVariant* Text) override
    {
        return out(Text, [&] {
            if (!FFieldData)
                return OleVariant();
            const QDate d = valueDate(FFieldData->GetValue(0));
            // A value that is no date does not fail the call: the host gets S_Ok with an empty
            // variant and finds error 1 in the list.
            if (!d.isValid()) {
                AddError(1);
                return OleVariant();
            }
            return OleFromText(d.toString(QStringLiteral("dd-MM-yyyy")));
        });
    }
    HResult Set_AsDateTime(const OleVariant& Text) override
    {
        return guarded([&] {
            if (!FFieldData)
                return;
            const QString text = OleText(Text);
            const QDateTime t = parseDateTime(text);
            if (!t.isValid()) {
                AddError(1, {text});
                return;
            }
            // Midnight is stored as a plain date: "05-03-2024 00:00" becomes the date alone, while
            // "05-03-2024 14:30" is stored with its time. A time of midnight therefore cannot be
            // told from no time.
            if (t.time() == QTime(0, 0))
                FFieldData->SetValue(0, t.date());
            else
                FFieldData->SetValue(0, t);
        });
    }
    HResult Get_VisibleText(OleVariant* Text) override
    {
        return out(Text, [&] { return FFieldData ? OleFromText(FFieldData->GetValueVisible(0)) : OleVariant(); });
    }
    HResult Set_VisibleText(const OleVariant& Text) override
    {
        return guarded([&] {
            if (FFieldData)
                FFieldData->SetValueVisible(0, OleText(Text));
        });
    }
    HResult Get_Color(Cardinal* Color) override
    {
        if (Color)
            *Color = 0;
        return guarded([&] {
            if (!Color)
                throw std::invalid_argument("Color");
            *Color = FFieldData ? Cardinal(FFieldData->ParamForFieldData.DataColor) : 0;
        });
    }
    HResult Set_Color(Cardinal Color) override
    {
        return guarded([&] {
            if (FFieldData)
                FFieldData->ParamForFieldData.DataColor = TColor(Color);
        });
    }
    HResult Get_FontName(OleVariant* Name) override
    {
        return out(Name, [&] { return FFieldData ? OleFromText(FFieldData->ParamForFieldData.FontName) : OleVariant(); });
    }
    HResult Set_FontName(const OleVariant& Name) override
    {
        return guarded([&] {
            if (FFieldData)
                FFieldData->ParamForFieldData.FontName = OleText(Name);
        });
    }
    OleVariant Symbol() override
    {
        // The value itself is returned, not a result code, so guarded cannot serve here and an
        // exception becomes an empty variant.
        try {
            return FFieldData ? OleFromText(FFieldData->Symbol) : OleVariant();
        } catch (...) {
            // no exception crosses the library's interface: the result tells the host it failed
            return OleVariant();
        }
    }
    HResult Get_FontItalic(WordBool* Italic) override { return style(Italic, fsItalic); }
    HResult Set_FontItalic(WordBool Italic) override { return setStyle(Italic, fsItalic); }
    HResult Get_FontBold(WordBool* Bold) override { return style(Bold, fsBold); }
    HResult Set_FontBold(WordBool Bold) override { return setStyle(Bold, fsBold); }

protected:
    void* InterfaceFor(const Guid& Iid) override
    {
        return sameGuid(Iid, IID_IUnknown) || sameGuid(Iid, IID_IField_ver1_0) ? static_cast<IField_ver1_0*>(this) : nullptr;
    }

private:
    // Common path of the getters that return a variant: the out value is made empty first and
    // filled by Make afterwards, so a failed call leaves it empty. A null pointer ends as
    // E_Unexpected through the throw.
    template <class F>
    HResult out(OleVariant* Value, F&& Make)
    {
        if (Value)
            *Value = OleVariant();
        return guarded([&] {
            if (!Value)
                throw std::invalid_argument("out");
            *Value = Make();
        });
    }
    HResult style(WordBool* On, unsigned Style)
    {
        if (On)
            *On = WordFalse;
        return guarded([&] {
            if (!On)
                throw std::invalid_argument("out");
            *On = FFieldData && (FFieldData->ParamForFieldData.FontStyles & Style) ? WordTrue : WordFalse;
        });
    }
    HResult setStyle(WordBool On, unsigned Style)
    {
        return guarded([&] {
            if (!FFieldData)
                return;
            unsigned& styles = FFieldData->ParamForFieldData.FontStyles;
            // Changes the one bit of Style and keeps the others: with bold set and italic turned
            // on, both are set afterwards.
            styles = On ? (styles | Style) : (styles & ~Style);
        });
    }

    KRef<TKVD2CustomFieldData> FFieldData;
};

}  // namespace

// ---- print windows --------------------------------------------------------------------------

namespace {

// The object a host shows the print window through. The window is made on first need and
// frees itself once closed; the object then forgets it, and a later Show makes a new one.
class TPrintWindowObject : public TLibObject, public IPrintWindow_ver1_0 {
public:
    // The base holds Set for the life of this object. That keeps the documents behind FFormuls
    // alive, since the set deletes them in its destructor.
    TPrintWindowObject(TTarvikMainObject* Set, TKVD2VCLFormuls* Formuls, TMainObject* Main)
        : TLibObject(Set), FFormuls(Formuls), FMain(Main), FVersion11(Main->Version11())
    {
        FV11.Owner = this;
    }
    ~TPrintWindowObject() override
    {
        // the host let go of a window still open: it goes without a close query or notice
        if (TPrintForm* form = FForm.data()) {
            // The callbacks capture this object and call the host, so they are cut before the
            // delete. Otherwise the form's destruction could run FormDestroyed on an object that
            // is itself being destroyed.
            FForm = nullptr;
            form->OnCloseQuery = nullptr;
            form->OnDestroy = nullptr;
            delete form;
        }
    }
    FORMQEL_IUNKNOWN_IDISPATCH

    HResult Show(WordBool Modal) override
    {
        // The argument alone chooses between modes 1 and 0 here; the stored show mode serves the
        // Show of version 1.1.
        return guarded([&] { ShowByMode(Modal ? 1 : 0); });
    }
    Cardinal WindowHandle() override
    {
        try {
            // Asking for the handle makes the window when there is none, without showing it. winId
            // has Qt create the native window, so the handle exists before the first Show.
            return Cardinal(EnsureForm()->winId());
        } catch (...) {
            // no exception crosses the library's interface: the host gets no window handle
            return 0;
        }
    }
    HResult Get_DefaultAction(OleEnum* Action) override
    {
        if (Action)
            *Action = FDefaultAction;
        return Action ? S_Ok : E_Unexpected;
    }
    HResult Set_DefaultAction(OleEnum Action) override
    {
        // A value outside 0 to 2 is kept and read back by the host, but ApplyDefaultAction does
        // not pass it to the frame.
        FDefaultAction = Action;
        ApplyDefaultAction();
        return S_Ok;
    }
    HResult Get_PrintTitle(OleVariant* Title) override
    {
        if (Title)
            *Title = OleVariant();
        return guarded([&] {
            if (!Title)
                throw std::invalid_argument("Title");
            *Title = OleFromText(FPrintTitle);
        });
    }
    HResult Set_PrintTitle(const OleVariant& Title) override
    {
        return guarded([&] {
            // Kept here as well as in the form, so that a window made later, or made again after
            // closing, starts with the same title.
            FPrintTitle = OleText(Title);
            if (FForm)
                FForm->SetPrintTitle(FPrintTitle);
        });
    }
    IPrintWindow_ver1_1* Interface11() { return &FV11; }
    TPrintForm* Form() const { return FForm.data(); }

    OleEnum FDefaultAction = 0;
    QString FPrintTitle;
    OleEnum FShowMode = 0;
    Cardinal FParentWindowHandle = 0;

    // Without a parent handle the stored mode does not count, not even 1 for modal: the version
    // 1.1 Show then opens a modeless window.
    OleEnum ShowMode() const { return FParentWindowHandle ? FShowMode : 0; }

    // 0 modeless, 1 modal, 2 a borderless child at 0,0 of the parent window, 3 a sub-window of
    // the parent's MDI area (modeless without one); anything else shows nothing.
    void ShowByMode(OleEnum Mode)
    {
        // Refused before EnsureForm, so that a mode out of range does not leave a hidden window
        // behind.
        if (Mode < 0 || Mode > 3)
            return;
        TPrintForm* form = EnsureForm();
        switch (Mode) {
        case 1:
            LibDialogRunner()(*form);
            break;
        case 2:
            form->move(0, 0);
            form->show();
            // a dialog shown inside another window is placed by the dialog's own rules: the
            // embedded window stands at the parent's corner whatever its size
            form->move(0, 0);
            break;
        case 3:
            if (auto* area = mdiAreaOf(QWidget::find(WId(FParentWindowHandle)))) {
                // A form already placed in a sub-window has a parent. The test keeps a second Show
                // from wrapping it again; it is just shown.
                if (!form->parentWidget())
                    area->addSubWindow(form)->show();
                form->show();
                break;
            }
            form->show();
            break;
        default:
            form->show();
            break;
        }
    }

protected:
protected:
    void* InterfaceFor(const Guid& Iid) override
    {
        // IUnknown gives the version 1.0 pointer in both versions, so the object has one identity.
        // The version 1.1 interface is given out only when the main object is of that version.
        if (sameGuid(Iid, IID_IUnknown) || sameGuid(Iid, IID_IPrintWindow_ver1_0))
            return static_cast<IPrintWindow_ver1_0*>(this);
        if (FVersion11 && sameGuid(Iid, IID_IPrintWindow_ver1_1))
            return static_cast<IPrintWindow_ver1_1*>(&FV11);
        return nullptr;
    }

private:
    // The version 1.1 face of the same window object. Its Show takes no argument and uses the
    // stored mode, where version 1.0 takes Modal, so the two stand as separate interfaces; the
    // work is done by the owner's methods and fields.
    struct V11 : IPrintWindow_ver1_1 {
        TPrintWindowObject* Owner = nullptr;
        FORMQEL_TEAROFF_IUNKNOWN_IDISPATCH
        HResult Show() override
        {
            return guarded([&] { Owner->ShowByMode(Owner->ShowMode()); });
        }
        Cardinal WindowHandle() override { return Owner->WindowHandle(); }
        HResult Get_DefaultAction(OleEnum* A) override { return Owner->Get_DefaultAction(A); }
        HResult Set_DefaultAction(OleEnum A) override { return Owner->Set_DefaultAction(A); }
        HResult Get_PrintTitle(OleVariant* T) override { return Owner->Get_PrintTitle(T); }
        HResult Set_PrintTitle(const OleVariant& T) override { return Owner->Set_PrintTitle(T); }
        HResult Get_ShowMode(OleEnum* M) override
        {
            if (!M)
                return E_Unexpected;
            *M = Owner->FParentWindowHandle ? Owner->FShowMode : 0;
            return S_Ok;
        }
        HResult Set_ShowMode(OleEnum M) override
        {
            Owner->FShowMode = M;
            return S_Ok;
        }
        HResult Get_ParentWindowHandle(Cardinal* H) override
        {
            if (!H)
                return E_Unexpected;
            *H = Owner->FParentWindowHandle;
            return S_Ok;
        }
        HResult Set_ParentWindowHandle(Cardinal H) override
        {
            Owner->FParentWindowHandle = H;
            return S_Ok;
        }
    };
    static QMdiArea* mdiAreaOf(QWidget* W)
    {
        // The walk starts with W itself, so the handle may be that of the MDI area or of a widget
        // inside it. A null W gives null, and ShowByMode falls back to a modeless window.
        for (; W; W = W->parentWidget())
            if (auto* area = qobject_cast<QMdiArea*>(W))
                return area;
        return nullptr;
    }

    void ApplyDefaultAction()
    {
        // Does nothing while there is no window; EnsureForm calls it again once the frame exists.
        // The range test keeps the cast within 0 to 2.
        if (FForm && FDefaultAction >= 0 && FDefaultAction <= 2)
            FForm->PrinterFrame()->SetDefaultPrintAction(TDefaultPrintAction(FDefaultAction));
    }

    TPrintForm* EnsureForm()
    {
        if (FForm)
            return FForm.data();
        FMain->EnsureApplicationHandle();
        // QWidget::find knows the widgets of this process alone: for another handle it returns
        // null and the window becomes a top-level one. Whether the form is embedded is settled
        // here, so switching to or from mode 2 while it is open takes effect after it has been
        // closed and made again.
        QWidget* parent = FVersion11 && FParentWindowHandle ? QWidget::find(WId(FParentWindowHandle)) : nullptr;
        const bool embedded = parent && ShowMode() == 2;
        auto* form = new TPrintForm(embedded ? parent : nullptr, embedded);
        // Stored before the calls below because ApplyDefaultAction reaches the frame through
        // FForm.
        FForm = form;
        form->OnCloseQuery = [this] { return CloseQuery(); };
        form->OnDestroy = [this] { FormDestroyed(); };
        TKVD2VCLCustomPrinterFrame* frame = form->PrinterFrame();
        // Connected before SetFormuls, so that print data wanted while the frame takes over the
        // documents can already come from the host.
        frame->OnDataTransfer = [this](const QString& ID, QByteArray& Data, TDataTransferType Type, TDataTransferAction Action) {
            DataTransfer(ID, Data, Type, Action);
        };
        frame->SetFormuls(FFormuls);
        // stored corrections that did not read: the window opens, the host may read why
        for (const QString& e : frame->CorrectionErrors)
            AddError(3, {e});
        form->SetPrintTitle(FPrintTitle);
        ApplyDefaultAction();
        return form;
    }

    // The host keeps the print data: profiles, per-form setups and corrections.
    void DataTransfer(const QString& ID, QByteArray& Data, TDataTransferType Type, TDataTransferAction Action)
    {
        // Without a host nothing is kept: a load leaves Data as it was, and a save or a delete
        // passes without effect or error.
        IFeedBack* host = FMain->FeedBackIntf();
        if (!host)
            return;
        const auto kind = std::uint8_t(Type);
        // the texts handed in are ours to free, the value handed out is ours to clear
        struct Owned {
            OleVariant V;
            ~Owned() { VariantClear(&V); }
        } id{OleFromText(ID)};
        switch (Action) {
        case dta_Load: {
            Owned value{};
            const HResult r = host->LoadData(id.V, kind, &value.V);
            // Bytes travel as text with one Latin-1 character for a byte, so this conversion
            // undoes the one made when saving. A load the host fails counts as no stored data.
            Data = r < 0 ? QByteArray() : OleText(value.V).toLatin1();
            break;
        }
        case dta_Save: {
            const Owned data{OleFromText(QString::fromLatin1(Data))};
            host->SaveData(id.V, kind, data.V);
            break;
        }
        // A failed load merely gives empty data, but a failed delete is raised as an error,
        // because the stored settings are still there.
        case dta_Delete:
            if (host->DeleteData(id.V, kind) < 0)
                throw EPrintError(QStringLiteral("Nie udało się usunąć zapisanych ustawień wydruku (%1).").arg(ID));
            break;
        }
    }

    // Version 1.1 asks the host; the object keeps itself alive until the window is gone.
    bool CloseQuery()
    {
        if (!FVersion11)
            return true;
        // Taken before the host is asked, since the host may drop its own reference during the
        // call. A refusal or a failure gives it back at once. On consent it is kept and noted in
        // FSelfHeld, and FormDestroyed releases it after the host has been told of the closing.
        TTarvikMainObject::AddRef();
        WordBool can = WordTrue;
        HResult r = S_Ok;
        // With no version 1.1 host listening, r and can keep their starting values and the window
        // may close.
        if (IMainEvents_v1_1* host = FMain->Events())
            r = host->CloseQuery(static_cast<IPrintWindow_ver1_0*>(this), &can);
        if (r < 0 || !can) {
            TTarvikMainObject::Release();
            if (r < 0)
                throw EPrintError(QStringLiteral("Program nie pozwolił zamknąć okna wydruku."));
            return false;
        }
        FSelfHeld = true;
        return true;
    }

    void FormDestroyed()
    {
        // Cleared before the host is told, so that a Show called from inside Closed makes a new
        // window instead of using the one being destroyed.
        FForm = nullptr;
        if (!FVersion11)
            return;
        if (IMainEvents_v1_1* host = FMain->Events())
            host->Closed(static_cast<IPrintWindow_ver1_0*>(this));
        if (FSelfHeld && RefCount() > 0) {
            FSelfHeld = false;
            TTarvikMainObject::Release();  // may free the object: nothing after this
        }
    }

    // Neither of these two pointers is owned or counted here: the set, held by the base, owns the
    // documents and in turn holds the main object.
    TKVD2VCLFormuls* FFormuls;
    TMainObject* FMain;
    // An embedded form can also be deleted together with its parent widget; the QPointer then
    // turns null by itself and EnsureForm makes a new form.
    QPointer<TPrintForm> FForm;
    bool FSelfHeld = false;
    bool FVersion11;
    V11 FV11;
};

}  // namespace

// ---- sets and forms -------------------------------------------------------------------------

namespace {

// Owns the documents of its forms in FVCLFormuls and makes the form and print window objects that
// work on them. Versions 1.0 and 1.1 and the batch interface are faces of one object with one
// count. NewForm and NewPrintWindow of either version end in MakeForm and MakePrintWindow, which
// let exceptions through; the callers catch them.
class TSetFormsObject : public TLibObject, public ISetForms_ver1_0 {
public:
    explicit TSetFormsObject(TMainObject* Main);
    ~TSetFormsObject() override;
    FORMQEL_IUNKNOWN_IDISPATCH

    IForm_ver1_0* NewForm(const OleVariant& FormSymbol) override;
    IPrintWindow_ver1_0* NewPrintWindow() override;

    TFormObject* MakeForm(const OleVariant& FormSymbol);
    TPrintWindowObject* MakePrintWindow();
    TKVD2VCLFormuls* VCLFormuls() const { return FVCLFormuls; }
    TMainObject* Main() const { return FMain; }
    ISetForms_ver1_1* Interface11() { return &FV11; }

protected:
    void* InterfaceFor(const Guid& Iid) override
    {
        if (sameGuid(Iid, IID_IUnknown) || sameGuid(Iid, IID_ISetForms_ver1_0))
            return static_cast<ISetForms_ver1_0*>(this);
        if (FMain->Version11() && sameGuid(Iid, IID_ISetForms_ver1_1))
            return static_cast<ISetForms_ver1_1*>(&FV11);
        // Given out whatever the version of the main object, unlike the version 1.1 interface
        // above.
        if (sameGuid(Iid, IID_IFormQelBatchSet))
            return static_cast<IFormQelBatchSet*>(&FBatch);
        return nullptr;
    }

private:
    struct Batch : IFormQelBatchSet {
        TSetFormsObject* Owner = nullptr;
        HResult QueryInterface(const Guid& Iid, void** Object) override { return Owner->QueryInterface(Iid, Object); }
        std::uint32_t AddRef() override { return Owner->AddRef(); }
        std::uint32_t Release() override { return Owner->Release(); }
        HResult PrintSheetsToPdf(const QString& Sheets, WordBool DualPages, WordBool Separate, const QString& Title,
                                 const QString& FileName, QString* Error) override;
        HResult ShowDocumentsEditor(std::int32_t Columns, const QString& Shot, WordBool Wait) override;
    };
    void DoGetFormulDefinition(const QString& Symbol, const QString& Version, TKVD2FormulDefinition*& Definition);

    struct V11 : ISetForms_ver1_1 {
        TSetFormsObject* Owner = nullptr;
        FORMQEL_TEAROFF_IUNKNOWN_IDISPATCH
        IForm_ver1_1* NewForm(const OleVariant& FormSymbol) override;
        IPrintWindow_ver1_1* NewPrintWindow() override;
    };

    TMainObject* FMain;
    TKVD2VCLFormuls* FVCLFormuls = nullptr;
    V11 FV11;
    Batch FBatch;
};

// One form of a set, tied to its document by FID alone. The document is looked up anew when it is
// needed and not kept as a pointer, so a form whose document has left the set reads as empty texts
// and ignores writes instead of touching freed memory.
class TFormObject : public TLibObject, public IForm_ver1_1 {
public:
    TFormObject(TSetFormsObject* Set, const OleVariant& FormSymbol)
        : TLibObject(Set), FFormSymbol(OleText(FormSymbol)), FID(NewUniqueID()), FSetForms(Set)
    {
    }
    FORMQEL_IUNKNOWN_IDISPATCH

    HResult Get_FormSymbol(OleVariant* Symbol) override
    {
        return textOut(Symbol, [&] { return FFormSymbol; });
    }
    HResult Get_Title(OleVariant* Title) override
    {
        return textOut(Title, [&] { return document() ? document()->Title : QString(); });
    }
    HResult Set_Title(const OleVariant& Title) override
    {
        return guarded([&] {
            if (TKVD2FormulData* d = document())
                d->Title = OleText(Title);
        });
    }
    HResult Get_TitleShort(OleVariant* Title) override
    {
        return textOut(Title, [&] { return document() ? document()->TitleShort : QString(); });
    }
    HResult Set_TitleShort(const OleVariant& Title) override
    {
        return guarded([&] {
            if (TKVD2FormulData* d = document())
                d->TitleShort = OleText(Title);
        });
    }
    HResult Get_Field(const OleVariant& Symbol, IField_ver1_0** Field) override
    {
        if (Field)
            *Field = nullptr;
        return guarded([&] {
            if (!Field)
                throw std::invalid_argument("Field");
            TKVD2FormulData* d = document();
            TKVD2CustomFieldData* data = d ? d->FieldDataList().ItemBySymbol(OleText(Symbol)) : nullptr;
            auto* field = new TFieldObject(this, data);
            // This reference is the host's, which has to release the field; the field in turn
            // holds this form through its base.
            field->TTarvikMainObject::AddRef();
            *Field = field;
        });
    }
    HResult Get_MainSetForms(ISetForms_ver1_1** Set) override
    {
        if (Set)
            *Set = nullptr;
        return guarded([&] {
            if (!Set)
                throw std::invalid_argument("Set");
            // The interface handed out is a member of the set and has no count of its own, so the
            // reference is taken on the set itself. The host's Release through the member is
            // forwarded to the same count.
            FSetForms->AddRef();
            *Set = FSetForms->Interface11();
        });
    }
    const QString& ID() const { return FID; }

protected:
    void* InterfaceFor(const Guid& Iid) override
    {
        if (sameGuid(Iid, IID_IUnknown) || sameGuid(Iid, IID_IForm_ver1_0))
            return static_cast<IForm_ver1_0*>(this);
        if (FSetForms->Main()->Version11() && sameGuid(Iid, IID_IForm_ver1_1))
            return static_cast<IForm_ver1_1*>(this);
        return nullptr;
    }

private:
    TKVD2FormulData* document() const { return FSetForms->VCLFormuls()->FormulDataByID(FID); }
    template <class F>
    HResult textOut(OleVariant* Value, F&& Text)
    {
        if (Value)
            *Value = OleVariant();
        return guarded([&] {
            if (!Value)
                throw std::invalid_argument("out");
            *Value = OleFromText(Text());
        });
    }

    QString FFormSymbol;
    QString FID;
    TSetFormsObject* FSetForms;
};

TSetFormsObject::TSetFormsObject(TMainObject* Main) : TLibObject(Main), FMain(Main)
{
    // Both members forward their calls to Owner, so the links are made before the object can be
    // handed out.
    FV11.Owner = this;
    FBatch.Owner = this;
    FVCLFormuls = new TKVD2VCLFormuls();
    // Called back when the documents need a layout's definition. The documents are deleted in this
    // object's destructor, so the callback does not outlive the pointer it captures.
    FVCLFormuls->OnGetFormulDefinition = [this](TKVD2VCLFormuls*, const QString& Symbol, const QString& Version,
                                                TKVD2FormulDefinition*& Definition) {
        DoGetFormulDefinition(Symbol, Version, Definition);
    };
    if (TFormsFooter* footer = Main->Footer())
        FVCLFormuls->SetFooterText(footer->FText);
}

TSetFormsObject::~TSetFormsObject()
{
    delete FVCLFormuls;
    FVCLFormuls = nullptr;
}

TFormObject* TSetFormsObject::MakeForm(const OleVariant& FormSymbol)
{
    // Finds the layout by its symbol, asks the host for it when it is missing, and loads a new
    // document under the new form's ID. Null is returned when the host did not register the layout
    // during the request or when the loading failed. A host that fails the request makes
    // RequestDefinition throw, which NewForm turns into null as well.
    const QString symbol = OleText(FormSymbol);
    QString key = FMain->FindKeyBySymbol(symbol);
    if (key.isEmpty() && FMain->FeedBackIntf()) {
        FMain->RequestDefinition(symbol);
        key = FMain->FindKeyBySymbol(symbol);
    }
    if (key.isEmpty())
        return nullptr;
    // A key is the symbol, an equals sign and the version: from A=1 this takes the 1. For a symbol
    // registered in several versions, the first key in the registry's order decides.
    const QString version = key.mid(key.indexOf(QLatin1Char('=')) + 1);
    auto* form = new TFormObject(this, FormSymbol);
    // On success this reference passes to the host; on failure the Release below gives it back.
    form->TTarvikMainObject::AddRef();
    TKVD2Formuls* formuls = FVCLFormuls->Formuls();
    // Emptied first, so that the errors copied below come from this loading alone. They go into
    // the list as error 3 even when the form is made, so a host can learn of partial trouble.
    formuls->ClearErrors();
    const bool loaded = FVCLFormuls->LoadFromStrings(
        TKVD2FormulData::MakeDocDataXML(form->ID(), symbol, version, QString(), QString(), QString(), QString()));
    for (const QString& e : formuls->ErrorsList())
        AddError(3, {e});
    // A good answer from the loader is not enough: without a document under this ID the form would
    // read as empty and ignore writes.
    if (!loaded || !FVCLFormuls->FormulDataByID(form->ID())) {
        form->TTarvikMainObject::Release();
        return nullptr;
    }
    return form;
}

IForm_ver1_0* TSetFormsObject::NewForm(const OleVariant& FormSymbol)
{
    try {
        return MakeForm(FormSymbol);
    } catch (...) {
        // no exception crosses the library's interface: the result tells the host it failed
        return nullptr;
    }
}

TPrintWindowObject* TSetFormsObject::MakePrintWindow()
{
    // From here on a host that gave no application handle can no longer set one, even if the
    // window is not shown yet.
    FMain->EnsureApplicationHandle();
    auto* window = new TPrintWindowObject(this, FVCLFormuls, FMain);
    window->TTarvikMainObject::AddRef();
    return window;
}

IPrintWindow_ver1_0* TSetFormsObject::NewPrintWindow()
{
    try {
        return MakePrintWindow();
    } catch (...) {
        // no exception crosses the library's interface: the result tells the host it failed
        return nullptr;
    }
}

IForm_ver1_1* TSetFormsObject::V11::NewForm(const OleVariant& FormSymbol)
{
    try {
        return Owner->MakeForm(FormSymbol);
    } catch (...) {
        // no exception crosses the library's interface: the result tells the host it failed
        return nullptr;
    }
}

IPrintWindow_ver1_1* TSetFormsObject::V11::NewPrintWindow()
{
    try {
        // The reference MakePrintWindow took on the object is the one the host later releases
        // through this interface, as the member forwards its counting.
        return Owner->MakePrintWindow()->Interface11();
    } catch (...) {
        // no exception crosses the library's interface: the result tells the host it failed
        return nullptr;
    }
}

HResult TSetFormsObject::Batch::PrintSheetsToPdf(const QString& Sheets, WordBool DualPages, WordBool Separate,
                                                const QString& Title, const QString& FileName, QString* Error)
{
    // Cleared first, so that the text is empty after a success and after an exception that carries
    // no message.
    if (Error)
        Error->clear();
    try {
        auto* pdf = new TTARVIKLIBPDFPrinter();
        pdf->OpenFolderAfterSave = false;
        pdf->SetPDFFileName(FileName);
        PrintSheets(Owner->FVCLFormuls, pdf, Sheets, DualPages != 0, Separate != 0, Title);
        return S_Ok;
    } catch (const EPrintError& e) {
        if (Error)
            *Error = e.Text();
    } catch (const std::exception& e) {
        if (Error)
            *Error = QString::fromUtf8(e.what());
    } catch (...) {
        // no exception crosses the library's interface: E_Unexpected below, with no text known
    }
    return E_Unexpected;
}

HResult TSetFormsObject::Batch::ShowDocumentsEditor(std::int32_t Columns, const QString& Shot, WordBool Wait)
{
    try {
        auto* window = new QWidget();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Dokumenty"));
        auto* editor = new TKVD2VCLCustomDocumentsEditor(window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(editor);
        editor->SetFormuls(Owner->FVCLFormuls);
        editor->Scale = -1;
        // A number outside the range is moved to its nearer end: 0 gives 1 column and 12 gives 8.
        editor->ColumnPageCount = std::clamp(Columns, 1, 8);
        window->resize(900, 700);
        // WA_DeleteOnClose frees the window when it is closed, which may happen while events are
        // handled below. The pointer then turns null, and close is not called on a freed window.
        QPointer<QWidget> alive(window);
        window->show();
        editor->UpdatePanels();
        editor->UpdatePanelsPosition();
        // Lets pending layout and paint events run, so that the picture taken below shows the
        // panels in place.
        QCoreApplication::processEvents();
        if (!Shot.isEmpty() && !window->grab().save(Shot))
            return E_Unexpected;
        if (Wait) {
            QEventLoop loop;
            // Closing the window destroys it, and its destruction ends the loop; until then this
            // call does not return to the host.
            QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
            loop.exec();
        } else if (alive) {
            // Without Wait the window lives just long enough for the picture and is closed again.
            window->close();
        }
        return S_Ok;
    } catch (...) {
        // no exception crosses the library's interface: the result tells the host it failed
        return E_Unexpected;
    }
}

void TSetFormsObject::DoGetFormulDefinition(const QString& Symbol, const QString& Version, TKVD2FormulDefinition*& Definition)
{
    // Runs inside the loading of a document. Symbol and version must both match a key here, while
    // MakeForm searches by symbol alone. When the layout stays unknown, Definition is left as it
    // came; otherwise it receives a new definition that passes to the receiver, or null if the
    // registered text could not be read.
    const QString key = Symbol + QLatin1Char('=') + Version;
    const TRFormsDefs* found = FMain->FindKey(key);
    if (!found && FMain->FeedBackIntf()) {
        FMain->RequestDefinition(Symbol);  // a failing host ends the loading of the document
        found = FMain->FindKey(key);
    }
    if (found && found->DataType == 1)
        Definition = LoadRegisteredDefinition(found->Data, Symbol, Version);
}

}  // namespace

// ---- main objects ---------------------------------------------------------------------------

namespace {

// The main objects of the process, one for each version, made on first demand by MainObject. Each
// pointer stands for one counted reference, which DropMainObjects gives back.
struct TMainObjects {
    TMainObject* V10 = nullptr;
    TMainObject* V11 = nullptr;
    ~TMainObjects()
    {
        DropMainObjects();
        RemoveMailedPdfFiles();  // mailed files stay readable until the library goes
    }
};

TMainObjects& mainObjects()
{
    // the list of live objects is made first, so that it is freed after the main objects
    static const int liveListFirst = TTarvikMainObject::LiveObjectCount();
    Q_UNUSED(liveListFirst);
    static TMainObjects objects;
    return objects;
}

}  // namespace

TMainObject::TMainObject(bool Version11) : TLibObject(nullptr), FVersion11(Version11)
{
    FV11.Owner = this;
    FBatch.Owner = this;
}

TMainObject::~TMainObject()
{
    ReleaseFooter();
    // Setting no host gives back the reference held on the last one.
    SetFeedBack(nullptr);
}

void TMainObject::ReleaseFooter()
{
    // The member is emptied before the Release: freeing the footer drops its hold on this object
    // too, so nothing of the object may be touched afterwards.
    if (TFormsFooter* footer = std::exchange(FFormsFooter, nullptr))
        footer->TTarvikMainObject::Release();
}

void* TMainObject::InterfaceFor(const Guid& Iid)
{
    // COM requires the same IUnknown pointer for the whole life of an object. Which interface
    // supplies it depends on the version, and that is fixed at construction, so repeated queries
    // agree.
    if (sameGuid(Iid, IID_IUnknown))
        return FVersion11 ? static_cast<void*>(static_cast<IMain_ver1_1*>(&FV11)) : static_cast<IMain_ver1_0*>(this);
    if (sameGuid(Iid, IID_IMain_ver1_0))
        return static_cast<IMain_ver1_0*>(this);
    if (FVersion11 && sameGuid(Iid, IID_IMain_ver1_1))
        return static_cast<IMain_ver1_1*>(&FV11);
    if (sameGuid(Iid, IID_IFormQelBatchMain))
        return static_cast<IFormQelBatchMain*>(&FBatch);
    return nullptr;
}

HResult TMainObject::BatchMain::FormDefinitionKey(std::int32_t Index, QString* Key)
{
    return guarded([&] {
        // An index out of range gives an empty text and still succeeds. The index counts keys in
        // their sorted order, not in the order of registration, so it may point at another key
        // once more layouts are registered.
        if (!Key)
            throw std::invalid_argument("Key");
        *Key = Index >= 0 && Index < int(Owner->FFormDefs.size()) ? std::next(Owner->FFormDefs.begin(), Index)->first : QString();
    });
}

ISetForms_ver1_0* TMainObject::NewSetForms()
{
    try {
        auto* set = new TSetFormsObject(this);
        // The reference taken here is the host's to release; the set itself holds this main object
        // through its base.
        set->TTarvikMainObject::AddRef();
        return set;
    } catch (...) {
        // no exception crosses the library's interface: the result tells the host it failed
        return nullptr;
    }
}

ISetForms_ver1_1* TMainObject::V11::NewSetForms()
{
    try {
        auto* set = new TSetFormsObject(Owner);
        set->TTarvikMainObject::AddRef();
        return set->Interface11();
    } catch (...) {
        // no exception crosses the library's interface: the result tells the host it failed
        return nullptr;
    }
}

std::int32_t TMainObject::RegisterFormsDefinitionsFromFile(const OleVariant&)
{
    return 0;  // layouts come as data only
}

std::int32_t TMainObject::RegisterFormsDefinitionsFromData(const OleVariant& Data)
{
    try {
        return RegisterData(OleText(Data));
    } catch (...) {
        // no exception crosses the library's interface: no definition is registered
        return 0;
    }
}

int TMainObject::RegisterData(const QString& Text)
{
    // Returns the number of keys newly taken. With A=1 registered already, a text holding A=1, B=1
    // and B=1 once more adds a single key and returns 1: the first registration of a key stays.
    const std::vector<TDefinitionElement> elements = ScanDefinitionElements(upperSameLength(Text));
    // every key is taken or none: the registry never holds half of a text's definitions
    std::map<QString, TRFormsDefs, TKeyLess> added;
    for (const TDefinitionElement& e : elements) {
        const QString key = e.Symbol + QLatin1Char('=') + e.Version;
        if (FFormDefs.count(key) || added.count(key))
            continue;
        // The whole text is stored under the key, not the element alone; LoadRegisteredDefinition
        // scans it again when a document needs the layout. QString shares its data, so several
        // keys from one text do not multiply it.
        added.emplace(key, TRFormsDefs{Text, 1, 0});
    }
    const int n = int(added.size());
    // Merging moves the map's nodes over without allocating. Running out of memory can therefore
    // strike while added is being built, when the registry is still untouched, but not half-way
    // through this step.
    FFormDefs.merge(added);
    return n;
}

std::int32_t TMainObject::FormDefinitionCount()
{
    return std::int32_t(FFormDefs.size());
}

QString TMainObject::FormDefinitionSymbolAt(int Index) const
{
    // The same index serves FormDefinitionVersion: for the key A=1 this method returns A and that
    // one returns 1. Out of range, both give an empty text.
    if (Index < 0 || Index >= int(FFormDefs.size()))
        return QString();
    const QString& key = std::next(FFormDefs.begin(), Index)->first;
    return key.left(key.indexOf(QLatin1Char('=')));
}

QString TMainObject::FormDefinitionVersion(int Index) const
{
    if (Index < 0 || Index >= int(FFormDefs.size()))
        return QString();
    const QString& key = std::next(FFormDefs.begin(), Index)->first;
    return key.mid(key.indexOf(QLatin1Char('=')) + 1);
}

HResult TMainObject::FormDefinitionSymbol(std::int32_t Index, QString* Symbol)
{
    return guarded([&] {
        if (!Symbol)
            throw std::invalid_argument("Symbol");
        *Symbol = FormDefinitionSymbolAt(Index);
    });
}

QString TMainObject::FindKeyBySymbol(const QString& Symbol) const
{
    // Compares the part before the equals sign without regard to case and walks the keys in order,
    // since the version is not known. The first match is returned whatever its version; no match
    // gives an empty text, which MakeForm takes as a missing layout.
    for (const auto& [key, record] : FFormDefs)
        if (QStringView(key).left(key.indexOf(QLatin1Char('='))).compare(Symbol, Qt::CaseInsensitive) == 0)
            return key;
    return QString();
}

const TRFormsDefs* TMainObject::FindKey(const QString& Key) const
{
    // The pointer leads into the map. A std::map leaves its elements in place when others are
    // added, so registrations made later do not invalidate it.
    const auto it = FFormDefs.find(Key);
    return it == FFormDefs.end() ? nullptr : &it->second;
}

void TMainObject::RequestDefinition(const QString& Symbol)
{
    // A request made while the host is still answering another is dropped; otherwise a host that
    // creates a form inside RequestDefinition could recurse without end. The inner caller then
    // finds no key and gives up.
    if (!FEvents || FRequesting > 0)
        return;
    ++FRequesting;
    HResult r = E_Unexpected;
    // Catching here lets the counter come down after a host's exception. Left raised, it would
    // silently drop the requests that follow. The failure is thrown on below, once the counter is
    // right again.
    try {
        const OleVariant symbol = OleFromText(Symbol);
        OleVariant copy = symbol;
        r = FEvents->RequestDefinition(copy);
        VariantClear(&copy);
    } catch (...) {
        // the host's failure is the host's; the request counts as failed below
        r = E_Unexpected;
    }
    --FRequesting;
    // Returning without a throw does not mean that the layout has come: callers have to look the
    // key up again.
    if (r < 0)
        throw std::runtime_error("RequestDefinition");
}

HResult TMainObject::Get_ApplicationHandle(Cardinal* Handle)
{
    if (Handle)
        *Handle = 0;
    return guarded([&] {
        if (!Handle)
            throw std::invalid_argument("Handle");
        *Handle = FAppHandle;
    });
}

HResult TMainObject::Set_ApplicationHandle(Cardinal Handle)
{
    return guarded([&] {
        // Setting the value already held is no change and passes even after the library has marked
        // the handle as its own.
        if (Handle == FAppHandle)
            return;
        if (FAppHandleCreated) {
            // The refusal shows in the error list; the call itself still returns S_Ok.
            AddError(4);
            return;
        }
        FAppHandle = Handle;
    });
}

void TMainObject::EnsureApplicationHandle()
{
    // the library's windows have no owner window of their own here: the first print window
    // marks the handle as the library's, after which a host cannot change it
    if (!FAppHandle)
        FAppHandleCreated = true;
}

HResult TMainObject::Get_FormsFooter(IFormsFooter** Footer)
{
    if (Footer)
        *Footer = nullptr;
    return guarded([&] {
        if (!Footer)
            throw std::invalid_argument("Footer");
        if (!FFormsFooter) {
            // Made on first request. The footer gets two references: one for FFormsFooter, dropped
            // by ReleaseFooter, and one below for the host, which is added again on later
            // requests.
            FFormsFooter = new TFormsFooter(this);
            FFormsFooter->TTarvikMainObject::AddRef();
        }
        FFormsFooter->TTarvikMainObject::AddRef();
        *Footer = FFormsFooter;
    });
}

void TMainObject::SetFeedBack(IFeedBack* Host)
{
    // The new host is counted before the old one is released. If the same host is set again, the
    // other order could bring its count to zero and free it in between.
    if (Host)
        Host->AddRef();
    IFeedBack* old = std::exchange(FEvents, Host);
    FEvents11 = nullptr;
    if (old)
        old->Release();
}

void TMainObject::SetEvents(IMainEvents_v1_1* Host)
{
    SetFeedBack(Host);
    // The same host seen through its wider interface, with no reference of its own, so it has to
    // change together with FEvents. The order matters: SetFeedBack clears this pointer, so setting
    // it first would lose it.
    FEvents11 = Host;
}

HResult TMainObject::V11::Get_Events(IMainEvents_v1_1** Events)
{
    if (!Events)
        return E_Unexpected;
    *Events = Owner->FEvents11;
    // The caller gets a reference of its own to release. With no version 1.1 host set it receives
    // null, and the call still succeeds.
    if (*Events)
        (*Events)->AddRef();
    return S_Ok;
}

HResult TMainObject::V11::Set_Events(IMainEvents_v1_1* Events)
{
    return guarded([&] { Owner->SetEvents(Events); });
}

TMainObject* MainObject(bool Version11, bool* Created)
{
    TMainObjects& m = mainObjects();
    // A reference to the slot, not a copy, so that the object made below is remembered for the
    // next call. The slot keeps one count of its own; the caller receives the pointer without a
    // further one.
    TMainObject*& object = Version11 ? m.V11 : m.V10;
    if (Created)
        *Created = !object;
    if (!object) {
        object = new TMainObject(Version11);
        object->TTarvikMainObject::AddRef();
    }
    return object;
}

void DropMainObjects()
{
    TMainObjects& m = mainObjects();
    for (TMainObject** object : {&m.V10, &m.V11}) {
        if (!*object)
            continue;
        // The slot is emptied first, so that a call of MainObject during the release makes a new
        // object instead of returning the one on its way out. References still held by a host keep
        // the object alive beyond this.
        TMainObject* main = std::exchange(*object, nullptr);
        // the footer holds its main object as the main object holds the footer: the main
        // object lets go of it first, so that neither keeps the other alive
        main->ReleaseFooter();
        main->TTarvikMainObject::Release();
    }
}

int LiveLibraryObjects()
{
    return TTarvikMainObject::LiveObjectCount();
}

}  // namespace formqel
