#pragma once

#include <QDialog>
#include <QFont>
#include <QObject>

#include <functional>
#include <vector>

class QPushButton;
class QTabWidget;
class QWidget;

// What the properties dialog asks of each of its pages.
class TApliParamsPage {
public:
    virtual ~TApliParamsPage() = default;
    // Writes the page's settings into the store.
    virtual bool OnUse() = 0;
    // Empty when every value can be stored, else the Polish message that says what to mend.
    virtual QString CheckParams() { return QString(); }
};

// The program properties dialog "Właściwości programu": one tab per registered settings page,
// built afresh from the settings store each time it opens. A page is a QWidget class that is
// also a TApliParamsPage, with a Q_INVOKABLE constructor taking the dialog as its parent; it
// adds its own tab (AddPage) and loads its controls. Applying calls OnUse of every page, saves
// the store and calls OnApply. "Zastosuj" and OK ask every page's CheckParams first, and a
// message from it is shown and keeps the dialog open on that page.
class TForm_ApliParams : public QDialog {
public:
    using TApplyEvent = std::function<void(QObject* Sender)>;

    explicit TForm_ApliParams(QWidget* Parent = nullptr);
    ~TForm_ApliParams() override;

    static void AddPage(TForm_ApliParams* Dialog, QWidget* Frame, const QString& Caption);
    // The first page made exactly of PageClass becomes the current tab; nothing when none.
    void SelectPage(const QMetaObject* PageClass);
    void SetOnApply(TApplyEvent Callback) { m_onApply = std::move(Callback); }
    const std::vector<QWidget*>& Pages() const { return m_pages; }

    // "Zastosuj": every page writes, the store is saved, OnApply runs. Raises what saving
    // raises (EQelError).
    void Apply();
    // OK: apply, then close with OK; a failed apply is shown to the user first.
    void b_OKClick();
    // True when no page has a value the user must mend; else that page is shown with its
    // message and false is returned.
    bool CheckPages();
    // "Zastosuj" as the button does it: a failure is shown to the user.
    void b_UseClick();
    void b_CancelClick();

    QTabWidget* PageControl;
    QWidget* p_bottom;
    QPushButton* b_OK;
    QPushButton* b_Use;
    QPushButton* b_Cancel;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void showApplyError(const QString& Message);

    std::vector<QWidget*> m_pages;
    TApplyEvent m_onApply;
    bool m_placementRestored = false;
    const QMetaObject* m_requestedPage = nullptr;
};

// The open dialog, or null.
TForm_ApliParams* Form_ApliParams();
// The open dialog, made when there is none (its window owned by Owner's window).
TForm_ApliParams* OpenApliParams(QWidget* Owner);

void RegisterApliParamsPage(const QMetaObject* PageClass);
const std::vector<const QMetaObject*>& ApliParamsPages();
// Opens the dialog modally (through RunDialog) on the page of PageClass; true after OK.
bool ShowApliParams(const QMetaObject* PageClass, TForm_ApliParams::TApplyEvent OnApply, QWidget* Owner = nullptr);
