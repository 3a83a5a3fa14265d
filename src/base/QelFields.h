#pragma once

#include "base/Currency.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------------------
// Text conversions shared by the field value classes below and the form fields. They take
// their separators and formats from the caller, never from the system locale; the program's
// own defaults (Polish conventions) stand where the caller has nothing better.
// ---------------------------------------------------------------------------------------

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char(' ');
    quint8 CurrencyFormat = 3;  // "1 zł": the amount, a blank, the currency sign
    quint8 NegCurrFormat = 8;   // "-1 zł"
    QString CurrencyString = QStringLiteral("zł");
    QChar DateSeparator = QLatin1Char('-');
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");
};

// The program's defaults, used where a form or field gives no settings of its own.
const TFormatSettings& DefaultFormatSettings();

// A year written with one or two digits falls into the 100 years that begin this many years
// before the current year; 0 keeps it in the current century. The document model's start-up
// sets it to 95.
extern int TwoDigitYearCenturyWindow;

// Dates are serial numbers: days since 30 December 1899, as a double.
bool EncodeDateSerial(int Year, int Month, int Day, double& Serial);
bool DecodeDateSerial(double Serial, int& Year, int& Month, int& Day);
// Reads two or three numbers separated by Separator (blanks before each number and at the
// end allowed, one separator after the last number allowed). Format gives only the order
// (the first of d, m, y); two numbers take the current year; one- and two-digit years are
// placed by Window. False when the text is anything else or the date does not exist.
bool ScanDateText(const QString& Text, const QString& Format, QChar Separator, int CurrentYear, int Window,
                  double& Serial);
// The same with the current year asked only when the text needs it (reading the clock costs
// more than reading most dates).
bool ScanDateText(const QString& Text, const QString& Format, QChar Separator, int (*CurrentYear)(), int Window,
                  double& Serial);
// Writes Serial by Pattern: d dd (day), m mm M MM (month), yy yyyy (year), "/" (Separator);
// other characters are copied. Empty for a serial outside the years 1 to 9999.
QString FormatDateText(double Serial, const QString& Pattern, QChar Separator);
// Reads "h:m" or "h:m:s" into the fraction of a day.
bool ScanTimeText(const QString& Text, QChar Separator, double& DayFraction);
QString FormatTimeText(double DayFraction, QChar Separator);

// A number as the run-time reads one: blanks around it, an optional sign, digits with one
// optional DecimalSeparator, an optional exponent ("E", sign, digits). No thousand separators.
bool TextToExtended(const QString& Text, QChar DecimalSeparator, long double& Value);
// The same into an amount, decimal exactly: beyond the fourth decimal the value rounds half
// to even; false when it does not fit.
bool TextToCurrency(const QString& Text, QChar DecimalSeparator, Currency& Value);
// X with up to Precision significant digits, trailing zeros dropped, scientific notation
// for very large or small values ("1,5E+20").
QString FloatToGeneralText(long double X, int Precision, QChar DecimalSeparator);
// The decimal digits of X: X = 0.Digits x 10^Exponent, at most Precision significant digits
// and no digits beyond Decimals places after the point, the last one rounded half away from
// zero; no trailing zeros; Digits is empty for zero (which is never negative).
struct TFloatDecimal {
    bool Negative = false;
    QByteArray Digits;
    int Exponent = 0;
};
TFloatDecimal FloatToDecimal(long double X, int Precision, int Decimals);
// X with exactly Decimals decimals and, unless ThousandSeparator is null, thousand separators;
// without a sign: the sign is in Negative.
QString FloatToFixedText(long double X, int Precision, int Decimals, QChar DecimalSeparator,
                         QChar ThousandSeparator, bool& Negative);
// X by a display pattern of the field classes: "#0", "#0.00", ",#0.00" ("," in front asks
// for thousand separators), followed or preceded by literal text (" zł").
QString FormatFloatPattern(long double X, const QString& Pattern, const TFormatSettings& Settings);

// ---------------------------------------------------------------------------------------
// Field value classes: the typed fields of the program's small in-memory tables (the
// e-filing status list, the amount edit of the signature dialog). A plain stand-in for a
// data set's fields: each field holds one current value or null.
// ---------------------------------------------------------------------------------------

enum class TQELFieldType { String, Integer, Boolean, Float, Currency, Date, Time, DateTime };

enum TRoundType { rt_None, rt_Round, rt_RoundUp, rt_Trunc };

class TQELField;

// The fields of one table, looked up by name (letter case ignored). It does not own them;
// a field leaves its table when it is destroyed.
class TQELDataSet {
public:
    ~TQELDataSet();
    TQELField* FindField(const QString& Name) const;
    int FieldCount() const { return int(m_fields.size()); }
    TQELField* GetField(int Index) const { return m_fields.at(size_t(Index)); }

private:
    friend class TQELField;
    std::vector<TQELField*> m_fields;
};

class TQELField {
public:
    explicit TQELField(TQELFieldType Type);
    virtual ~TQELField();
    TQELField(const TQELField&) = delete;
    TQELField& operator=(const TQELField&) = delete;

    virtual const char* ClassName() const = 0;
    TQELFieldType DataType() const { return m_type; }

    QString FieldName;

    TQELDataSet* DataSet() const { return m_dataSet; }
    virtual void SetDataSet(TQELDataSet* DataSet);

    bool IsNull() const { return !m_value.isValid(); }
    virtual void Clear();
    const QVariant& Value() const { return m_value; }

    virtual QString GetAsString() const;
    virtual void SetAsString(const QString& Value);
    // DisplayText true: the text shown in a grid; false: the text put into an editor.
    virtual QString GetText(bool DisplayText) const;

    // Characters an edit control accepts for this field.
    const QString& ValidChars() const { return m_validChars; }
    bool IsValidChar(QChar C) const;

    // Table loading: while it runs, flags are only stored; Loaded applies them.
    void BeginLoading() { m_loading = true; }
    virtual void Loaded();
    bool IsLoading() const { return m_loading; }

protected:
    void SetRawValue(const QVariant& Value) { m_value = Value; }
    QString m_validChars;
    bool m_loading = false;

private:
    TQELFieldType m_type;
    TQELDataSet* m_dataSet = nullptr;
    QVariant m_value;
};

class TQELStringField : public TQELField {
public:
    TQELStringField() : TQELField(TQELFieldType::String) {}
    const char* ClassName() const override { return "TQELStringField"; }
};

class TQELIntegerField : public TQELField {
public:
    TQELIntegerField();
    const char* ClassName() const override { return "TQELIntegerField"; }
    // Raises EQelError when the text is not a whole number.
    void SetAsString(const QString& Value) override;
    int GetAsInteger() const;
    void SetAsInteger(int Value);
};

class TQELBooleanField : public TQELField {
public:
    TQELBooleanField() : TQELField(TQELFieldType::Boolean) {}
    const char* ClassName() const override { return "TQELBooleanField"; }
    QString GetAsString() const override;
    // "1" and "True" are true, "0" and "False" false (letter case ignored); anything else
    // raises EQelError.
    void SetAsString(const QString& Value) override;
    bool GetAsBoolean() const;
    void SetAsBoolean(bool Value);
};

// A number field that also takes typed formulas ("2*(3+4)") and rounds by a rule. With
// IntFields, the error message and the formula live in two text fields of the same table
// named after the field with "E" and "F" appended.
class TQELFloatField : public TQELField {
public:
    // Hook after every typed entry: the formula may be changed; Err tells a failed entry.
    using TOnCalcEvent = std::function<void(TQELFloatField* Sender, QString& Formula, bool Err)>;

    enum TErrorState { esNone = 0, esInvalid = 1, esNegative = 2, esNotWhole = 3 };

    TQELFloatField();
    ~TQELFloatField() override;
    const char* ClassName() const override { return "TQELFloatField"; }

    bool AutoCalc() const { return m_autoCalc; }
    void SetAutoCalc(bool Value);
    int Decimal() const { return m_decimal; }
    virtual void SetDecimal(int Value);
    bool IntFields() const { return m_intFields; }
    void SetIntFields(bool Value);
    bool RoundDec = true;
    TRoundType RoundType = rt_None;
    TOnCalcEvent OnCalc;

    void SetDataSet(TQELDataSet* DataSet) override;
    void Loaded() override;
    void Clear() override;

    void SetAsString(const QString& Value) override;
    virtual void SetAsFloat(double Value);
    double GetAsFloat() const;
    Currency GetAsCurrency() const;
    QString GetText(bool DisplayText) const override;
    QString GetAsString() const override { return GetText(false); }

    int ErrorState() const { return m_errorState; }
    // The message of the last failed entry; kept only in the error companion.
    QString ErrorText() const;
    QString Formula() const;
    TQELStringField* ErrorField() const { return m_errorField.get(); }
    TQELStringField* FormulaField() const { return m_formulaField.get(); }

    // Display and edit patterns ("" = the default text).
    QString DisplayFormat;
    QString EditFormat;
    // A currency field shows amounts; the flag decides the default texts.
    bool IsCurrency() const { return m_currency; }

protected:
    TQELFloatField(TQELFieldType Type, int Decimal);
    virtual void DoCalc();
    void SetError(int State, const QString& Text);
    void ClearError();
    void SetFormula(const QString& Text);
    void StoreFloat(double Value);
    bool m_currency = false;

private:
    void CreateCompanions(bool Error, bool Formula);
    void FreeCompanions();
    double RoundValue(double Value) const;

    bool m_autoCalc = false;
    int m_decimal = -1;
    bool m_intFields = true;
    int m_errorState = esNone;
    QString m_formula;
    QString m_savedValidChars;
    std::unique_ptr<TQELStringField> m_errorField;
    std::unique_ptr<TQELStringField> m_formulaField;
};

class TQELCurrencyField : public TQELFloatField {
public:
    TQELCurrencyField();
    const char* ClassName() const override { return "TQELCurrencyField"; }

    bool AcceptNegative = true;
    bool AddCurrSymbol = false;
    bool CurrAutoDisplayFormat() const { return m_autoDisplay; }
    bool CurrAutoEditFormat() const { return m_autoEdit; }
    void SetCurrAutoDisplayFormat(bool Value);
    void SetCurrAutoEditFormat(bool Value);
    void SetCurrency(bool Value);

    void SetDecimal(int Value) override;
    void SetAsFloat(double Value) override;
    void SetAsString(const QString& Value) override;
    virtual QString GetAutoDisplayFormat() const;
    virtual QString GetAutoEditFormat() const;

private:
    void CheckWholeZloty(const QString& Text);
    bool m_autoDisplay = false;
    bool m_autoEdit = false;
    int m_lastDecimals = -1;
};

class TQELDateTimeField : public TQELField {
public:
    TQELDateTimeField();
    const char* ClassName() const override { return "TQELDateTimeField"; }

    QString NullDateText = QStringLiteral("<brak daty>");
    const QString& NullDateValue() const { return m_nullDateValue; }
    // Year, separator, month, separator, day; raises EQelError "Nieprawidłowa data" otherwise.
    void SetNullDateValue(const QString& Value);

    QString GetText(bool DisplayText) const override;
    QString GetAsString() const override { return GetText(false); }
    // Raises EQelError with the format to use when the text is not a date (or time).
    void SetAsString(const QString& Value) override;
    double GetAsDateTime() const;
    void SetAsDateTime(double Value);

protected:
    explicit TQELDateTimeField(TQELFieldType Type);

private:
    QString m_nullDateValue = QStringLiteral("1899-12-30");
};

class TQELDateField : public TQELDateTimeField {
public:
    TQELDateField() : TQELDateTimeField(TQELFieldType::Date) {}
    const char* ClassName() const override { return "TQELDateField"; }
    int DataSize() const { return 4; }
};

class TQELTimeField : public TQELDateTimeField {
public:
    TQELTimeField() : TQELDateTimeField(TQELFieldType::Time) {}
    const char* ClassName() const override { return "TQELTimeField"; }
    int DataSize() const { return 4; }
};

// The variants with companion fields and formulas switched off.
class TiFloatField : public TQELFloatField {
public:
    TiFloatField();
    const char* ClassName() const override { return "TiFloatField"; }
};

class TiCurrencyField : public TQELCurrencyField {
public:
    TiCurrencyField();
    const char* ClassName() const override { return "TiCurrencyField"; }
};

class TiStringField : public TQELStringField {
public:
    const char* ClassName() const override { return "TiStringField"; }
};

class TiDateField : public TQELDateField {
public:
    const char* ClassName() const override { return "TiDateField"; }
};

class TiTimeField : public TQELTimeField {
public:
    const char* ClassName() const override { return "TiTimeField"; }
};

// The table of default field classes by field type, which tables use when they make their
// fields by type. Nothing is registered until the start-up calls below run.
using TQELFieldFactory = std::unique_ptr<TQELField> (*)();
void RegisterDefaultFieldClass(TQELFieldType Type, TQELFieldFactory Factory);
// A new field of the registered class; nullptr when none is registered for the type.
std::unique_ptr<TQELField> CreateDefaultField(TQELFieldType Type);
// Start-up: the program's field classes first, then the variants without companions.
void RegisterQELFieldClasses();
void RegisterIFieldClasses();
