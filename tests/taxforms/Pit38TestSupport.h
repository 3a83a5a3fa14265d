#pragma once

#include "Pit37TestSupport.h"

#include "base/Currency.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class TZGReturnCalc;

// A PIT-38 or PIT-39 return with its PIT/ZG attachments, as the document window holds it.
class ZGReturnSet {
public:
    explicit ZGReturnSet(const QString& Symbol, const QString& Alias = QString());
    ~ZGReturnSet();
    ZGReturnSet(const ZGReturnSet&) = delete;
    ZGReturnSet& operator=(const ZGReturnSet&) = delete;

    // A PIT/ZG attached to the return under Alias ("PITZG38_Z1").
    TFormulData* AddZG(const QString& Alias);
    TFormulData* Return() const { return m_return; }
    TZGReturnCalc* Engine(TFormulData* Doc = nullptr) const;
    TCustomFormulCalc* CalcOf(TFormulData* Doc) const;

    TFormulField* Field(TFormulData* Doc, int N) const;
    void Put(TFormulData* Doc, std::initializer_list<std::pair<int, const char*>> Values);
    void Put(std::initializer_list<std::pair<int, const char*>> Values) { Put(m_return, Values); }
    // A position of an attachment that its own unit would make (a hidden field).
    void PutHidden(TFormulData* Doc, int N, const char* Amount);
    void Recalc(bool ReportChecks = false, bool Suggest = false);

    QString Text(int N) const;
    Currency Amount(int N) const;
    QString Shown(int N) const;
    QStringList Messages(int N) const;

private:
    std::vector<std::unique_ptr<TFormulData>> m_docs;
    std::unique_ptr<TFormulCalcManager> m_manager;
    TFormulData* m_return = nullptr;
};
