#include "formmodel/document/DataText.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <QSet>

#include <cmath>

// --- text pieces ------------------------------------------------------------------------

QString LineBreaksToDataText(const QString& Text)
{
    if (!Text.contains(QLatin1Char('\r')) && !Text.contains(QLatin1Char('\n')))
        return Text;
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char('\r')) {
            out += DataTextLineBreak;
            if (i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += DataTextLineBreak;
        } else {
            out += c;
        }
    }
    return out;
}

QString DataTextToLineBreaks(const QString& Text)
{
    if (!Text.contains(DataTextLineBreak))
        return Text;
    QString out = Text;
    out.replace(DataTextLineBreak, QStringLiteral("\r\n"));
    return out;
}

QString DataTextQuoted(const QString& Text)
{
    QString out = Text;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString DataTextCommaText(const QStringList& Items)
{
    const auto needsQuotes = [](const QString& s) {
        for (QChar c : s)
            if (c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(','))
                return true;
        return false;
    };
    QString out;
    for (qsizetype i = 0; i < Items.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += needsQuotes(Items[i]) ? DataTextQuoted(Items[i]) : Items[i];
    }
    return out;
}

QStringList DataTextSplitCommaText(const QString& Text)
{
    return SplitDelimitedText(Text, QLatin1Char(','), QLatin1Char('"'));
}

bool IsDataTextOption(const QString& Item)
{
    const qsizetype eq = Item.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    static const QStringList names = {QStringLiteral("DT"), QStringLiteral("HI"), QStringLiteral("NE"),
                                      QStringLiteral("NT"), QStringLiteral("VV"), QStringLiteral("F"),
                                      QStringLiteral("AS"), QStringLiteral("NC"), QStringLiteral("NO"),
                                      QStringLiteral("SV")};
    return names.contains(UpperCaseAscii(Item.left(eq)));
}

bool DataTextReadsAsTyped(const QStringList& Items)
{
    for (qsizetype i = 1; i < Items.size(); ++i)
        if (Items[i].compare(DataTextAsTyped, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString UpperCaseAscii(const QString& Text)
{
    QString out = Text;
    for (QChar& c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return out;
}

QString FormatPrintDate(const QDateTime& Moment)
{
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const QDate d = Moment.date();
    QString text = two(d.day()) + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') +
                   QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    const QTime t = Moment.time();
    if (t != QTime(0, 0))
        text += QLatin1Char(' ') + two(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') +
                two(t.second());
    return text;
}

bool ParsePrintDate(const QString& Text, QDateTime& Moment)
{
    const qsizetype blank = Text.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? Text : Text.left(blank);
    const QString timePart = blank < 0 ? QString() : Text.mid(blank + 1).trimmed();
    double serial = 0;
    if (!ScanDateText(datePart, QStringLiteral("dd-MM-yyyy"), QLatin1Char('-'), Now().date().year(),
                      TwoDigitYearCenturyWindow, serial))
        return false;
    double fraction = 0;
    if (!timePart.isEmpty() && !ScanTimeText(timePart, QLatin1Char(':'), fraction))
        return false;
    Moment = QDateTime(DayNumberToDate(serial), QTime::fromMSecsSinceStartOfDay(int(std::lround(fraction * 86400.0)) * 1000));
    return Moment.isValid();
}

// --- writer -----------------------------------------------------------------------------

void TFormulData::SaveDataToStrings(QStringList* Lines, TDataWriteOptions Options)
{
    SaveDataToStringsFiltered(Lines, QStringList(), Options);
}

void TFormulData::writeParams(QStringList& Lines, bool SysValues, bool ExtSymbols) const
{
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    Lines.append(QStringLiteral("[PARAM]"));
    Lines.append(QStringLiteral("ID=") + m_id);
    for (int i = 0; i < MainDataCount(); ++i)
        Lines.append(QStringLiteral("MDID%1=").arg(i + 1) + GetMainData(i)->GetID());
    for (int i = 0; i < LinkedDataCount(); ++i)
        Lines.append(QStringLiteral("LDID%1=").arg(i + 1) + GetLinkedData(i)->GetID());
    if (GetAlias() != FormSymbol)
        Lines.append(QStringLiteral("alias=") + GetAlias());
    if (SysValues)
        Lines.append(QStringLiteral("SysValues=1"));
    if (ExtSymbols)
        Lines.append(QStringLiteral("EXTSYMBOLS=1"));
    Lines.append(QStringLiteral("UpperCase=") + flag(UpperCase));
    if (m_strikeOut != 3)
        Lines.append(QStringLiteral("StrikeOut=%1").arg(m_strikeOut));
    if (m_strikeOut != 0 && m_strikeOutType != 1)
        Lines.append(QStringLiteral("StrikeOutType=%1").arg(m_strikeOutType));
    Lines.append(QStringLiteral("FontName=") + FontName);
    Lines.append(QStringLiteral("FontStyle=%1").arg(FontStyle));
    Lines.append(QStringLiteral("FontDef=") + flag(FontDef));
    if (FontColorSet)
        Lines.append(QStringLiteral("FontColor=%1").arg(FontColor));
    if (!m_note.isEmpty())
        Lines.append(QStringLiteral("NOTE=") + LineBreaksToDataText(m_note));
    if (IsPrinted()) {
        Lines.append(QStringLiteral("print=") + FormatPrintDate(FirstPrinted));
        Lines.append(QStringLiteral("print2=") + FormatPrintDate(LastPrinted));
    }
}

QString SystemValueText(const TFormulField& Field, bool* AsTyped)
{
    // A text the field could not read has no canonical form: it is kept as typed rather than
    // written as zero (a date as nothing). An empty field stays empty: written as zero it
    // would read back as a zero typed there, which the calculation tells from nothing (a cap
    // of 0 for the 1% asks for nothing).
    const bool unread = Field.DataType() >= fdt_Amount && Field.DataType() <= fdt_Number2 && IsReadError(Field.ErrorCode());
    if (AsTyped)
        *AsTyped = unread;
    const QString typed = Field.GetValueText();
    return unread || typed.isEmpty() ? typed : Field.GetSysValueText();
}

QString TFormulData::fieldDataLine(const TFormulField* f, const QString& Key, bool AllFields, bool SysValues,
                                   bool WithParams)
{
    bool asTyped = false;
    const QString value = LineBreaksToDataText(SysValues ? SystemValueText(*f, &asTyped) : f->GetValueText());
    const QString formula = LineBreaksToDataText(f->GetFormula());
    const QString visible = LineBreaksToDataText(f->HasVisibleText() ? f->GetVisibleText() : QString());
    if (!AllFields && value.isEmpty() && formula.isEmpty() && visible.isEmpty())
        return QString();

    QStringList items{value};
    if (WithParams) {
        const bool e = f->Element() != nullptr;
        const bool store = f->StoreAttributes();
        const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        if (store || (!e && f->DataType() != fdt_Text) || (e && f->DataType() != f->DefinedDataType()))
            items.append(QStringLiteral("dt=%1").arg(int(f->DataType())));
        if (store || !e || f->Hidden() != f->DefinedHidden())
            items.append(QStringLiteral("hi=") + flag(f->Hidden()));
        if (store || !e || f->NoEdit() != f->DefinedNoEdit())
            items.append(QStringLiteral("ne=") + flag(f->NoEdit()));
        if (store || !e || f->NoTab() != f->DefinedNoTab())
            items.append(QStringLiteral("nt=") + flag(f->NoTab()));
    }
    if (!visible.isEmpty())
        items.append(QStringLiteral("vv=") + visible);
    if (!formula.isEmpty() && formula != value)
        items.append(QStringLiteral("f=") + formula);
    if (!f->AdderData().isEmpty())
        items.append(QStringLiteral("as=") + LineBreaksToDataText(f->AdderData()));
    if (f->NoCalc())
        items.append(QStringLiteral("nc=1"));
    if (!f->Note().isEmpty())
        items.append(QStringLiteral("no=") + LineBreaksToDataText(f->Note()));
    if (asTyped)
        items.append(DataTextAsTyped);
    if (items.size() == 1 && value.isEmpty())
        return Key + QLatin1Char('=');
    return Key + QLatin1Char('=') + DataTextCommaText(items);
}

// The field whose data key is Key and which holds Key as its extended key too, when it is
// not Holder (the field the extended key finds): a position sharing its number.
static TFormulField* sharingPosition(const TFormulFieldList& Fields, const QString& Key, const TFormulField* Holder)
{
    TFormulField* position = Fields.FindByKey(Key);
    return position && position != Holder && UpperCaseAscii(position->GetExtKey()) == UpperCaseAscii(Key) ? position
                                                                                                           : nullptr;
}

// Fields may share an extended key: the sub-fields the form's unit makes for a position hold
// the position's number. A key names one field when read back (FieldOfTextKey), so each field
// of such a group goes under a key that names it: the holder of the extended key keeps it,
// unless a position of that data key shares it (then the holder goes under its data key on
// every write, and the key names the position), and the others go under their data keys.
// Where no key would name the field, it keeps its extended key, as ever.
QString TFormulData::TextKeyOf(const TFormulField* Field, bool ExtSymbols, bool& Always) const
{
    Always = false;
    if (!ExtSymbols)
        return Field->GetKey();
    const QString ext = Field->GetExtKey();
    const TFormulField* holder = m_fields.FindByExtKey(ext);
    const TFormulField* position = holder ? sharingPosition(m_fields, ext, holder) : nullptr;
    if (!holder || Field == position || (Field == holder && !position))
        return ext;
    // the data key names the field where no field holds it as an extended key
    const QString key = Field->GetKey();
    if (m_fields.FindByExtKey(key) || m_fields.FindByKey(key) != Field)
        return ext;
    Always = Field == holder;
    return key;
}

TFormulField* TFormulData::FieldOfTextKey(const QString& Key, bool ExtSymbols, const QSet<QString>& BlockKeys) const
{
    if (!ExtSymbols)
        return m_fields.FindByKey(Key);
    TFormulField* holder = m_fields.FindByExtKey(Key);
    if (!holder)
        return m_fields.FindByKey(Key);
    const QString holderKey = holder->GetKey();
    if (UpperCaseAscii(holderKey) != UpperCaseAscii(Key) && BlockKeys.contains(UpperCaseAscii(holderKey)) &&
        !m_fields.FindByExtKey(holderKey))
        if (TFormulField* position = sharingPosition(m_fields, Key, holder))
            return position;
    return holder;
}

void TFormulData::SaveDataToStringsFiltered(QStringList* Lines, const QStringList& Keys, TDataWriteOptions Options)
{
    const bool AllFields = Options.AllFields, SysValues = Options.SysValues;
    const bool ExtSymbols = Options.ExtSymbols, WithParams = Options.WithParams;
    if (!Lines)
        return;
    if (WithParams) {
        writeParams(*Lines, SysValues, ExtSymbols);
        if (OnSaveParams)
            OnSaveParams(this, *Lines);
    }
    Lines->append(QStringLiteral("[FormulData]"));
    QSet<QString> wanted;
    for (const QString& k : Keys)
        wanted.insert(UpperCaseAscii(k));
    for (int i = 0; i < m_fields.Count(); ++i) {
        const TFormulField* f = m_fields.GetField(i);
        if (f->NotStored())
            continue;
        if (!wanted.isEmpty() && !wanted.contains(UpperCaseAscii(ExtSymbols ? f->GetExtKey() : f->GetKey())))
            continue;
        bool always = false;
        const QString key = TextKeyOf(f, ExtSymbols, always);
        const QString line = fieldDataLine(f, key, AllFields || always, SysValues, WithParams);
        if (!line.isNull())
            Lines->append(line);
    }
}

// --- reader -----------------------------------------------------------------------------

QSet<QString> DataTextBlockKeys(const QStringList& Lines, qsizetype From)
{
    QSet<QString> keys;
    bool fields = true;
    for (qsizetype i = From; i < Lines.size(); ++i) {
        const QString& line = Lines.at(i);
        if (line.isEmpty())
            continue;
        if (line[0] == QLatin1Char('[')) {
            const QString section = UpperCasePL(line);
            if (section == QLatin1String("[ENDDATA]"))
                break;
            fields = section == QLatin1String("[FORMULDATA]");
            continue;
        }
        if (fields)
            keys.insert(UpperCaseAscii(ExtractNamePart(line)));
    }
    return keys;
}

struct TFormulData::TReadState {
    bool ExtSymbols = false;
    bool SysValues = false;
    // (ID as read, ID given instead) for IDs another document of the set already had
    TConvertIdList ReplacedIds;
    // the keys of the block's field lines in upper case, gathered at its first field line
    // under extended keys
    QSet<QString> BlockKeys;
    bool BlockKeysRead = false;
};

void TFormulData::resetDisplaySettings()
{
    UpperCase = true;
    SetStrikeOut(3);
    SetStrikeOutType(1);
    TApliParams* params = ApliParams();
    const QVariant name = params->GetParam(QStringLiteral("FontNameDoc"));
    FontName = name.isValid() ? name.toString() : QStringLiteral("Arial");
    FontStyle = quint8(params->GetParam(QStringLiteral("FontStyleDoc")).toInt());
    FontColor = params->GetParam(QStringLiteral("FontColorDoc")).toInt();
    FontDef = false;
}

void TFormulData::readParamLine(const QString& Line, TReadState& State)
{
    QString key = UpperCaseAscii(ExtractNamePart(Line));
    QString value = ExtractValuePart(Line);
    if (OnLoadParam)
        OnLoadParam(this, key, value);
    if (key.isEmpty())
        return;
    const auto replacement = [&State](const QString& id) {
        for (const auto& p : State.ReplacedIds)
            if (p.first == id)
                return p.second;
        return id;
    };
    if (key == QLatin1String("ID")) {
        const TFormulData* holder = value != m_id && m_dataList ? m_dataList->FindByID(value) : nullptr;
        if (holder && holder != this) {
            const QString fresh = MakeUniqueId();
            SetID(fresh);
            State.ReplacedIds.append({value, fresh});
        } else {
            SetID(value);
        }
    } else if (key.startsWith(QLatin1String("MDID"))) {
        AddMainDataID(replacement(value));
    } else if (key.startsWith(QLatin1String("LDID"))) {
        AddLinkedDataID(replacement(value));
    } else if (key == QLatin1String("ALIAS")) {
        SetAlias(value);
    } else if (key == QLatin1String("UPPERCASE")) {
        UpperCase = value == QLatin1String("1");
    } else if (key == QLatin1String("STRIKEOUT")) {
        SetStrikeOut(quint8(StrToIntVal(value)));
    } else if (key == QLatin1String("STRIKEOUTTYPE")) {
        SetStrikeOutType(quint8(StrToIntVal(value)));
    } else if (key == QLatin1String("FONTDEF")) {
        FontDef = value == QLatin1String("1");
    } else if (key == QLatin1String("FONTNAME")) {
        FontName = value;
    } else if (key == QLatin1String("FONTSTYLE")) {
        FontStyle = quint8(StrToIntVal(value));
    } else if (key == QLatin1String("FONTCOLOR")) {
        FontColor = StrToIntVal(value);
        FontColorSet = true;
    } else if (key == QLatin1String("NOTE")) {
        SetNote(DataTextToLineBreaks(value));
    } else if (key == QLatin1String("PRINT") || key == QLatin1String("PRINT2")) {
        QDateTime moment;
        if (!ParsePrintDate(value, moment)) {
            moment = QDateTime();
            m_messages.Add(QStringLiteral("W odczytanych danych jest błędna data wydruku."), TMessageKind::Severe);
        }
        (key == QLatin1String("PRINT") ? FirstPrinted : LastPrinted) = moment;
    } else if (key == QLatin1String("EXTSYMBOLS")) {
        State.ExtSymbols = value == QLatin1String("1");
    } else if (key == QLatin1String("SYSVALUES")) {
        State.SysValues = value == QLatin1String("1");
    } else if (key.size() == 4 && key.startsWith(QLatin1String("ERR")) && key[3] >= QLatin1Char('0') &&
               key[3] <= QLatin1Char('3')) {
        m_messages.Add(value, TMessageKind(quint8(TMessageKind::Notice) + key[3].unicode() - '0'));
    }
}

bool IsDataTextParam(const QString& Key)
{
    static const QSet<QString> keys = {QStringLiteral("ID"),         QStringLiteral("ALIAS"),      QStringLiteral("UPPERCASE"),
                                       QStringLiteral("STRIKEOUT"),  QStringLiteral("STRIKEOUTTYPE"),
                                       QStringLiteral("FONTDEF"),    QStringLiteral("FONTNAME"),   QStringLiteral("FONTSTYLE"),
                                       QStringLiteral("FONTCOLOR"),  QStringLiteral("NOTE"),       QStringLiteral("PRINT"),
                                       QStringLiteral("PRINT2"),     QStringLiteral("EXTSYMBOLS"), QStringLiteral("SYSVALUES"),
                                       QStringLiteral("ERR0"),       QStringLiteral("ERR1"),       QStringLiteral("ERR2"),
                                       QStringLiteral("ERR3")};
    return keys.contains(Key) || Key.startsWith(QLatin1String("MDID")) || Key.startsWith(QLatin1String("LDID"));
}

TFormulField* TFormulData::addUndefinedField(const QString& Key, bool ExtSymbols)
{
    auto f = std::make_unique<TFormulField>();
    f->SetDocument(this);
    f->SetKey(Key);
    if (ExtSymbols)
        f->SetExtSymbol(Key);
    f->SetDataType(fdt_Text);
    f->NotifyDocumentOfChanges();
    return addMadeField(std::move(f));
}

void TFormulData::readFieldLine(const QString& Line, const TReadState& State, bool ResetExtras)
{
    const QString key = UpperCaseAscii(ExtractNamePart(Line));
    if (key.isEmpty())
        return;
    TFormulField* f = FieldOfTextKey(key, State.ExtSymbols, State.BlockKeys);
    if (!f) {
        if (!AcceptUndefinedField) {
            m_messages.Add(QStringLiteral("W dokumencie nie odnaleziono pola: \"%1\"!").arg(key),
                           TMessageKind::UnknownField);
            return;
        }
        f = addUndefinedField(key, State.ExtSymbols);
        if (!f)
            return;
    } else if (ResetExtras) {
        f->SetAdderData(QString());
        f->SetNote(QString());
        f->SetNoCalc(false);
        f->SetVisibleText(f->GetValueText());
        f->SetFormula(QString());
    }

    const QString fieldValue = ExtractValuePart(Line);
    const QStringList items = fieldValue.isEmpty() ? QStringList() : DataTextSplitCommaText(fieldValue);
    const QString valueText = items.value(0);
    QString formula, visible;
    bool hasVisible = false;
    int adderBlock = 0;
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QString name = UpperCaseAscii(ExtractNamePart(items[i]));
        const QString text = ExtractValuePart(items[i]);
        if (name == QLatin1String("VV")) {
            visible = DataTextToLineBreaks(text);
            hasVisible = true;
        } else if (name == QLatin1String("DT")) {
            f->SetDataType(quint8(StrToIntVal(text)));
        } else if (name == QLatin1String("HI")) {
            f->SetHidden(text == QLatin1String("1"));
        } else if (name == QLatin1String("NE")) {
            f->SetNoEdit(text == QLatin1String("1"));
        } else if (name == QLatin1String("NT")) {
            f->SetNoTab(text == QLatin1String("1"));
        } else if (name == QLatin1String("NC")) {
            f->SetNoCalc(text == QLatin1String("1"));
        } else if (name == QLatin1String("F")) {
            formula = DataTextToLineBreaks(text);
        } else if (name == QLatin1String("AS")) {
            f->SetAdderData(DataTextToLineBreaks(text));
            // the value behind adder data is read all the same
            adderBlock = f->AdderBlock();
            f->SetAdderBlock(0);
        } else if (name == QLatin1String("NO")) {
            f->SetNote(DataTextToLineBreaks(text));
        }
    }
    try {
        if (f->DataType() == fdt_Text)
            f->SetValue(DataTextToLineBreaks(valueText));
        else if (State.SysValues && !DataTextReadsAsTyped(items))
            f->SetSysValueText(valueText);
        else {
            f->SetValue(valueText);
            f->RoundReadValue();
        }
    } catch (const EAbort&) {
        // a number beyond the rounding range: the field keeps its error code
    }
    f->SetFormula(formula);
    if (hasVisible)
        f->SetVisibleText(visible);
    f->SetAdderBlock(adderBlock);
}

int TFormulData::LoadDataFromStrings(const QStringList* Lines, TDataReadOptions Options)
{
    const bool KeepSettings = Options.KeepSettings, ResetExtras = Options.ResetExtras, Merge = Options.Merge;
    if (!Lines)
        return 0;
    TUpdateHold hold(*this);
    if (!Merge)
        m_fields.ClearValues();
    if (m_fields.Count() == 0)
        return 0;
    if (!KeepSettings)
        resetDisplaySettings();
    QString section;
    TReadState state;
    for (qsizetype i = 0; i < Lines->size(); ++i) {
        const QString& line = Lines->at(i);
        if (line.isEmpty())
            continue;
        if (line[0] == QLatin1Char('[')) {
            section = UpperCasePL(line);
            if (section == QLatin1String("[ENDDATA]"))
                return int(i + 1);
            continue;
        }
        if (section == QLatin1String("[PARAM]"))
            readParamLine(line, state);
        else if (section.isEmpty() || section == QLatin1String("[FORMULDATA]")) {
            if (state.ExtSymbols && !state.BlockKeysRead) {
                state.BlockKeysRead = true;
                state.BlockKeys = DataTextBlockKeys(*Lines, i);
            }
            readFieldLine(line, state, ResetExtras);
        }
    }
    return int(Lines->size());
}
