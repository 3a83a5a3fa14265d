#pragma once

#include "declarations/NewDeclarationModel.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QRect>

#include <functional>

class QCheckBox;
class QScrollArea;
class QTabWidget;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;
class TForm_PITWindow;
class TFrame_HTML;

// The program help's page on the wizard and its forms, one anchor per form symbol.
inline constexpr char WizardHelpPage[] = "kreator.htm";

// The new-declaration wizard: the home tab with the situations and help links, and one
// page of form buttons for the active situation tab, drawn from the wizard's model. Every
// click goes to the model; the widgets are then set from its state.
class Tform_New2012 : public QDialog {
public:
    explicit Tform_New2012(QWidget* Owner = nullptr);
    ~Tform_New2012() override;

    TNewDeclarationModel& Model() { return m_model; }
    TForm_PITWindow* TargetWindow = nullptr;

    // Activates Tab and runs the tab change (the page of another tab is discarded).
    void SetTab(TWizardTab Tab);
    // A click on a page button (its new state already in the widget).
    void ButtonClicked(const QString& Name);
    // The help of a form's definition, through the first document window; for a definition
    // without help, the program's page on the wizard (WizardHelpPage) at the form's symbol.
    void ShowFormHelp(const QString& Symbol);
    // "Akceptuj".
    void b_OKClick();
    // The widgets from the model's state.
    void Refresh();

    QTabWidget* PageControl1() const { return m_tabs; }
    // The page widget of the active tab; null on the home tab.
    QWidget* Page() const { return m_page; }
    QCheckBox* CheckBox() const { return m_checkBox; }
    QScrollArea* ScrollArea() const { return m_scroll; }

    // The screen's available geometry; tests put a short screen in its place. Returns the
    // previous one so that a test can put it back.
    using TGeometryHook = std::function<QRect(QWidget*)>;
    static TGeometryHook InstallAvailableGeometry(TGeometryHook Geometry);
    static constexpr int DesignWidth = 783, DesignHeight = 584;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void buildHome(QWidget* Tab);
    void buildPage();
    void syncTab();
    // The section being built: where its rows go and what the last button left for the
    // items after it.
    struct TSectionBuild {
        QString Section;
        bool Upper = true;  // the upper panel of main returns, not a roll-out
        QWidget* Body = nullptr;
        QGridLayout* Grid = nullptr;
        int Row = 0;
        bool LastHidden = false;  // the last button is hidden on this page: it and its count take no row
        QHBoxLayout* LastLine = nullptr;  // the row of the last button
    };
    void buildButtonItem(const QString& Name, TSectionBuild& S);
    void buildCountItem(const TPageItem& Item, const QString& Name, const TSectionBuild& S);
    QWidget* buildUpperSection(QWidget* Column, QVBoxLayout* Layout, QScrollArea* Scroll, const QString& Name, bool Joint,
                               QWidget* StepPanel, QGridLayout*& Grid);
    QWidget* buildRollOut(QWidget* Rolls, QVBoxLayout* RollLayout, const TPageItem& Item, const QString& Name, bool Joint,
                          QWidget* StepPanel, QGridLayout*& Grid);
    void buildFormatItem(const QString& Name, TSectionBuild& S);
    QWidget* buildSections(QWidget* Parent, const std::vector<TPageItem>& Items, size_t First, size_t Last,
                           QWidget* StepPanel);

    TNewDeclarationModel m_model;
    QTabWidget* m_tabs = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_page = nullptr;
    QCheckBox* m_checkBox = nullptr;
    TFrame_HTML* m_portal = nullptr;
    // The model's page the controls were built for, and its tab: a page made for another tab
    // may take the address of the one freed just before it.
    const TWizardPage* m_builtFor = nullptr;
    TWizardTab m_builtTab = TWizardTab::Home;
    bool m_syncing = false;
    // the page's controls by object name (buttons, labels, counts, lists, roll-outs)
    QHash<QString, QWidget*> m_widgets;
    QWidget* m_stepPanels[2] = {nullptr, nullptr};
};

// Runs the wizard for a new set (AttachMode false, Documents empty) or on the open set;
// true when it was accepted, with Documents and Flags set from it. ImportData receives a
// copy of the identity lines of the accounting-office frame whatever the answer.
bool ShowNewDeclarationWizard(QWidget* Owner, TForm_PITWindow* Window, TDocumentList* Documents, QStringList* ImportData,
                              TSituationFlags& Flags, bool AttachMode);
