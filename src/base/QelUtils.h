#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

class QIODevice;
class QObject;

// The general toolbox of the program: the one message box, small text routines, shell and
// mail calls, the nested wait cursor, command-line switches, the objects freed at program
// end and the named in-memory files. Windows, cursors and mail programs are reached only
// through the UserInterface() seam, so everything here runs headless.

// ---- message box

// The program's message box: the texts and the system's standard flags (MB::...); returns
// the button pressed (ID::OK, ID::CANCEL, ID::YES, ID::NO, ...).
int ShowMessageBox(const QString& Text, const QString& Caption, int Flags);
// The notice where a help text is missing ("UWAGA !"); returns the button.
int ShowTextNotAvailable();

// ---- text routines

// Part of S before the first "="; all of S when it holds none.
QString ExtractNamePart(const QString& S);
// Part of S after the first "="; empty when it holds none.
QString ExtractValuePart(const QString& S);
// S preceded by as many Ch as make it Width characters long.
QString PadLeftChar(QChar Ch, const QString& S, int Width);
QString ZeroPadLeft(const QString& S, int Width);
// The integer S starts with, read as the run-time's Val reads it into a 32-bit integer:
// on the first bad character (a digit that would overflow counts as bad) the value of the
// digits before it, without the sign; 0 for an empty text. Never throws.
qint32 StrToIntVal(const QString& S);
// The same reading, but only a text read to its end counts: true and Value set then.
bool TryStrToInt(const QString& S, qint32& Value);
// A zero-terminated code page 1250 text; empty for a null pointer.
QString PCharToStr(const char* P);
// S without blanks (32) and non-breaking spaces (160).
QString RemoveSpaces(const QString& S);
QString RemoveChar(const QString& S, QChar Ch);
// Text when it has at most MaxLen characters, else its first MaxLen - Length(Suffix)
// characters followed by Suffix.
QString ShortenText(const QString& Text, int MaxLen, const QString& Suffix);
// Every occurrence of each pattern removed in turn, letter case ignored.
QString RemoveSubstrings(const QString& Text, const QStringList& Patterns);
// Error messages as one list for a question: "- " before each, the first letter of every
// entry but the first in lower case, "," after each but the last, "." after the last (an
// entry's own full stop gives way to them: "wykryto błędy," and "wykryto błędy.").
QString JoinErrorMessages(const QStringList& Messages);
// Blanks replaced by CR LF so that the text falls into about Lines lines of similar length.
QString SplitIntoLines(const QString& Text, int Lines);
// The lines a field's text is drawn in within a box Width wide, Advance measuring a text in the
// same units: a text of a one-line box (MultiLine false) at least twice the box's width first
// folds into about width / Width lines (SplitIntoLines); then, in a box of several lines or once
// folded, every line still wider than the box breaks at its last blank that keeps it within (a
// word wider than the box stays whole; a one-line box's text that is not folded stays one
// entry). Line breaks of the text are kept. The screen and the print both break by this rule,
// each with its own measure.
QStringList FoldTextLines(const QString& Text, qint64 Width, bool MultiLine,
                          const std::function<qint64(const QString&)>& Advance);
// The most of a field's text that is measured and drawn: no box shows more, even condensed to
// the narrowest font a fit makes, and measuring a text of megabytes shapes every character at a
// cost in time and memory many times its size. The screen and the print cut alike.
inline constexpr qsizetype MaxShownTextChars = 65536;
// Two upper-case hexadecimal digits per byte; empty for Size <= 0 or a null Buffer.
QString BufferToHex(const void* Buffer, int Size);
QString BufferToHex(const QByteArray& Bytes);
// A text unique within one run: process id, "-", the current date-time as a day number
// with 10 decimals, "-", a counter from 1.
QString MakeUniqueId();
// W without the leading and trailing characters whose code is at most 0x30 ("0" included).
QString TrimWide(const QString& W);

// The lines of a text broken at CR, LF and CR LF (and U+2028 with LineSeparator), as a
// string list reads a text; a break at the very end adds no empty line.
QStringList TextToLines(const QString& Text, bool LineSeparator = false);
// The items of a delimited text as a string list reads it: items are separated by
// Delimiter and by blanks (any character up to the space) outside quotes; an item in
// QuoteChar may hold both, a doubled QuoteChar inside stands for one; a Delimiter at the
// very end adds an empty item.
QStringList SplitDelimitedText(const QString& Text, QChar Delimiter, QChar QuoteChar);

// ---- the date-time number

// The run-time's date-time number: days since 30 December 1899 with the time of day as the
// fraction, read off the wall clock with no zone (12:00 on 15 January 2013 is 41289.5 in any
// zone). Before that day the whole part counts back and the fraction still adds the time of
// day (-1.25 is 06:00 on 29 December 1899).

// The wall-clock date and time of Moment, whatever its zone; 0 for a moment without a date.
double DateTimeToNumber(const QDateTime& Moment);
// The local date-time of Number's wall clock, to the millisecond; a time the local clock skips
// (the hour put forward in spring) keeps its wall clock as a UTC date-time. Invalid for a
// number that is not finite or lies outside the years 1 to 9999.
QDateTime NumberToDateTime(double Number);
// Whole days: the day number of Date (0 for an invalid date), and the date of Number's whole
// part (invalid where NumberToDateTime is).
qint64 DateToDayNumber(const QDate& Date);
QDate DayNumberToDate(double Number);

// ---- shell, mail and URLs

// Opens a file, folder or URL with the desktop; Params are split into arguments (never a
// shell line). False at once for an empty FileName.
bool ShellOpen(const QString& FileName, const QString& Params = QString());
// Opens "mailto:" + Address with the subject and body added as given.
bool SendMailTo(const QString& Address, const QString& Subject, const QString& Body);
// LF becomes %0A, CR is dropped, a blank becomes %20; nothing else changes.
QString EncodeMailtoText(const QString& S);

// Results of SendMailMAPI besides the mail program's own codes (0 sent, 1 cancelled).
enum : int { MailNoLibrary = -2, MailNoEntryPoint = -3, MailMissingAttachment = -5 };
// Hands a message to the desktop's mail program. Recipients and Attachments are ";"
// delimited texts (a quoted item may hold blanks). Every attachment must be an existing
// file, which is tested before anything is sent (MailMissingAttachment otherwise).
int SendMailMAPI(const QString& Recipients, const QString& RecipientName, const QString& Subject,
                 const QString& Body, const QString& Attachments, bool ShowDialog);

// The part before the first "#" or "?"; the whole Url when it has neither.
QString GetUrlDocument(const QString& Url);
// The text after "#" up to the next "?" or the end; empty without "#" or when "?" comes first.
QString GetUrlAnchor(const QString& Url);

// ---- wait cursor

// Nested hourglass: the outermost start shows it, the matching stop takes it away; a stop
// without a start does nothing.
void StartWaitCursor();
void StopWaitCursor();
int WaitCursorDepth();

// Holds one wait-cursor level for its lifetime.
class TWaitCursor {
public:
    TWaitCursor() { StartWaitCursor(); }
    ~TWaitCursor() { StopWaitCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// ---- command line

// Switches are written NAME=value, -NAME=value or /NAME=value, the name compared without
// regard to letter case; an item without "=" is never a switch. The items are taken once,
// on first use, from the application's arguments without the program name.
bool HasCmdLineParam(const QString& Name);
QString GetCmdLineParam(const QString& Name);
// Replaces the items (start-up code that has its own list, and tests).
void SetCmdLineParams(const QStringList& Items);

// ---- objects freed at program end

namespace QelUtilsDetail {
struct TAutoFreeEntry {
    virtual ~TAutoFreeEntry() = default;
};
void RegisterAutoFreeEntry(std::unique_ptr<TAutoFreeEntry> Entry);
} // namespace QelUtilsDetail

// The object is freed at program end, in registration order, after which OnFreed (when
// given) runs, so that the owner of a singleton can forget it. A null Obj is ignored.
// Returns the object.
template <class T>
T* RegisterAutoFreeObject(std::unique_ptr<T> Obj, std::function<void()> OnFreed = {})
{
    struct Entry : QelUtilsDetail::TAutoFreeEntry {
        std::unique_ptr<T> obj;
        std::function<void()> onFreed;
        ~Entry() override
        {
            obj.reset();
            if (onFreed)
                onFreed();
        }
    };
    if (!Obj)
        return nullptr;
    T* raw = Obj.get();
    auto entry = std::make_unique<Entry>();
    entry->obj = std::move(Obj);
    entry->onFreed = std::move(OnFreed);
    QelUtilsDetail::RegisterAutoFreeEntry(std::move(entry));
    return raw;
}
// Frees every registered object in registration order, then the list. Runs when the
// application object goes away; objects registered while it runs are freed too.
void FreeAutoFreeObjects();

// ---- named in-memory files

// Stores a copy of Stream from its position to its end under Name; an existing Name only
// gains a reference.
void PutMemFile(const QString& Name, QIODevice& Stream);
// One reference less on Name, freed at none.
void ReleaseMemFile(const QString& Name);
// The stored stream rewound to 0, or nullptr; it stays owned by the store.
QIODevice* GetMemFile(const QString& Name);

// ---- properties by name

// Sets the declared property PropName (letter case ignored) of Instance from Value when
// Instance has one; nothing otherwise. Throws EQelError when Value cannot be converted to
// the property's type.
void SetPropIfExists(QObject* Instance, const QString& PropName, const QVariant& Value);
// Value := the declared property's value, enumerations and flags as their names; Value is
// left alone when Instance has no such property. True when it was read.
bool GetPropIfExists(const QObject* Instance, const QString& PropName, QVariant& Value);
