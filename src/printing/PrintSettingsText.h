// The texts a print profile keeps in the settings store, without windows:
//  - the settings text of one form on one printer: "key=value" lines kept as one comma text;
//    each logical page is a line "P<n>=" holding a comma text of its record, and each page
//    placed on it an item "P<j>=" holding a comma text of the page record, so a page record
//    sits three comma texts deep;
//  - the printer settings record (paper, orientation, copies, ...) as hexadecimal text;
//  - the layer states "LC" (layer number = 1 printed / 0 not printed);
//  - the correction choices "CN" (active-layer text = correction section).
// Profiles are machine-wide and may be edited by hand: every reader here takes any text,
// skips what it cannot use and keeps the current value where a number does not read.
#pragma once

#include "printing/sheet/PageLists.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// ---- numbers, never through the locale

// Value with a "." and exactly Decimals decimals (0..9), rounded half away from zero;
// "-" only before a non-zero result. A value that is not finite or beyond 1e15 writes "0".
QString FormatFixedReal(double Value, int Decimals);
// A finite real written with an optional sign, digits and an optional "." part (an exponent
// is accepted); nullopt for anything else: empty, "nan", "inf", "1e400", a "," decimal point.
std::optional<double> ParseStoredReal(const QString& Text);
// The integer of a stored value as the settings store reads integers: an optional sign and the
// digits before the first other character; 0 when there are none or the number overflows.
qint64 ParseStoredInt(const QString& Text);

// ---- comma texts

// Lines joined as a comma text; a line with a blank, a control character, a comma or a double
// quote is quoted with its double quotes doubled; a single empty line is written as "".
QString SettingsCommaText(const QStringList& Lines);
// The lines of a comma text (blanks between items skipped, "" for one empty line, an
// unbalanced quote runs to the end).
QStringList SettingsCommaLines(const QString& Text);
// The value after the first "=" of the first line named Key; nullopt when none is.
std::optional<QString> LineValue(const QStringList& Lines, const QString& Key);

// ---- logical pages

// Stored positions and scales are kept inside these bounds: a scale outside them or not finite
// keeps the current one, positions are clamped (0.1 mm; 10 m either way), so that a position
// times a scale never overflows an int.
inline constexpr double kStoredScaleMin = 10.0;
inline constexpr double kStoredScaleMax = 1000.0;
inline constexpr int kStoredCoordLimit = 100000;

// "ID=..,N=..,A=..,XO=..,YO=..,X=..,Y=.." of a placed page.
QString PageRecordText(const TPagesRec& Page);
// "N=..,W=..,S=..,SH=..,C=..,ACT=..,P1=..." of a logical page; pages that no longer exist are
// left out without renumbering the others.
QString LogPageRecordText(const TLogPagesRec& Rec, const TPagesList& Pages);
// The settings line "P<n>=" of the logical page at Index (0-based) of List; empty for none.
QString LogPageLine(const TLogPagesList& List, int Index);
// Applies one stored logical-page record to the logical page of the same number in List;
// false (nothing changed) when there is none.
bool ApplyLogPageRecord(const QString& RecordText, TLogPagesList& List);

// The keys "P<n>" (or, for a record, "P<j>") of Lines whose n lies within 1..Count, in
// ascending n: loops over stored records go over what is there, never up to a stored count.
std::map<int, QString> NumberedValues(const QStringList& Lines, qint64 Count);

// ---- the settings of one form on one printer

struct TStoredPrintSettings {
    bool PerFormDevMode = false;  // "FPP"
    int Copies = 1;               // "CC", 1..1000
    bool EasyView = false;        // "EP"
    bool AdjustToPage = false;    // "AP"
    bool KeepRatio = false;       // "RA"
    bool TwoPages = false;        // "TP"
    bool Recto = false;           // "RC"
    bool RectoReversed = false;   // "RCR"
    int Orientation = 0;          // "O": 0 portrait, 1 landscape
    QString PagesText;            // "P"
    int FirstLogPage = 0;         // "PS", 1-based; 0 the first
    int LastLogPage = 0;          // "PE", 1-based; 0 the last
    QString LayerStates;          // "LC"
    QString CorrectionChoices;    // "CN"
};

// The lines in the order they are stored; the logical pages of List follow "C".
QStringList WritePrintSettingsLines(const TStoredPrintSettings& Settings, const TLogPagesList& List);

// What a stored text holds; the keys a caller applies only when present are optional.
struct TReadPrintSettings {
    TStoredPrintSettings Values;  // absent keys give the defaults above
    bool HasOrientation = false;
    bool HasEasyView = false;
    bool HasLayerStates = false;
    bool HasCorrectionChoices = false;
};
TReadPrintSettings ReadPrintSettingsLines(const QStringList& Lines);
// Applies the stored logical pages ("C" and "P<n>") of Lines to List; records of logical pages
// or pages List does not have are skipped. The number of records applied.
int ApplyStoredLogPages(const QStringList& Lines, TLogPagesList& List);

// ---- the printer settings record

struct TPrinterSettingsRecord {
    enum Field : quint32 {
        f_Paper = 1u << 0,
        f_Orientation = 1u << 1,
        f_Copies = 1u << 2,
        f_Collate = 1u << 3,
        f_Duplex = 1u << 4,
        f_Color = 1u << 5,
        f_Resolution = 1u << 6,
        f_Source = 1u << 7,
    };
    static constexpr quint16 kVersion = 1;

    quint16 Version = kVersion;  // of the record that was read
    quint32 Fields = 0;          // the members below that are set
    int PaperId = 0;             // QPageSize::PageSizeId; Custom (30) uses the size below
    int PaperWidth = 0;          // custom size, 0.01 mm
    int PaperHeight = 0;
    int Orientation = 0;         // 0 portrait, 1 landscape
    int Copies = 1;
    bool Collate = false;
    int Duplex = 0;              // QPrinter::DuplexMode
    bool Color = true;
    int Resolution = 0;          // dpi
    int Source = 0;              // QPrinter::PaperSource
    QString MakeAndModel;        // of the printer the settings came from; never its name

    bool Has(Field F) const { return Fields & F; }
    bool operator==(const TPrinterSettingsRecord&) const = default;
};

// Two upper-case hexadecimal digits a byte of the record.
QString EncodePrinterSettings(const TPrinterSettingsRecord& Rec);
// nullopt for a text of odd length, not hex, too short, of another magic, or whose stored
// length does not match. A record of another version gives the members this version knows.
std::optional<TPrinterSettingsRecord> DecodePrinterSettings(const QString& Hex);

// ---- "LC" and "CN"

struct TLayerState {
    int Layer = 0;
    bool Printed = true;
};
// Empty when every layer is printed, else "n=1" / "n=0" of every layer in order.
QString LayerStatesText(const QVector<TLayerState>& States);
// Whether Layer is printed by the stored states: unless its value is "0" (a layer the text
// does not name is printed).
bool LayerPrintedByStates(const QString& StatesText, int Layer);

// The correction chosen for a set of active layers (its text, as "1,2"); empty when none.
QString CorrectionChoice(const QString& ChoicesText, const QString& LayersKey);
// The choices with the one of LayersKey set to Section, or removed for an empty Section.
QString SetCorrectionChoice(const QString& ChoicesText, const QString& LayersKey, const QString& Section);
