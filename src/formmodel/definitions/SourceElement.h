#pragma once

#include "formmodel/fields/FieldIdentity.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

// The parsed form definition: one flat list of elements (page sheets, background areas,
// lines, rectangles, pictures, texts, fields, check boxes) and one data element with the
// form-wide settings. The elements are plain property holders: the definition parser fills
// them, the document builds its fields from the field and check-box elements and takes its
// settings from the data element, the page view draws the others.

// Colours as the definitions give them: 0x00BBGGRR, or clNone for "no colour".
using TColor = qint32;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clWhite = 0x00FFFFFF;

// The parse-time record of an element; the parser's own record derives from it.
struct TSourceElementTempRec {
    virtual ~TSourceElementTempRec() = default;
};

struct TDigTempRec : TSourceElementTempRec {
    int Margin = 0;
    TColor CombColor = 0;
    int Kind = 0;  // TYP
    bool DrawAsEllipse = false;
    int PictureKind = 0;
    int DateParts = 0;
    int YearDigits = 0;
    int CombKind = 0;
    QString Division;
};

// The form-wide settings of the data element ([OPIS], help); no other element has them.
struct TSourceFormSettings {
    QString HelpArchive, HelpPage, HelpDefaultTab;
    QString FormSymbol, Caption, ShortCaption, ShortCaption2, Test, Author;
    int Build = 0;
    QString InternalNo, Folder;
};

// The plain properties of every element, moved as one block by AssignTo and zeroed by
// ClearProperties; each kind of element uses its own subset. A form has hundreds of
// elements held for as long as the program runs: texts and pointers first, then numbers,
// then the small ones, so that the block has no holes.
struct TSourceProperties {
    QString Symbol;
    QString Id;
    QString Text;
    QString FontName;
    QString ExtSymbol;
    QString SubSymbol;
    QString DateFormat;
    QString DateFormatVisible;
    QString TimeFormat;
    QString CombMask;
    QString KeySection;
    QString ComplementKeys;
    QString VarNo;
    std::vector<TColor> Palette;  // colours by number, from 1
    QString LayerName;
    QVariant ShowWhenValue;
    QString ShowWhenSymbol, ShowWhenSubSymbol;
    std::unique_ptr<TSourceFormSettings> FormSettings;  // the data element's, made on first write
    double Rounding = 0;
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    int FirstX1 = 0, FirstY1 = 0, FirstX2 = 0, FirstY2 = 0;
    int Page = 0;
    int FontWeight = 0;
    int PenWidth = 0;
    TColor PenColor = clNone;
    TColor FillColor = clNone;
    TColor FontColor = 0;
    int Angle = 0;
    int FromFieldNo = 0, ToFieldNo = 0;
    int Italic = 0;
    int Charset = 0;
    int TabOrder = 0;
    int ChoiceNo = 0;
    int LeftMargin = 0, RightMargin = 0;
    int VarType = 0;
    int MaxLines = 0;
    int MaxChars = 0;
    int CombLineWidth = 0;
    int LayerKind = 0;  // 0 none, 1 background, 2 data, 3 drawing
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    quint8 DataType = 0;
    quint8 FillStyle = 0;  // 0 solid, 1 none
    quint8 PenStyle = 0;   // 0 solid, 2 dotted, 5 none
    quint8 Alignment = 0;  // 0 left, 1 right, 2 centre
    quint8 IsDescription = 0;
    quint8 SingleChoice = 0;
    quint8 Decimals = 0;
    quint8 Trunc = 0;
    quint8 CurrencyFormat = 0;
    quint8 NegCurrFormat = 0;
    quint8 EqualSpacing = 0;
    bool EqualSpacingSet = false;
    quint8 Hidden = 0;
    quint8 NoEdit = 0;
    quint8 NoTab = 0;  // only default field parameters set it; the data writer compares with it
    quint8 ShowZero = 0;
    quint8 IsBackground = 0;

    // The form-wide settings: empty ones for every element but the data element.
    const TSourceFormSettings& Form() const;
    TSourceFormSettings& WritableForm();
};

class TSourceElement : public TSourceProperties {
public:
    TSourceElement() = default;
    virtual ~TSourceElement();
    TSourceElement(const TSourceElement&) = delete;
    TSourceElement& operator=(const TSourceElement&) = delete;

    // Not moved by AssignTo.
    QString PictureName;
    QStringList FieldKeys;   // keys of the fields a text describes
    QString ParagraphNo;
    QString GroupNo;
    // Lines of the data element, each made on first use: "key=topic" help lines, the
    // [ZESTAW] alias lines and the [KOREKTY] correction lines.
    std::unique_ptr<QStringList> HelpIndex;
    std::unique_ptr<QStringList> Aliases;
    std::unique_ptr<QStringList> Corrections;
    std::unique_ptr<TSourceElementTempRec> TempRec;
    // Set when the element itself registered its picture (DANE): only then does it hold a
    // reference in the picture store, released with the element. A picture that merely
    // names a [RYSUNEK_BIN] picture holds none, so it must release none.
    bool HoldsPictureReference = false;
    bool StrikeOutEmpty = false;

    int GetWidth() const { return X2 - X1 + 1; }
    int GetHeight() const { return Y2 - Y1 + 1; }
    void SetWidth(int W) { X2 = X1 + W - 1; }
    void SetHeight(int H) { Y2 = Y1 + H - 1; }
    // The first corner ever given is remembered in FirstX1/FirstY1 (FirstX2/FirstY2).
    void SetP1(int X, int Y);
    void SetP2(int X, int Y);
    void SetName(const QString& Text) { Symbol = Text; }
    void SetDataType(quint8 Kind) { DataType = Kind; }
    // The identity of a field made from the element (its symbols, tab order, choice number,
    // page, choice group and variable type, and the mark "X"): kept from the first field made,
    // while the element says the same.
    const TFieldIdentity* FieldIdentity() const;

    // Corners ordered so that X1 <= X2 and Y1 <= Y2.
    virtual void Normalize();
    // Moves the plain properties into Dest (used when an element changes its class);
    // the owned lists, the picture name and the description keys stay.
    void AssignTo(TSourceElement& Dest);
    void ClearProperties();

    virtual const char* ClassName() const = 0;

private:
    mutable const TFieldIdentity* m_fieldIdentity = nullptr;
};

// The attributes of a field element that the form's default field parameters and the tax
// units may change for one document (the document keeps the changed copies).
struct TElementAttributes {
    quint8 DataType = 0;
    quint8 Decimals = 0;
    bool Hidden = false, NoEdit = false, NoTab = false;
};

inline TElementAttributes AttributesOf(const TSourceElement& E)
{
    return {E.DataType, E.Decimals, E.Hidden != 0, E.NoEdit != 0, E.NoTab != 0};
}

#define TAVO_SOURCE_ELEMENT(Name)                                                                                      \
    class Name : public TSourceElement {                                                                               \
    public:                                                                                                            \
        const char* ClassName() const override { return #Name; }                                                       \
    }

TAVO_SOURCE_ELEMENT(TSourceData);
TAVO_SOURCE_ELEMENT(TSourceColors);
TAVO_SOURCE_ELEMENT(TSourceSheet);
TAVO_SOURCE_ELEMENT(TSourceBackground);
TAVO_SOURCE_ELEMENT(TSourceLine);
TAVO_SOURCE_ELEMENT(TSourceRectangle);
TAVO_SOURCE_ELEMENT(TSourceEllipse);
TAVO_SOURCE_ELEMENT(TSourcePicture);
TAVO_SOURCE_ELEMENT(TSourceText);
TAVO_SOURCE_ELEMENT(TSourceField);
TAVO_SOURCE_ELEMENT(TSourceCheckBox);

#undef TAVO_SOURCE_ELEMENT

// The elements of one definition in order, with the highest page, found by Symbol (letter
// case ignored, duplicates kept). The list owns its elements; FreeAll destroys them
// (the document does so when it reloads its definition), TakeAll hands them over. A list
// parsed from a project is shared by the documents of that form: they read it only.
struct TFieldListPlan;

class TSourceElementList {
public:
    TSourceElementList() = default;
    ~TSourceElementList();
    TSourceElementList(const TSourceElementList&) = delete;
    TSourceElementList& operator=(const TSourceElementList&) = delete;

    // -1 for no element; else its index.
    int AddElement(std::unique_ptr<TSourceElement> Element);
    TSourceElement* GetElement(int Index) { return m_items.at(size_t(Index)).get(); }
    const TSourceElement* GetElement(int Index) const { return m_items.at(size_t(Index)).get(); }
    int Count() const { return int(m_items.size()); }
    int MaxPage() const { return m_maxPage; }

    // The elements with this Symbol, in the order they were added.
    std::vector<TSourceElement*> FindBySymbol(const QString& Symbol) const;
    TSourceElement* FindFirst(const QString& Symbol) const;

    // Hands the elements over and empties the list.
    std::vector<std::unique_ptr<TSourceElement>> TakeAll();
    void FreeTempRecs();
    void FreeAll();

    // The field descriptions (hints) a document built from these elements, by field position:
    // the next documents take them instead of adding the entries again.
    std::vector<const QStringList*>& FieldDescriptions() const { return m_fieldDescriptions; }
    // How the field list of a document is built from these elements: made by the first
    // document's build, followed by the next ones' (read-only once made).
    std::shared_ptr<const TFieldListPlan>& FieldListPlan() const { return m_fieldListPlan; }
    // The describing texts a document built by that plan gives its fields when first read: each
    // field by its place in the list, with the element whose text it gets, in order (read-only
    // once made).
    using TDescribedPlaces = std::vector<std::pair<quint32, const TSourceElement*>>;
    std::shared_ptr<const TDescribedPlaces>& DescribedPlaces() const { return m_describedPlaces; }
    // The layers the elements name, each with its kind, in the order of a layer list: found by
    // the first document's layer list, taken by the next ones' (read-only once found).
    using TLayers = std::vector<std::pair<QString, int>>;
    std::shared_ptr<const TLayers>& Layers() const { return m_layers; }

private:
    std::vector<std::unique_ptr<TSourceElement>> m_items;
    int m_maxPage = 0;
    mutable std::vector<const QStringList*> m_fieldDescriptions;
    mutable std::shared_ptr<const TFieldListPlan> m_fieldListPlan;
    mutable std::shared_ptr<const TDescribedPlaces> m_describedPlaces;
    mutable std::shared_ptr<const TLayers> m_layers;
};
