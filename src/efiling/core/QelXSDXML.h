#pragma once

#include "efiling/core/DigxDefinition.h"
#include "efiling/core/XSDModel.h"
#include "efiling/core/XSDPattern.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pugi {
class xml_document;
}

// The declaration XML generator and validator. It reads a declaration's XML schema, walks
// it from the root element and asks its owner through events whether each element is
// wanted (conditions) and what its value is (values); the definition tables supply, per
// schema path, the texts the owner evaluates. Every value is checked against the schema's
// type and facets and written in the form the XML needs; every finding becomes a Polish
// line handed to the owner through OnErrors. One generator serves one return; all of its
// state lives in the object, so generators may run side by side.
class TQelXSDXML {
public:
    using TGetValueEvent = std::function<void(TXSDClass* Sender, const QString& AValueDef, quint16 ATypeVar,
                                              int AItemIndex, bool& AUse, QVariant& AValue)>;
    using TGetConditionEvent =
        std::function<void(TXSDClass* Sender, const QString& ACondition, int AItemIndex, bool& AUse)>;
    using TErrorsEvent = std::function<void(TXSDClass* Sender, const QString& Name, TXSDClass* Element,
                                            int ItemIndex, const QStringList& Errors)>;
    // Supplies a schema file by its name; leaving Stream empty means the file is not there.
    using TGetStreamEvent =
        std::function<void(TQelXSDXML* Sender, const QString& URL, std::optional<QByteArray>& Stream)>;

    // Limits that keep a hostile schema from hanging the generation.
    static constexpr int MaxOccursCap = 1000;
    // Passes of the whole generation (each writes at most one element); a schema asking for
    // more ends the generation with a finding.
    int MaxPasses = 200000;

    TQelXSDXML();
    ~TQelXSDXML();
    TQelXSDXML(const TQelXSDXML&) = delete;
    TQelXSDXML& operator=(const TQelXSDXML&) = delete;

    bool Active = false;
    // Set from any thread to end a running generation between two elements; the XML made
    // so far is incomplete and must not be used.
    std::atomic<bool> StopRequested{false};
    int UnboundedValue = 100;
    QString XSDFileName;
    QString HTTPXSDFileName;
    TErrorsEvent OnErrors;
    TGetValueEvent OnGetValue;
    TGetConditionEvent OnGetCondition;
    TGetStreamEvent OnGetXSDStream;
    QString InitialScript;
    QString LogicalXMLBody;
    bool UseTrim = true; // kept for the scripts; the generation does not consult it

    // The definition's tables (see ReadDefinitionStream).
    TDefinitionTable Values;
    TDefinitionTable Conditions;

    // Reads the schema files and builds the model; with Generate also generates the XML. A
    // model built from the same files (the same bytes) earlier in the run is taken as it is:
    // the schema is read and resolved once per run and shared, read-only, by every generator.
    void GenerateXML(bool Generate, QString& XML);
    // The generation proper on the model already built.
    void BuildXML(QString& XML);
    // Loads a schema file through OnGetXSDStream (or, for the main schema only, from the
    // file named XSDFileName); false with a Polish reason.
    bool LoadXSDDocument(pugi::xml_document& Document, const QString& FileName, QString& Reason);
    // The display form of an XML text: one tag per line, indented with two blanks.
    static QString FormatXML(const QString& Text, bool ExpandEmpty, bool Indent);
    QString GetEnumerations(const QString& TypeName) const;

    // Checks a value against the class's type and facets; AText receives the element text.
    void ValidateElementValue(TXSDClass* AElement, QVariant& AValue, QString& AText);
    void ValidateAttribute(TXSDClass* Owner, const TXSDAttribute& A, QVariant& Value);

    const TXSDModel& Model() const { return *m_model; }

    // The value type code of a value (256 for a text, 0 for none).
    static quint16 ValueTypeCode(const QVariant& Value);
    // The name of a value type as the program shows it ("Int64", "String", ...).
    static QString ValueTypeName(const QVariant& Value);
    // A value as XML text: numbers with a point, dates as yyyy-MM-dd.
    static QString ValueText(const QVariant& Value);
    // The date that stands for "no date".
    static QDateTime ZeroDate();

private:
    struct OutNode;
    struct UniqueEntry;
    struct TSchemaFile;
    struct TSharedSchema;
    struct TSharedSchemas;

    // The bytes of a schema file through OnGetXSDStream (or, for the main schema only, from
    // the file named XSDFileName).
    TSchemaFile fetchSchemaFile(const QString& FileName);
    // The model of the files read so far and those they include, from the run's schemas or
    // read now (what went wrong is reported); false when the main schema is no XML, which
    // ends the generation.
    bool buildModel(std::vector<TSchemaFile> Fetched);
    // Takes the run's model of the files Fetched begins with, fetching the further files that
    // model was read from as a reading asks for them; false when no model of the run serves.
    bool takeSharedModel(std::vector<TSchemaFile>& Fetched);
    bool choiceSelected(const TXSDClass* Alternative) const;
    bool anyChoiceSelected(const TXSDClass* Choice) const;
    // The names of a choice's alternatives, for a finding.
    static QString alternativeNames(const TXSDClass* Choice);

    // The passes of generateNode over one element or group, one for each occurrence: where
    // they write, the occurrence of the pass, and what it decided. Use carries over from one
    // pass to the next; Stop ends the passes.
    struct TPass {
        TXSDClass* Class = nullptr;
        OutNode* ParentNode = nullptr;
        int Index = 0;
        QString Prefix;
        int Depth = 0;
        int I = 0;       // the occurrence
        int CallNo = 0;  // the occurrence the callbacks are told: at least Index
        bool Use = false;
        bool Stop = false;
        int Written = 0; // the occurrences the passes wrote
    };

    void generateNode(TXSDClass* Class, OutNode* ParentNode, int Index, QString Prefix, int Depth);
    void generatePass(TPass& P);
    void selectChoice(TPass& P);
    OutNode* generateElement(TPass& P);
    void useGroup(TPass& P);
    // After the passes: as many occurrences written as the schema allows, and as it requires.
    void checkOccurrences(const TPass& P);
    void generateChildren(TXSDClass* Class, OutNode* node, int callNo, const QString& Prefix, int Depth);
    void checkUnique(TXSDClass* Class, OutNode* Node, const QString& Prefix, int i);
    void validate(TXSDClass* AElement, QVariant& AValue, QString& AText);
    void validateText(TXSDClass* C, QVariant& AValue, QString& T);
    bool matchesStep(TXSDClass* C, const QVariant& AValue, const QStringList& Patterns, const QString& Text);
    void validateDecimal(TXSDClass* C, QVariant& AValue, QString& T);
    void validateInteger(TXSDClass* C, QVariant& AValue, QString& T);
    void validateDate(TXSDClass* C, const QVariant& AValue, QString& T);
    void validateYearOrMonth(TXSDClass* C, QVariant& AValue, QString& T, bool Year);
    void valueError(TXSDClass* C, const QVariant& Value, const QString& Message);
    void attributeError(TXSDClass* Owner, const TXSDAttribute& A, const QVariant& Value, const QString& Message);
    void addFinding(TXSDClass* Sender, const QString& Name, int ItemIndex, const QString& Line);
    void ReportErrors(TXSDClass* Sender, const QString& Name, TXSDClass* Element, int ItemIndex);
    QString serialize() const;

    std::shared_ptr<const TXSDModel> m_model;
    // Which alternative of each choice the running generation took (the model is shared).
    std::unordered_map<const TXSDClass*, bool> m_choiceSelected;
    TXSDPatternCache m_patterns;
    // generation state of the running BuildXML
    QString m_currentPath;
    QString m_currentPrefix; // the namespace prefix of the class being generated
    QStringList m_pathStack;
    QStringList m_pendingErrors;
    QSet<QString> m_reportedErrors; // folded lines already handed to OnErrors
    std::unique_ptr<OutNode> m_document;
    std::vector<UniqueEntry> m_uniqueNodes;
    QStringList m_lastValues;
    int m_pass = 0;
    int m_passes = 0;
    bool m_stopped = false;
};
