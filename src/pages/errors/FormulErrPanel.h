#pragma once

#include "formmodel/document/FormulData.h"
#include "pages/errors/ErrorListBox.h"

class QTimer;
class TFormulField;

// The error panel of a document window: the messages of one document and of every document
// related to it in the declaration set, field lines beginning "(Poz.<label>) ", lines of
// other documents with "[<short caption>]" before them. It refreshes itself 100 ms after the
// last change of its document. The handler "FormulErrProc" (registered by every panel) takes
// the user to the field or document of a line.
class TFormulErrPanel : public TErrPanel {
public:
    explicit TFormulErrPanel(QWidget* Parent = nullptr);
    ~TFormulErrPanel() override;

    // A document destroyed while bound leaves the panel unbound.
    TFormulData* FormulData() const;
    // Binds the panel; the rows change only with the next refresh.
    void SetFormulData(TFormulData* Data);

    // Rebuilds the list at once.
    void RefreshErrors();
    // A refresh within 100 ms (a running timer is not restarted).
    void RefreshDelayed();
    // A change of the document: the refresh comes 100 ms after the last of a burst.
    void DataChanged();
    bool RefreshPending() const;

private:
    void collect(TFormulData* Doc, const QString& Prefix, int& Width);
    void addField(TFormulField* Field, const QString& Id, const QString& Prefix);

    TFormulData* m_data = nullptr;
    TDataLink m_link;
    QTimer* m_timer;
};
