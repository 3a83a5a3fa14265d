#pragma once

#include "base/HTAFile.h"
#include "efiling/core/PasInterpreter.h"
#include "efiling/core/QelXSDXML.h"
#include "efiling/core/StatusHistory.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <utility>
#include <vector>

class TFormulData;
class TFormulField;

// Everything the generation of a return's declaration XML asks of a person, the report
// lines it writes, and its way to the documents. The sending dialog answers on the GUI
// thread, tests script the answers, the command line answers as a cancelled dialog
// (TCancelledQuestions).
class TSendingQuestions {
public:
    virtual ~TSendingQuestions() = default;
    // Runs Access on the thread that keeps the documents, the generation waiting for it (the
    // dialog: the GUI thread, as its questions); where the generation runs on that thread
    // itself, at once. Access throws nothing; the call throws EQelError, Access not run,
    // where the keeping thread no longer waits for the generation.
    virtual void OnDocumentThread(const std::function<void()>& Access) { Access(); }
    // The button pressed (ID::...).
    virtual int MessageBox(const QString& Text, const QString& Caption, int Flags) = 0;
    // False when cancelled; Value holds the default on entry.
    virtual bool InputBox(const QString& Caption, const QString& Prompt, QString& Value) = 0;
    // The chosen index and its text, -1 when nothing was chosen.
    virtual int SelectFromList(const QString& Caption, const QStringList& Items, QString& Text) = 0;
    // The memo editor: false when cancelled.
    virtual bool EditMemo(const QString& Caption, QString& Text) = 0;
    // One HTML line of the report window.
    virtual void Report(const QString& Line) = 0;
};

// Every question cancelled; report lines kept in Lines.
class TCancelledQuestions : public TSendingQuestions {
public:
    QStringList Lines;
    int MessageBox(const QString& Text, const QString& Caption, int Flags) override;
    bool InputBox(const QString& Caption, const QString& Prompt, QString& Value) override;
    int SelectFromList(const QString& Caption, const QStringList& Items, QString& Text) override;
    bool EditMemo(const QString& Caption, QString& Text) override;
    void Report(const QString& Line) override;
};

// The tax-office codes already known by office name (blanks and letter case ignored).
class TKodyUS {
public:
    QString FindCode(const QString& Name) const;
    void AddCode(const QString& Name, const QString& Code);

private:
    std::vector<std::pair<QString, QString>> m_codes;
};

// Named lists of "name=code" lines, each made on first use.
class TListaList {
public:
    QStringList& GetList(const QString& Name);

private:
    std::map<QString, QStringList> m_lists;
};

// The module folders of electronic filing, searched in order for a file name: the program's
// folder, its eDeklaracje/ folder, the folder of the machine-scope setting "path" of section
// "eDeklaracje" and the program-files and common-files folders' QELTV/eDeklaracje/. The
// first path where the file exists, else empty. A name with a folder part finds nothing.
QString FindModuleFile(const QString& Name);

// The filing history kept in Doc's hidden field "eDeklaracje_Status" (empty without the
// field; reading never makes it). Problem: see DecodeStatusHistory.
TStatusHistory LoadStatusHistory(const TFormulData* Doc, QString* Problem = nullptr);
// Writes History into Doc, making the hidden field on the first write; the value is set
// only when it changes. False when a character had to be written as "?".
bool SaveStatusHistory(TFormulData* Doc, const TStatusHistory& History);

// What one generation of a return gives.
struct TReturnXml {
    QString XML;          // the declaration XML as generated
    QString LogicalXML;   // its indented copy
    QStringList XMLErrors; // every reason why it cannot be sent; empty when it can
    bool Stopped = false;  // ended by Stop(): nothing of it may be sent
    // The values the scripts exported (EKSPORT), by upper-case name.
    std::map<QString, TScriptVariant> Exports;
};

// The windowless half of the sending dialog: the state its value and condition handlers and
// the form-data script functions read, and the generation of one return's XML. It is the
// interpreter's MainObject; the published methods below serve the script functions (their
// signatures are the interpreter's). It lives as long as the dialog, so tax-office and code
// answers given once serve every later return.
class TSelectFormulToSendCore : public QObject {
    Q_OBJECT
public:
    explicit TSelectFormulToSendCore(TSendingQuestions* Questions, QObject* Parent = nullptr);
    ~TSelectFormulToSendCore() override;

    // Generates the XML of Return: the definition <form symbol>.DIGX found by LoadDefinition,
    // its schema through HandleGetXSDStream, every value and condition through the handlers.
    // Throws EQelError "Nie odnaleziono danych <symbol>.DIGX." when there is no definition.
    TReturnXml GenerateReturn(TFormulData* Return);

    // Ends a running generation from any thread: the generator stops between two elements
    // and a running script ends. It holds until ClearStop, so a stop that comes before the
    // generation begins is not lost.
    void Stop();
    bool StopRequested() const { return m_stopRequested.load(); }
    void ClearStop() { m_stopRequested.store(false); }

    // Reads <Symbol>.DIGX into Generator: the program's folder, its DigX/ folder, then the
    // resource <Symbol>_DIGX. Throws EQelError when none exists.
    void LoadDefinition(const QString& Symbol, TQelXSDXML& Generator);
    // A schema file by name: module folders, then the program's resources, then the schema
    // archive "xsdFiles.hta" among them.
    void HandleGetXSDStream(TQelXSDXML* Sender, const QString& URL, std::optional<QByteArray>& Stream);
    void HandleXMLErrors(TXSDClass* Sender, const QString& Name, TXSDClass* Element, int ItemIndex,
                         const QStringList& Errors);
    void HandleGetValue(TXSDClass* Sender, const QString& AValueDef, quint16 ATypeVar, int AItemIndex, bool& AUse,
                        QVariant& AValue);
    void HandleGetCondition(TXSDClass* Sender, const QString& ACondition, int AItemIndex, bool& AUse);
    void ReadFieldValue(TFormulData* Doc, const QString& Symbol, quint16 ATypeVar, bool& AUse, QVariant& AValue);
    TFormulData* GetFormulByAlias(const QString& Alias) const;
    QString GetTaxOfficeCode(TFormulData* Doc, const QString& FieldSymbol, bool Spouse);
    QString LookUpCode(const QString& ListName, int Mode, const QString& Name, const QString& Description);
    QString ChooseCode(const QStringList& Codes, const QString& Description);

    // State the handlers read (public for the dialog and the tests).
    TFormulData* CurrentReturn = nullptr;
    TFormulData* ScriptDocument = nullptr;
    bool SpouseReturn = false;
    int CurrentIndex = 0;
    bool EmptyResultSet = false;
    bool HideResultSet = false;
    QStringList XMLErrors;
    std::map<QString, TScriptVariant> ScriptVariables;
    TKodyUS TaxOfficeCodes[2];
    TListaList CodeLists, ChosenCodes;
    QString ChosenOfficeName;
    TQelXSDXML* Generator = nullptr;
    TQelPasInterpreter* Interpreter = nullptr;
    // The schema archive "xsdFiles.hta" of the program's resources, read on first need.
    std::unique_ptr<tHTAFile> XSDArchive;

    // The published methods of the script functions.
    Q_INVOKABLE void GetKWOTA(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetKWOTAEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetDATA(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetDATAEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetPROCENT(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetPROCENTEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetNumer(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetNumerEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetTEKST(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetTEKSTEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void SetTEKST(TScriptVariant Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void SetTEKSTEx(TScriptVariant Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetDajNumerPrzelacznika(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetDajNumerPrzelacznikaEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetTAK(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetTAKEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetSUMA(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetSUMAEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetSUMATx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetSUMATxEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetDajKodUS(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetDajKodUSEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetKodZListy(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetUtworzPole(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetUtworzPoleEx(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetCzyJestFormularz(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetUstawFormularz(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetDajAliasFormularza(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetDajGLOWNYALIAS(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetIndex(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetNULLResult(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetHIDEResult(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetIMPORT(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void SetEKSPORT(TScriptVariant Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetEdytujMemo(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetUSETRIM(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetAddErr(TScriptVariant& Value, TQelPasInterpreterArgs& Args);
    Q_INVOKABLE void GetExtProc(TScriptVariant& Value, TQelPasInterpreterArgs& Args);

private:
    // Every read and write of a document goes through here (the script functions through the
    // interpreter's MainObjectCall): on the document's thread, an exception carried back.
    void onDocumentThread(const std::function<void()>& Access);
    void LogReport(const QString& Line);
    void AddScriptErrors(const QString& Header, const QString& Body);
    // The document of a plain form (ScriptDocument) or of an EX form (by the alias argument).
    TFormulData* AliasDocument(const TScriptVariant& Alias) const;
    TFormulField* FieldOf(TFormulData* Doc, const TScriptVariant& Field) const;
    void ReadSum(TFormulData* Doc, const TScriptVariant& Fields, bool Texts, const QString& Function,
                 TScriptVariant& Value);
    void ReadTak(TFormulData* Doc, const TScriptVariant& Field, const TScriptVariant& Choices, TScriptVariant& Value);

    TSendingQuestions* m_questions;
    TCancelledQuestions m_cancelled;
    std::atomic<bool> m_stopRequested{false};
    std::mutex m_runMutex;  // guards Generator and Interpreter against Stop() from another thread
};
