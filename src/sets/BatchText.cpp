#include "sets/BatchText.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/SafeFile.h"
#include "base/TextEncoding.h"
#include "efiling/core/StatusHistory.h"
#include "formmodel/document/DataText.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/engine/PITUnitManager.h"
#include "formmodel/fields/FormulField.h"
#include "sets/DeclarationFile.h"
#include "sets/DocumentSet.h"
#include "sets/PersonIdentity.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>

namespace {

// A data text is lines of text with at least one of its section lines.
bool looksLikeDataText(const QString& Text)
{
    for (const QChar c : Text)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    for (const QString& line : TextToLines(Text)) {
        const QString section = UpperCasePL(line.trimmed());
        if (section == QLatin1String(BeginDataLine) || section == QLatin1String("[FILES]")
            || section == QLatin1String("[PARAM]") || section == QLatin1String("[FORMULDATA]"))
            return true;
    }
    return false;
}

} // namespace

QString ResolveBatchFileName(const QString& Name)
{
    return Name.isEmpty() ? Name : QDir::current().absoluteFilePath(Name);
}

namespace {

// Text in two bytes a character (what some Windows editors save as "Unicode"): marked, or
// its first two characters ASCII with a zero byte beside each.
bool isUtf16(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF"))
        return true;
    if (Bytes.size() < 4)
        return false;
    const auto zero = [&](int i) { return Bytes[i] == '\0'; };
    return (zero(1) && zero(3) && !zero(0) && !zero(2)) || (zero(0) && zero(2) && !zero(1) && !zero(3));
}

} // namespace

TBatchText DecodeBatchText(const QByteArray& Bytes, const QString& FileName)
{
    TBatchText result;
    if (isUtf16(Bytes)) {
        result.Error = QStringLiteral("Plik %1 jest zapisany w kodowaniu UTF-16: program go nie czyta. Zapisz tekst danych "
                                      "w kodowaniu UTF-8 lub Windows-1250.")
                           .arg(FileName);
        return result;
    }
    // Marked as UTF-8 or UTF-8 without the mark: a letter code page 1250 lacks is reported
    // where it lands, never read as two or three wrong letters.
    const TDecodedText decoded = DecodeText(Bytes);
    const QString& text = decoded.Text;
    result.Utf8 = decoded.Encoding != TTextEncoding::Cp1250;
    if (text.trimmed().isEmpty()) {
        result.Error = QStringLiteral("Plik %1 jest pusty: nie ma w nim danych do wczytania.").arg(FileName);
        return result;
    }
    // A control character (a NUL byte, say) is no damage to the lines: the message says where.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (const QChar c = text[i]; c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') {
            result.Error = QStringLiteral("Plik %1 nie jest tekstem danych: w wierszu %2 jest znak sterujący (kod %3).")
                               .arg(FileName)
                               .arg(QStringView(text).left(i).count(u'\n') + 1)
                               .arg(c.unicode());
            return result;
        }
    if (!looksLikeDataText(text)) {
        result.Error = QStringLiteral("Plik %1 nie jest tekstem danych (brak wierszy \"[BEGINDATA]\", \"[PARAM]\" "
                                      "lub \"[FormulData]\").")
                           .arg(FileName);
        return result;
    }
    result.Lines = TextToLines(text);
    return result;
}

QString MissingFileText(const QString& FileName)
{
    return QStringLiteral("Nie znalazłem pliku: %1 ").arg(FileName);
}

TBatchText ReadBatchText(const QString& FileName)
{
    TBatchText result;
    // the path walked and held as a save holds it: what is read is what the walk found, and a
    // link the save refuses is said
    QByteArray data;
    const int error = FileName.isEmpty() ? ENOENT : FileLayer().ReadAll(FileName, data, MaxBatchTextSize);
    // a pipe, a device or a socket is no file of data to the window's open either; it is never
    // waited on
    if (error == ENOENT || error == ENOTDIR || error == ENOTREGULAR) {
        result.Error = MissingFileText(FileName);
        return result;
    }
    if (error == EISDIR) {
        result.Error = QStringLiteral("%1 jest folderem, a nie plikiem z tekstem danych.").arg(FileName);
        return result;
    }
    if (error == EFBIG) {
        result.Error = QStringLiteral("Plik %1 jest za duży na tekst danych (więcej niż %2 MB).")
                           .arg(FileName)
                           .arg(MaxBatchTextSize >> 20);
        return result;
    }
    if (error != 0) {
        result.Error = QStringLiteral("Nie można odczytać pliku %1: %2.").arg(FileName, ReadErrorText(error));
        return result;
    }
    return DecodeBatchText(data, FileName);
}

namespace {

// The checks before a batch text replaces FileName.
void checkBatchTarget(const QString& FileName)
{
    const QString protectedText =
        QStringLiteral("Plik istniejący na dysku jest zabezpieczony przed zapisem lub używany przez inną aplikację.\n"
                       "Usuń zabezpieczenie i ponów zapis lub zapisz dane do pliku o innej nazwie.");
    // A replacing save would pass over a protected file: it is refused as a declaration save is.
    // A folder, a device or a pipe is no file to save to at all, nor is one behind another user's
    // link in a shared folder: each is said as it is.
    if (QFileInfo::exists(FileName)) {
        const int access = TestWriteAccess(FileName);
        if (access == EISDIR || access == ENOTREGULAR || access == EFOREIGNLINK)
            throw EQelError(QStringLiteral("Nie można zapisać pliku \"%1\": %2.").arg(FileName, SaveErrorText(access)));
        if (access != 0)
            throw EQelError(protectedText);
    }
}

void writeBatchFile(const QString& FileName, const QByteArray& Bytes)
{
    if (const int error = SafeWriteFile(FileName, Bytes))
        throw EQelError(QStringLiteral("Nie można zapisać pliku \"%1\" ! (%2)").arg(FileName, SaveErrorText(error)));
}

} // namespace

bool AppendBatchText(QByteArray& Bytes, const QStringList& Lines)
{
    // encoded line by line: a large set's text is not held once more as one string
    qsizetype size = Bytes.size();
    for (const QString& line : Lines)
        size += line.size() + 2;
    if (size > Bytes.capacity())
        Bytes.reserve(std::max(size, Bytes.size() + Bytes.size() / 2));
    bool ok = true;
    for (const QString& line : Lines) {
        bool lineOk = false;
        Bytes += WideToCp1250(line, &lineOk);
        Bytes += "\r\n";
        ok = ok && lineOk;
    }
    return ok;
}

void WriteBatchText(const QString& FileName, const QStringList& Lines, bool Replace)
{
    checkBatchTarget(FileName);
    QByteArray bytes;
    const bool ok = AppendBatchText(bytes, Lines);
    if (!ok && !Replace)
        throw EQelError(QStringLiteral("Tekst zawiera znaki, których nie można zapisać w pliku \"%1\" .").arg(FileName));
    writeBatchFile(FileName, bytes);
}

void WriteBatchBytes(const QString& FileName, const QByteArray& Bytes)
{
    checkBatchTarget(FileName);
    writeBatchFile(FileName, Bytes);
}

QStringList BatchBlockSymbols(const QStringList& Lines)
{
    QStringList symbols;
    QStringList block;
    const auto close = [&] {
        if (!block.isEmpty())
            symbols << ReadDeclarationBlockInfo(block).ProjectSymbol;
        block.clear();
    };
    for (const QString& line : Lines) {
        if (block.isEmpty() && line.trimmed().isEmpty())
            continue;
        block << line;
        if (UpperCasePL(line) == QLatin1String(EndDataLine))
            close();
    }
    close();
    return symbols;
}

namespace {

bool isBlankCode(QChar C)
{
    return C.unicode() >= 1 && C.unicode() <= 32;
}

// The value's first item as the comma-list reader ends it: true when what follows it (after
// blanks) is neither the end of the value nor a comma, so the reader drops it.
bool cutAtBlank(const QString& Value)
{
    qsizetype i = 0;
    while (i < Value.size() && isBlankCode(Value[i]))
        ++i;
    if (i >= Value.size())
        return false;
    if (Value[i] == u'"') {
        for (++i; i < Value.size(); ++i)
            if (Value[i] == u'"') {
                if (i + 1 < Value.size() && Value[i + 1] == u'"')
                    ++i;
                else
                    break;
            }
        ++i;
    } else {
        while (i < Value.size() && Value[i] != u',' && Value[i].unicode() > 32)
            ++i;
    }
    while (i < Value.size() && isBlankCode(Value[i]))
        ++i;
    return i < Value.size() && Value[i] != u',';
}

// An item after the value that names no option: the comma before it was meant in the value
// ("37=96000,50"), so the quoted form holds the value up to the last such item.
void unknownOption(TBatchEntry& Entry)
{
    const QStringList items = DataTextSplitCommaText(Entry.Written);
    qsizetype last = 0;
    for (qsizetype i = 1; i < items.size(); ++i)
        if (!items[i].isEmpty() && !IsDataTextOption(items[i])) {
            if (Entry.UnknownOption.isEmpty())
                Entry.UnknownOption = items[i];
            last = i;
        }
    if (last == 0)
        return;
    Entry.QuotedForm = Entry.Key + QLatin1Char('=')
                       + DataTextCommaText(QStringList{items.mid(0, last + 1).join(QLatin1Char(','))} + items.mid(last + 1));
}

// A line "key=value" whose key has a blank at the line's start or before the "=", and is
// something without them.
bool blankAroundKey(const QString& Line)
{
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    return eq > 0 && (isBlankCode(Line.front()) || isBlankCode(Line[eq - 1]))
           && !QStringView(Line).left(eq).trimmed().isEmpty();
}

} // namespace

QList<TBatchBlock> BatchBlocks(const QStringList& Lines)
{
    QList<TBatchBlock> blocks;
    bool open = false;
    // the section as the reader compares it, and as typed
    QString section, typedSection;
    // the block's header is read up to its first "[PARAM]" or "[FormulData]" line
    bool header = true;
    bool extSymbols = false;
    // the block's alias and whether an ID or an alias was given
    QString alias;
    bool id = false, aliased = false;
    for (qsizetype n = 0; n < Lines.size(); ++n) {
        const QString& line = Lines[n];
        if (!open) {
            if (line.trimmed().isEmpty())
                continue;
            blocks.append(TBatchBlock());
            open = true;
            section.clear();
            typedSection.clear();
            header = true;
            extSymbols = false;
            alias.clear();
            id = aliased = false;
        }
        TBatchBlock& block = blocks.last();
        if (line.isEmpty())
            continue;
        const auto unread = [&] { block.Unread.append({n + 1, line, typedSection}); };
        if (line.startsWith(QLatin1Char('['))) {
            section = UpperCasePL(line);
            typedSection = line;
            if (section == QLatin1String(EndDataLine)) {
                block.Ended = true;
                open = false;
            } else if (section == QLatin1String("[PARAM]") || section == QLatin1String("[FORMULDATA]")) {
                header = false;
                block.HasEntries = block.HasEntries || section == QLatin1String("[FORMULDATA]");
            } else if (section != QLatin1String(BeginDataLine) && section != QLatin1String("[FILES]")
                       && section != QLatin1String("[FILEINFO]")) {
                unread();
            }
            continue;
        }
        // a blank line carries nothing anywhere but among the entries, where the reader takes it
        const bool blank = line.trimmed().isEmpty();
        if (section == QLatin1String("[PARAM]")) {
            const QString key = UpperCaseAscii(ExtractNamePart(line));
            if (blankAroundKey(line) && IsDocumentParam(key.trimmed())) {
                block.BlankKeys.append({n + 1, line, typedSection});
                continue;
            }
            if (key == QLatin1String("EXTSYMBOLS"))
                extSymbols = ExtractValuePart(line) == QLatin1String("1");
            else if (const bool isId = key == QLatin1String("ID"); isId || key == QLatin1String("ALIAS")) {
                QString& value = isId ? block.Id : alias;
                bool& given = isId ? id : aliased;
                // a second line of the key: the first is kept with it, for the finding
                if (given && std::none_of(block.Repeated.cbegin(), block.Repeated.cend(),
                                          [&](const TBatchEntry& E) { return E.Key == key; }))
                    block.Repeated.append({.Key = key, .Text = QString(), .Written = value});
                value = ExtractValuePart(line);
                if (given)
                    block.Repeated.append({.Key = key, .Text = QString(), .Written = value});
                given = true;
            }
            if (!blank && !IsDocumentParam(key))
                unread();
            continue;
        }
        if (!section.isEmpty() && section != QLatin1String("[FORMULDATA]")) {
            // the header's lines before the data, in whichever section; nothing after them
            const QString key = ExtractNamePart(line);
            if (header && IsBlockHeaderKey(key)) {
                if (block.Symbol.isEmpty() && SameTextPL(key, QStringLiteral("ProjectSymbol")))
                    block.Symbol = ExtractValuePart(line);
            } else if (!blank) {
                unread();
            }
            continue;
        }
        block.HasEntries = true;
        TBatchEntry entry;
        entry.Key = UpperCaseAscii(ExtractNamePart(line));
        if (entry.Key.isEmpty()) {
            unread();
            continue;
        }
        if (blankAroundKey(line))
            block.BlankKeys.append({n + 1, line, typedSection});
        entry.Written = ExtractValuePart(line);
        // the program's own mark of a value read as typed, its last item, is no part of what
        // was typed
        if (const QString mark = QLatin1Char(',') + DataTextAsTyped;
            entry.Written.endsWith(mark, Qt::CaseInsensitive)
            && DataTextSplitCommaText(entry.Written).constLast().compare(DataTextAsTyped, Qt::CaseInsensitive) == 0)
            entry.Written.chop(mark.size());
        entry.Text = entry.Written.isEmpty() ? QString() : DataTextSplitCommaText(entry.Written).value(0);
        entry.ExtSymbols = extSymbols;
        entry.CutAtBlank = cutAtBlank(entry.Written);
        // a value cut at a blank is told as such: its rest is no option either
        if (!entry.CutAtBlank && !entry.Written.isEmpty())
            unknownOption(entry);
        block.Entries.append(entry);
    }
    for (TBatchBlock& block : blocks)
        if (std::any_of(block.Entries.cbegin(), block.Entries.cend(), [](const TBatchEntry& E) { return E.ExtSymbols; }))
            for (const TBatchEntry& entry : block.Entries)
                block.Keys.insert(entry.Key);
    return blocks;
}

QString BatchParamShown(const QString& Value)
{
    return Value.isEmpty() || Value.front().isSpace() || Value.back().isSpace() ? DataTextQuoted(Value) : Value;
}

QString BatchBlockName(qsizetype Index, const QString& Symbol, const QString& Id)
{
    return QStringLiteral("%1 (%2, %3)")
        .arg(Index + 1)
        .arg(Symbol, Id.isEmpty() ? QStringLiteral("bez ID") : QStringLiteral("ID=") + BatchParamShown(Id));
}

namespace {

// The fewest edits (a character put in, left out, replaced, or two beside each other swapped)
// that make A of B.
int editsBetween(QStringView A, QStringView B)
{
    const qsizetype w = B.size() + 1;
    std::vector<int> d(size_t((A.size() + 1) * w));
    const auto at = [&](qsizetype i, qsizetype j) -> int& { return d[size_t(i * w + j)]; };
    for (qsizetype i = 0; i <= A.size(); ++i)
        for (qsizetype j = 0; j <= B.size(); ++j) {
            if (i == 0 || j == 0) {
                at(i, j) = int(i + j);
                continue;
            }
            int e = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (A[i - 1] == B[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && A[i - 1] == B[j - 2] && A[i - 2] == B[j - 1])
                e = std::min(e, at(i - 2, j - 2) + 1);
            at(i, j) = e;
        }
    return at(A.size(), B.size());
}

// A line (Upper: in upper case) meant as a block's end that the reader does not take for one:
// "[END DATA]", "[ENDATA]", "[EndData ]", "[END_DATA]", "ENDDATA]", "[END OF DATA]": no entry
// (no "="), no other section, its letters ENDDATA mistyped, or END ... DATA.
bool mistypedEndLine(const QString& Upper)
{
    // every section line of every block comes here: the letters are gathered without an allocation
    constexpr qsizetype longest = 40;
    if (Upper.contains(QLatin1Char('=')) || Upper.size() > longest || Upper == QLatin1String(EndDataLine))
        return false;
    char16_t buffer[longest];
    qsizetype n = 0;
    for (const QChar c : Upper)
        if (c >= u'A' && c <= u'Z')
            buffer[n++] = c.unicode();
    const QStringView letters(buffer, n);
    for (const char* section : {"BEGINDATA", "FILEINFO", "FILES", "PARAM", "FORMULDATA"})
        if (letters == QLatin1String(section))
            return false;
    return (letters.startsWith(QLatin1String("END")) && letters.endsWith(QLatin1String("DATA")))
           || editsBetween(letters, u"ENDDATA") <= 2;
}

} // namespace

QString BatchTextCut(const QStringList& Lines, const QString& FileName)
{
    // A block begins with its first line that is not blank; a "[BEGINDATA]" line after that
    // and before the block's "[ENDDATA]" begins the next one: the block before it was cut, or
    // its end line mistyped.
    QStringList cut, mistyped;
    int number = 0;
    bool open = false;
    bool content = false;
    QString symbol;
    // the block's first line meant as its end, and its number from 1
    QString endLine;
    qsizetype endLineNumber = 0;
    const auto begin = [&] {
        open = true;
        content = false;
        symbol.clear();
        endLine.clear();
        ++number;
    };
    const auto close = [&] {
        const QString name =
            QStringLiteral("%1 (%2)").arg(number).arg(symbol.isEmpty() ? QStringLiteral("bez symbolu") : symbol);
        if (endLine.isEmpty())
            cut << name;
        else
            mistyped << QStringLiteral("blok %1 kończy się błędnie zapisanym wierszem %2: %3")
                            .arg(name, QString::number(endLineNumber), DataTextQuoted(endLine));
    };
    for (qsizetype n = 0; n < Lines.size(); ++n) {
        const QString& line = Lines[n];
        const QString upper = UpperCasePL(line);
        if (!open) {
            if (line.trimmed().isEmpty())
                continue;
            begin();
        } else if (content && upper.trimmed() == QLatin1String(BeginDataLine)) {
            close();
            begin();
        }
        if (upper == QLatin1String(EndDataLine)) {
            open = false;
            continue;
        }
        if (upper.trimmed() != QLatin1String(BeginDataLine))
            content = true;
        if (endLine.isEmpty() && mistypedEndLine(upper)) {
            endLine = line;
            endLineNumber = n + 1;
        }
        if (SameTextPL(ExtractNamePart(line), QStringLiteral("ProjectSymbol")) && symbol.isEmpty())
            symbol = ExtractValuePart(line);
    }
    if (open)
        close();
    QStringList why;
    if (!cut.isEmpty())
        why << QStringLiteral("Tekst danych %1 jest niepełny: blok %2 nie kończy się wierszem \"[ENDDATA]\" (tekst ucięty)")
                   .arg(FileName, cut.join(QStringLiteral(", ")));
    if (!mistyped.isEmpty())
        why << QStringLiteral("W tekście danych %1 %2, a koniec bloku zapisuje się wierszem \"[ENDDATA]\" (od \"[\", bez "
                              "odstępów)")
                   .arg(FileName, mistyped.join(QStringLiteral(", ")));
    return why.isEmpty() ? QString() : why.join(QStringLiteral(". ")) + QStringLiteral(": nie wczytano danych.");
}

namespace {

// The box numbers of a choice position, in order.
std::vector<int> choiceBoxes(TFormulFieldList& List, const TFormulField* Choice)
{
    std::vector<int> boxes;
    for (int i = 0; i < List.Count(); ++i)
        if (const TFormulField* f = List.GetField(i); f->Parent() == Choice && f->DataType() == fdt_CheckBox)
            boxes.push_back(f->ChoiceNo());
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

// How a choice position is written, with an example that ticks its second box.
QString choiceSyntax(const QString& Key, const std::vector<int>& Boxes)
{
    QStringList numbers;
    for (int b : Boxes)
        numbers << QString::number(b);
    const int box = Boxes.size() > 1 ? Boxes[1] : Boxes.empty() ? 1 : Boxes.front();
    return QStringLiteral("Pozycję wyboru zapisuje się jako ciąg cyfr 0 i 1, po jednej na kwadrat od kwadratu 0: "
                          "%1=%2 zaznacza kwadrat %3 (kwadraty tej pozycji: %4).")
        .arg(Key, QString(box, QLatin1Char('0')) + QLatin1Char('1'), QString::number(box), numbers.join(QStringLiteral(", ")));
}

// The first box a choice text ticks that the position does not have; -1 when there is none.
int missingBox(const QString& Text, const std::vector<int>& Boxes)
{
    for (qsizetype i = 0; i < Text.size(); ++i)
        if (Text[i] == QLatin1Char('1') && std::find(Boxes.begin(), Boxes.end(), int(i)) == Boxes.end())
            return int(i);
    return -1;
}

} // namespace

QList<TUnreadableField> UnreadableFields(TFormulData* Document)
{
    QList<TUnreadableField> fields;
    if (!Document)
        return fields;
    TFormulFieldList& list = Document->Fields();
    for (int i = 0; i < list.Count(); ++i) {
        TFormulField* field = list.GetField(i);
        const QString text = field->GetValueText();
        const bool unreadable = IsReadError(field->ErrorCode());
        const bool unheld = !IsCp1250Text(text);
        if (field->DataType() == fdt_Choices && !unheld) {
            // A tick of a box the position lacks is no tick at all: "6=10" would leave position
            // 6 empty with nothing said.
            const std::vector<int> boxes = choiceBoxes(list, field);
            const int missing = unreadable ? -1 : missingBox(text, boxes);
            if (unreadable)
                fields.append({field, Document->FormSymbol, field->GetExtKey(), text,
                               field->GetErrorText() + QLatin1Char(' ') + choiceSyntax(field->GetExtKey(), boxes)});
            else if (missing >= 0)
                fields.append({field, Document->FormSymbol, field->GetExtKey(), text,
                               QStringLiteral("Pozycja nie ma kwadratu %1. ").arg(missing)
                                   + choiceSyntax(field->GetExtKey(), boxes)});
            continue;
        }
        if (!unreadable && !unheld)
            continue;
        QString message = unreadable ? field->GetErrorText()
                                     : QStringLiteral("Znaku spoza strony kodowej 1250 nie można zapisać (zapisano \"?\").");
        // the form a date is typed in, shown on an example
        if (unreadable && field->DataType() == fdt_Date)
            message += QStringLiteral(" Datę zapisuje się tak: %1=%2.")
                           .arg(field->GetExtKey(), field->FormatDate(double(QDate(1899, 12, 30).daysTo(QDate(1970, 1, 31)))));
        fields.append({field, Document->FormSymbol, field->GetExtKey(), text, message});
    }
    return fields;
}

QString UnreadableFieldLine(const QString& Document, const TUnreadableField& Field)
{
    return QStringLiteral("%1 poz. %2: %3 - %4").arg(Document, Field.Label, DataTextQuoted(Field.Text), Field.Message);
}

QString BatchDocumentName(const TFormulData* Document)
{
    const QString alias = Document->GetAlias();
    return alias.isEmpty() || alias == Document->FormSymbol ? Document->FormSymbol
                                                            : QStringLiteral("%1 (%2)").arg(Document->FormSymbol, alias);
}

TBatchBlockNames::TBatchBlockNames(const std::vector<TFormulData*>& Documents, const QStringList& Ids) : m_ids(Ids)
{
    m_block.reserve(qsizetype(Documents.size()));
    for (size_t d = 0; d < Documents.size(); ++d)
        m_block.insert(Documents[d], qsizetype(d));
}

QString TBatchBlockNames::operator()(const TFormulData* Document) const
{
    const auto at = m_block.constFind(Document);
    if (at == m_block.cend())
        return BatchDocumentName(Document);
    return QStringLiteral("Blok ")
           + BatchBlockName(*at, Document->FormSymbol, *at < m_ids.size() ? m_ids[*at] : Document->GetID());
}

bool MadeByReader(const TFormulField* Field)
{
    return !Field->Element() && !Field->LinkField() && !Field->NoEdit();
}

namespace {

// The fields the sending keeps in a return beside its definition's (its filing history and a
// correction's reason, which the declaration definitions make): the program writes them with
// the return's data, so they are no positions typed by mistake.
bool keptBySending(const QString& Key)
{
    return Key.compare(QLatin1String(kStatusHistoryField), Qt::CaseInsensitive) == 0
           || Key.compare(QLatin1String("ORDZU_P13"), Qt::CaseInsensitive) == 0;
}

// "<Document> poz. 37: podana 2 razy ("96000", "60000") - wczytano ostatni wpis, "60000"." for
// each position of a block given on more than one line. Extended keys are left out: texts
// of older versions hold a line for each field under the extended key, which the form's
// unit gives a position's sub-fields too. With Params the entries are a block's "[PARAM]"
// lines of one value ("<Document> ID: podany 2 razy ...", values as typed).
QStringList repeatedPositions(const QString& Document, const QList<TBatchEntry>& Entries, bool Params = false)
{
    // the lines of each position, in the order the positions first appear
    QHash<QString, qsizetype> index;
    std::vector<std::vector<const TBatchEntry*>> given;
    for (const TBatchEntry& entry : Entries) {
        if (entry.ExtSymbols)
            continue;
        const QString& position = entry.Key;
        auto it = index.constFind(position);
        if (it == index.cend()) {
            it = index.insert(position, qsizetype(given.size()));
            given.emplace_back();
        }
        given[size_t(*it)].push_back(&entry);
    }
    QStringList lines;
    for (const std::vector<const TBatchEntry*>& typed : given) {
        if (typed.size() < 2)
            continue;
        QStringList values;
        for (const TBatchEntry* e : typed)
            values << DataTextQuoted(Params ? e->Written : e->Written.trimmed());
        const QString& key = typed.back()->Key;
        lines << QStringLiteral("%1 %2 %3 razy (%4) - wczytano ostatni wpis, %5.")
                     .arg(Document,
                          Params ? QStringLiteral("%1: podany").arg(key) : QStringLiteral("poz. %1: podana").arg(key),
                          QString::number(typed.size()), values.join(QStringLiteral(", ")), values.constLast());
    }
    return lines;
}

// The sections a block takes, as every line about lines passed over ends.
const QString kBlockSections = QStringLiteral(
    " Blok przyjmuje sekcje [Files] (symbol formularza), [PARAM] (ID, MDID1, LDID1, ALIAS, ...) i [FormulData] (wpisy "
    "pozycji), każdą w wierszu od \"[\" bez odstępów.");

// "wiersze 7-9 ("37=60000", "41=5000", "6=01")": the lines of a run by their numbers, and the
// first few as typed.
QString unreadRun(const TBatchUnread* First, const TBatchUnread* End)
{
    const qsizetype n = End - First;
    QStringList shown;
    for (const TBatchUnread* u = First; u != End && shown.size() < 3; ++u)
        shown << DataTextQuoted(u->Text);
    if (n > 3)
        shown << QStringLiteral("...");
    const QString numbers = n == 1 ? QStringLiteral("wiersz %1").arg(First->Line)
                                   : QStringLiteral("wiersze %1-%2").arg(First->Line).arg((End - 1)->Line);
    return QStringLiteral("%1 (%2)").arg(numbers, shown.join(QStringLiteral(", ")));
}

// A section line with blanks in it that names a section without them: that section.
QString sectionMeant(const QString& Line)
{
    QString bare = Line.trimmed();
    bare.remove(QLatin1Char(' '));
    bare.remove(QLatin1Char('\t'));
    for (const char* known : {"[BEGINDATA]", "[FileInfo]", "[Files]", "[PARAM]", "[FormulData]", "[ENDDATA]"})
        if (bare != Line && bare.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(known);
    return QString();
}

// What each block holds that the reader passes over: a line each for a block without a
// "[FormulData]" line and for each run of lines passed over under one section.
QStringList unreadLines(const QList<TBatchBlock>& Blocks)
{
    QStringList lines;
    for (qsizetype b = 0; b < Blocks.size(); ++b) {
        const TBatchBlock& block = Blocks[b];
        // a block read whole costs a batch return nothing here
        if (block.HasEntries && block.Unread.isEmpty())
            continue;
        const QString name = BatchBlockName(b, block.Symbol, block.Id);
        if (!block.HasEntries)
            lines << QStringLiteral("Blok %1: nie ma wiersza [FormulData], po którym idą wpisy pozycji, więc z bloku nie "
                                    "wczytano żadnej pozycji.%2")
                         .arg(name, block.Unread.isEmpty() ? kBlockSections : QString());
        const TBatchUnread* unread = block.Unread.constData();
        const TBatchUnread* const end = unread + block.Unread.size();
        while (unread != end) {
            const TBatchUnread* run = unread;
            while (run != end && run->Section == unread->Section)
                ++run;
            QString line;
            if (unread->Text == unread->Section) {
                // a section the text does not know, with the lines under it
                const QString meant = sectionMeant(unread->Section);
                line = QStringLiteral("Blok %1, wiersz %2: sekcji %3 nie ma w tekście danych%4, więc nie wczytano ")
                           .arg(name, QString::number(unread->Line), DataTextQuoted(unread->Section),
                                meant.isEmpty() ? QString() : QStringLiteral(" (odstęp w nazwie sekcji %1)").arg(meant));
                line += run - unread == 1 ? QStringLiteral("niczego pod nią.")
                                          : QStringLiteral("niczego pod nią: %1.").arg(unreadRun(unread + 1, run));
            } else {
                const QString upper = UpperCasePL(unread->Section);
                const bool one = run - unread == 1;
                const QString where =
                    upper.isEmpty() || upper == QLatin1String(BeginDataLine)
                        ? (one ? QStringLiteral("nie stoi w żadnej sekcji") : QStringLiteral("nie stoją w żadnej sekcji"))
                    : upper == QLatin1String("[PARAM]")
                        ? (one ? QStringLiteral("nie jest parametrem bloku w sekcji [PARAM]")
                               : QStringLiteral("nie są parametrami bloku w sekcji [PARAM]"))
                    : upper == QLatin1String("[FORMULDATA]")
                        ? (one ? QStringLiteral("nie ma") : QStringLiteral("nie mają")) + QStringLiteral(" przed \"=\" numeru pozycji")
                        : (one ? QStringLiteral("nie należy") : QStringLiteral("nie należą"))
                              + QStringLiteral(" do sekcji %1").arg(unread->Section);
                line = QStringLiteral("Blok %1, %2 %3, więc %4 nie wczytano.")
                           .arg(name, unreadRun(unread, run), where, one ? QStringLiteral("go") : QStringLiteral("ich"));
                for (const TBatchUnread* u = unread; u != run; ++u)
                    if (const QString meant = sectionMeant(u->Text); !meant.isEmpty()) {
                        line += QStringLiteral(" Wiersz %1 to sekcja %2 z odstępem.").arg(QString::number(u->Line), meant);
                        break;
                    }
            }
            lines << line + kBlockSections;
            unread = run;
        }
    }
    return lines;
}

// "Blok 1 (PIT37_18, bez ID), wiersz 7 ("37 =84000"): odstęp przed "=", więc wpisu nie
// wczytano do poz. 37. ...": a line of BlankKeys whose key without its blanks is a parameter
// (Param) or a position of the block's document.
QString blankKeyLine(qsizetype Index, const TBatchBlock& Block, const TBatchUnread& Line, bool Param)
{
    const QString typed = ExtractNamePart(Line.Text);
    const QString key = typed.trimmed();
    const bool start = isBlankCode(typed.front()), end = isBlankCode(typed.back());
    const QString where = start && end ? QStringLiteral("odstępy na początku wiersza i przed \"=\"")
                          : start      ? QStringLiteral("odstęp na początku wiersza")
                                       : QStringLiteral("odstęp przed \"=\"");
    const QString lost = Param ? QStringLiteral("parametru %1 nie wczytano").arg(UpperCaseAscii(key))
                               : QStringLiteral("wpisu nie wczytano do poz. %1").arg(UpperCaseAscii(key));
    // the value as the reader would take it after a key without blanks; a blank after the "="
    // would begin a parameter's value
    QString value = ExtractValuePart(Line.Text);
    qsizetype lead = 0;
    while (lead < value.size() && isBlankCode(value[lead]))
        ++lead;
    value.remove(0, lead);
    return QStringLiteral("Blok %1, wiersz %2 (%3): %4, więc %5. Zapisz go bez odstępów: %6.")
        .arg(BatchBlockName(Index, Block.Symbol, Block.Id), QString::number(Line.Line), DataTextQuoted(Line.Text), where,
             lost, key + QLatin1Char('=') + value);
}

} // namespace

TFormulField* EntryField(TFormulData* Document, const TBatchBlock& Block, const TBatchEntry& Entry)
{
    return Document->FieldOfTextKey(Entry.Key, Entry.ExtSymbols, Block.Keys);
}

void ForEachHoldingEntry(const std::vector<TFormulData*>& Documents, const QList<TBatchBlock>& Typed,
                         const std::function<void(TFormulData*, const TBatchBlock&, const TBatchEntry&)>& Visit)
{
    for (size_t d = 0; d < Documents.size() && d < size_t(Typed.size()); ++d) {
        const TBatchBlock& block = Typed[qsizetype(d)];
        const QList<TBatchEntry>& entries = block.Entries;
        // the last line of a key is the one that holds
        QSet<QString> seen;
        std::vector<qsizetype> holding;
        for (qsizetype e = entries.size() - 1; e >= 0; --e)
            if (!seen.contains(entries[e].Key)) {
                seen.insert(entries[e].Key);
                holding.push_back(e);
            }
        for (auto e = holding.rbegin(); e != holding.rend(); ++e)
            Visit(Documents[d], block, entries[*e]);
    }
}

QString BatchFileSource(const QString& FileName)
{
    return QStringLiteral("z pliku %1").arg(FileName);
}

TBatchCheck::TBatchCheck(const QStringList& Lines, const QString& FileName)
    : Source(BatchFileSource(FileName)), m_cut(BatchTextCut(Lines, FileName)), m_typed(BatchBlocks(Lines))
{
}

void TBatchCheck::Read(const std::vector<TFormulData*>& Documents)
{
    // A key with a blank around it that is a parameter or a position without the blank: the
    // entry or parameter meant is not read, and the figures would be computed without it.
    QSet<std::pair<const TFormulData*, QString>> blankPositions;
    for (size_t d = 0; d < Documents.size() && d < size_t(m_typed.size()); ++d) {
        const TBatchBlock& block = m_typed[qsizetype(d)];
        for (const TBatchUnread& line : block.BlankKeys) {
            const bool param = UpperCasePL(line.Section) == QLatin1String("[PARAM]");
            const QString key = UpperCaseAscii(ExtractNamePart(line.Text));
            if (!param) {
                const auto entry = std::find_if(block.Entries.cbegin(), block.Entries.cend(),
                                                [&](const TBatchEntry& E) { return E.Key == key; });
                const TFormulField* field =
                    Documents[d]->FieldOfTextKey(key.trimmed(), entry != block.Entries.cend() && entry->ExtSymbols, block.Keys);
                if (!field || MadeByReader(field))
                    continue;
                blankPositions.insert({Documents[d], key});
            }
            m_unread << blankKeyLine(qsizetype(d), block, line, param);
        }
    }
    QStringList ids;
    for (size_t d = 0; d < Documents.size() && d < size_t(m_typed.size()); ++d) {
        TBatchBlock& block = m_typed[qsizetype(d)];
        // the ID as typed is held once, in the document, through a thousand returns' batch
        if (block.Id == Documents[d]->GetID())
            block.Id = Documents[d]->GetID();
        ids << block.Id;
    }
    m_names = TBatchBlockNames(Documents, ids);
    ForEachHoldingEntry(Documents, m_typed, [&](TFormulData* D, const TBatchBlock& Block, const TBatchEntry& Entry) {
        if (!blankPositions.isEmpty() && blankPositions.contains({D, Entry.Key}))
            return;
        if (Entry.CutAtBlank)
            m_cutAtBlank.Add(D, QStringLiteral("%1 poz. %2: %3 - wczytano tylko %4: wartość z odstępem zapisz w "
                                               "cudzysłowie (%2=%3).")
                                    .arg(m_names(D), Entry.Key, DataTextQuoted(Entry.Written.trimmed()),
                                         DataTextQuoted(Entry.Text)));
        if (!Entry.UnknownOption.isEmpty())
            m_unknownOptions.Add(D, QStringLiteral("%1 poz. %2: %3 - wczytano tylko %4, bo %5 po przecinku nie "
                                                   "jest opcją pola: wartość z przecinkiem zapisz w cudzysłowie (%6).")
                                        .arg(m_names(D), Entry.Key, DataTextQuoted(Entry.Written.trimmed()),
                                             DataTextQuoted(Entry.Text), DataTextQuoted(Entry.UnknownOption),
                                             Entry.QuotedForm));
        if (Entry.CutAtBlank || !Entry.UnknownOption.isEmpty())
            m_emptied.append({D->GetID(), Entry.Key, Entry.Written, true});
        if (const TFormulField* field = EntryField(D, Block, Entry); field && MadeByReader(field) && !keptBySending(Entry.Key))
            m_unknownPositions.Add(D, QStringLiteral("%1 poz. %2: %3 - formularz nie ma takiej pozycji; wpis pominięto "
                                                     "w obliczeniu.")
                                          .arg(m_names(D), Entry.Key, DataTextQuoted(Entry.Text)));
    });
    m_unread << unreadLines(m_typed);
    for (size_t d = 0; d < Documents.size() && d < size_t(m_typed.size()); ++d) {
        const TBatchBlock& block = m_typed[qsizetype(d)];
        const auto repeated = [&](const QList<TBatchEntry>& Entries, bool Params) {
            if (!Entries.isEmpty())
                for (QString& line : repeatedPositions(m_names(Documents[d]), Entries, Params))
                    m_repeated.Add(Documents[d], std::move(line));
        };
        repeated(block.Entries, false);
        repeated(block.Repeated, true);
    }
    TTieFindings ties = TieFindings(Documents, ids);
    m_sameId << std::move(ties.SameId);
    m_selfTie << std::move(ties.SelfTie);
    m_ties << std::move(ties.Untaken);
    m_unplaced << std::move(ties.Unplaced);
    m_shared << std::move(ties.Shared);
    m_unlinked << std::move(ties.UnlinkedSpouse);
    m_onePerson << std::move(ties.LinkedAsOnePerson);
    TIdentityFindings identities = IdentityFindings(Documents, ids);
    m_onePerson << std::move(identities.OtherPersonLinked);
    m_twice << std::move(identities.OnePersonTwice);
    for (const TFormulData* D : ties.SharedDocuments)
        m_sharedAlias.insert(D);
    m_contrary << CheckReadDocuments(Documents);
    for (TFormulData* D : Documents)
        for (const TUnreadableField& unread : UnreadableFields(D)) {
            m_unreadable.Add(D, UnreadableFieldLine(m_names(D), unread));
            m_unheldText = m_unheldText || !IsCp1250Text(unread.Text);
            if (KeepChoices || unread.Field->DataType() != fdt_Choices)
                continue;
            m_emptied.append({D->GetID(), UpperCaseAscii(unread.Field->GetKey()), unread.Text});
            unread.Field->SetValue(QString());
        }
}

void TBatchCheck::TDocumentLines::Add(const TFormulData* Document, QString Line)
{
    Lines << std::move(Line);
    Of.push_back(Document);
}

QStringList TBatchCheck::TDocumentLines::Within(const QSet<const TFormulData*>* Documents) const
{
    if (!Documents)
        return Lines;
    QStringList within;
    for (qsizetype i = 0; i < Lines.size(); ++i)
        if (Documents->contains(Of[size_t(i)]))
            within << Lines[i];
    return within;
}

void TBatchCheck::RestoreTyped(QStringList& Lines) const
{
    if (m_emptied.isEmpty())
        return;
    QString section, id;
    for (QString& line : Lines) {
        if (line.startsWith(QLatin1Char('['))) {
            section = UpperCasePL(line);
            if (section == QLatin1String(BeginDataLine))
                id.clear();
            continue;
        }
        if (section == QLatin1String("[PARAM]") && UpperCaseAscii(ExtractNamePart(line)) == QLatin1String("ID"))
            id = ExtractValuePart(line);
        if (section != QLatin1String("[FORMULDATA]"))
            continue;
        const QString key = UpperCaseAscii(ExtractNamePart(line));
        for (const TEmptied& e : m_emptied)
            if (e.Key == key && SameTextPL(e.Id, id)) {
                if (e.Whole) {
                    // a value the field could not read keeps the mark that has it read back so
                    const bool asTyped = DataTextReadsAsTyped(DataTextSplitCommaText(ExtractValuePart(line)));
                    line = ExtractNamePart(line) + QLatin1Char('=') + e.Text;
                    if (asTyped)
                        line += QLatin1Char(',') + DataTextAsTyped;
                    break;
                }
                QStringList items = DataTextSplitCommaText(ExtractValuePart(line));
                if (items.isEmpty())
                    items << QString();
                items[0] = e.Text;
                line = ExtractNamePart(line) + QLatin1Char('=') + DataTextCommaText(items);
                break;
            }
    }
}

QList<TBatchFindingGroup> TBatchCheck::Findings(const QSet<const TFormulData*>* Within) const
{
    QList<TBatchFindingGroup> groups;
    const auto add = [&](TBatchFindingGroup::TKind Kind, const QString& Heading, const QStringList& Lines, int Status) {
        if (!Lines.isEmpty())
            groups.append({Kind, Heading.arg(Source), Lines, Status});
    };
    add(TBatchFindingGroup::UnreadLine, QStringLiteral("Wiersze %1, których nie wczytano:"), m_unread, 1);
    add(TBatchFindingGroup::SameId, QStringLiteral("Bloki %1 pod jednym ID:"), m_sameId, 1);
    add(TBatchFindingGroup::SelfTie, QStringLiteral("Bloki %1 dołączone lub powiązane same ze sobą:"), m_selfTie, 1);
    add(TBatchFindingGroup::UntakenTie, QStringLiteral("Załączniki %1 dołączone do zeznania, które ich nie przyjmuje:"),
        m_ties, 1);
    add(TBatchFindingGroup::UnplacedTie, QStringLiteral("Załączniki %1, których nie uwzględni żadne zeznanie:"),
        m_unplaced, 1);
    add(TBatchFindingGroup::SharedAlias, QStringLiteral("Załączniki %1 pod jednym aliasem jednego zeznania:"),
        m_shared, 1);
    add(TBatchFindingGroup::UnlinkedSpouse,
        QStringLiteral("Zeznania małżonka %1 niepowiązane z zeznaniem współmałżonka:"), m_unlinked, 1);
    add(TBatchFindingGroup::LinkedAsOnePerson, QStringLiteral("Zeznania %1 powiązane jak zeznania jednej osoby:"),
        m_onePerson, 1);
    add(TBatchFindingGroup::OnePersonTwice, QStringLiteral("Zeznania %1 jednej osoby na tym samym formularzu:"), m_twice, 1);
    add(TBatchFindingGroup::ContraryTie, QStringLiteral("Załączniki %1 dołączone do innego zeznania, niż mówią zeznania:"),
        m_contrary, 1);
    add(TBatchFindingGroup::Unreadable, QStringLiteral("Nie można odczytać wpisów %1:"), m_unreadable.Within(Within), 2);
    add(TBatchFindingGroup::CutAtBlank, QStringLiteral("Wpisy %1 wczytane tylko do odstępu:"), m_cutAtBlank.Within(Within), 2);
    add(TBatchFindingGroup::UnknownOption, QStringLiteral("Wpisy %1 wczytane tylko do przecinka:"), m_unknownOptions.Within(Within), 2);
    add(TBatchFindingGroup::UnknownPosition, QStringLiteral("Pozycje %1, których nie ma w formularzu:"),
        m_unknownPositions.Within(Within), 2);
    add(TBatchFindingGroup::RepeatedPosition, QStringLiteral("Pozycje %1 podane więcej niż raz w jednym bloku:"),
        m_repeated.Within(Within), 2);
    return groups;
}

int TBatchCheck::Status() const
{
    int status = m_cut.isEmpty() ? 0 : 1;
    for (const TBatchFindingGroup& g : Findings())
        if (status == 0 || g.Status < status)
            status = g.Status;
    return status;
}
