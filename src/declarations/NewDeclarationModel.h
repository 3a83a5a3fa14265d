#pragma once

#include "declarations/DocumentList.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct TAttachmentAlias;

// The model of the new-declaration wizard: the filing situations, the pages of form buttons
// with their state, the link table that ties each button to its definition symbol, alias and
// main returns, the enabling rules, the acceptance and the pre-selection of an open set. The
// wizard dialog draws the page of the active tab from this state and hands every click
// back, so all of it runs and is tested without widgets.

// The tabs of the wizard; every tab but the home tab has a page of form buttons.
enum class TWizardTab { Home, Podatnik, Samotna, Razem, Osobno };

// Filing situation codes, written as text into field 1005 of every document of a set.
enum TSposobRozliczenia {
    sr_Podatnik = 1,
    sr_Samotna = 2,
    sr_MalzonkowieRazem = 3,
    sr_MalzonkowieOsobno = 4,
    sr_Separacja = 5,
    sr_MalzonekZmarly = 6,
};

// The six flags the wizard reports, and the code they make (a later true flag wins).
struct TSituationFlags {
    bool Separacja = false, Osobno = false, Samotna = false, Zmarly = false, Razem = false, Podatnik = false;
    int Code() const;
    bool operator==(const TSituationFlags&) const = default;
};

// The identity lines ("1_" or "2_", a key, "=", the value) the accounting-office data frame
// of the wizard's home tab collected; they survive from one wizard to the next.
QStringList& KZIdentityLines();

// ---- the pages as data ------------------------------------------------------------------

// A control of a page: a roll-out or panel holding buttons, a form button, a copy-count
// edit or a print-format list of a payment slip.
struct TPageItem {
    enum Kind { Section, Button, Count, Format } kind;
    const char* Name;
    int Group = 0;       // button: buttons of one group in one section release each other
    int Max = 0;         // count: the largest copy count
    bool Hidden = false; // section or button hidden on the page
};

// The controls of a page in their order; every button, count and format belongs to the
// section last named before it.
const std::vector<TPageItem>& PageItems(TWizardTab Tab);

// One row of a link table.
struct TLinkRow {
    const char* Button;
    const char* Symbol;
    const char* AliasPattern;
    const char* Count = nullptr;   // copy-count edit
    const char* Format = nullptr;  // print-format list of a payment slip
    std::vector<const char*> Mains = {};
    std::vector<const char*> Excludes = {};
    bool IsMain = false;
    bool NotWithSeparation = false;  // left out when the spouses are legally separated
};
// The link rows of a page in document order.
const std::vector<TLinkRow>& LinkRows(TWizardTab Tab);

// A return a document of a row is tied to, and the attachment row it is reached through
// (nullptr when the return is one of the row's own main buttons).
struct TRowReturn {
    const TLinkRow* Return;
    const TLinkRow* Through;
};
// The returns a document of Row is tied to, as the acceptance ties it: the rows of its main
// buttons that are returns, and for a main button whose row is itself an attachment (the PIT/B
// rows of PIT/Z, the PIT/D of PIT-2K) that row's returns. Rows is the page of Row.
std::vector<TRowReturn> RowReturns(const std::vector<TLinkRow>& Rows, const TLinkRow& Row);

// The form symbols of the returns that take an attachment of form Symbol, over the link
// rows of every page (empty when no row makes such an attachment).
QStringList ReturnsTakingAttachment(const QString& Symbol);
// The aliases an attachment of form Symbol takes, and the returns that take it under each, over
// the link rows of every page (empty when no row makes such an attachment).
const std::vector<TAttachmentAlias>& AttachmentAliases(const QString& Symbol);
// Gives the document set that table, so that a set's tie no return takes is told.
void InstallAttachmentTable();

// The three print formats of a payment slip; the second is the default.
QStringList PaymentSlipFormats();

// ---- the state of a page ----------------------------------------------------------------

struct TWizardButton {
    QString Name, Section;
    int Group = 0;
    bool Down = false, Enabled = true, Visible = true;
    // The form is not offered in this version (its button stays disabled).
    bool Unavailable = false;
};
struct TWizardSection {
    QString Name;
    bool Visible = true, Enabled = true;
};
struct TWizardCount {
    QString Name, Section;
    int Min = 1, Max = 1, Value = 1;
    bool Enabled = false;
};
struct TWizardFormat {
    QString Name, Section;
    int Index = 1;
    bool Enabled = false;
};

class TWizardPage {
public:
    explicit TWizardPage(TWizardTab Tab);
    TWizardTab Tab() const { return m_tab; }
    TWizardButton* Button(const QString& Name);
    TWizardSection* Section(const QString& Name);
    TWizardCount* Count(const QString& Name);
    TWizardFormat* Format(const QString& Name);
    const std::vector<TWizardButton>& Buttons() const { return m_buttons; }
    const std::vector<TWizardSection>& Sections() const { return m_sections; }
    const std::vector<TWizardCount>& Counts() const { return m_counts; }
    const std::vector<TWizardFormat>& Formats() const { return m_formats; }
    std::vector<TWizardCount>& Counts() { return m_counts; }
    std::vector<TWizardFormat>& Formats() { return m_formats; }
    // Down, enabled, and its section visible and enabled.
    bool IsButtonSelected(const QString& Name);
    // A section holds a selected button (its roll-out shows the marked icon).
    bool SectionHasSelection(const QString& Name);
    // Presses or releases a button; pressing releases the others of its group.
    void SetDown(const QString& Name, bool Down);
    // The check box of the page: cb_6a on the joint page, cb_Separacja on the separate one.
    bool CheckBox = false;

private:
    TWizardTab m_tab;
    std::vector<TWizardButton> m_buttons;
    std::vector<TWizardSection> m_sections;
    std::vector<TWizardCount> m_counts;
    std::vector<TWizardFormat> m_formats;
};

// ---- the link table ---------------------------------------------------------------------

struct TRLinkControl {
    QString Button, Symbol, AliasPattern;
    QStringList MainButtons, ExcludeButtons;
    int DocIndex = -1;
    QString CountEdit, FormatCombo;
    bool IsMain = false;

    QString ExpandAlias(int N) const;
};

// The situations whose document links BuildLinks lists (the rows of the current page that
// belong to one of them); none set: every row of the page.
struct TLinkSituations {
    bool Podatnik = false;
    bool Samotna = false;
    bool Razem = false;
    bool Zmarly = false;
    bool Osobno = false;
    bool Separacja = false;
};

// ---- the wizard -------------------------------------------------------------------------

class TNewDeclarationModel {
public:
    TNewDeclarationModel();

    // Whether the program offers a form: false keeps its button disabled (unless the open
    // set holds the form in attach mode). Unset: every form is offered.
    std::function<bool(const QString& Symbol)> FormAvailable;
    // Runs an action after the current event (the dialog posts it); unset: queued until
    // RunPosted.
    std::function<void(std::function<void()>)> Post;
    void RunPosted();

    bool AttachMode = false;
    TDocumentList Documents;
    std::vector<TRLinkControl> Links;
    bool ZmarlyFlag = false, SeparacjaFlag = false;

    TWizardTab ActiveTab() const { return m_tab; }
    // The page of the active tab; null on the home tab.
    TWizardPage* Page() const { return m_page.get(); }

    // Activates Tab and runs the tab change (also when it was already active).
    void SetTab(TWizardTab Tab);
    // The launcher's situation routines.
    void SelectRazem(bool Value) { if (Value && m_tab != TWizardTab::Razem) SetTab(TWizardTab::Razem); }
    void SelectSamotna(bool Value) { if (Value && m_tab != TWizardTab::Samotna) SetTab(TWizardTab::Samotna); }
    void SelectOsobno(bool Value) { if (Value && m_tab != TWizardTab::Osobno) SetTab(TWizardTab::Osobno); }
    void SelectPodatnik(bool Value) { if (Value && m_tab != TWizardTab::Podatnik) SetTab(TWizardTab::Podatnik); }
    void SetZmarly(bool Value);
    void SetSeparacja(bool Value);
    bool IsZmarly() const;
    bool IsSeparacja() const;
    // The check box of the joint (cb_6a) or separate page (cb_Separacja) changed by the user
    // or by the program; checking the separation is refused with a notice.
    void SetCheckBox(bool Checked);

    // Applies the launcher's situation flags in the order the wizard does.
    void ApplyFlags(const TSituationFlags& Flags);
    // The flags of the final state.
    TSituationFlags ResultFlags() const;

    // A click on a page button: Toggle for a click that did not come from the mouse (the
    // button's state is flipped first). Null: only the refresh.
    void ButtonClicked(const QString& Button, bool Toggle = false);
    // The user's click: toggles the button and refreshes.
    void Click(const QString& Button) { ButtonClicked(Button, true); }
    void RefreshDependentControls(const QString& Button);

    void BuildLinks(TLinkSituations Situations);
    void UpdateEnabled();
    TRLinkControl* FindByButton(const QString& Button);
    TRLinkControl* FindByAlias(const QString& Alias);
    QString ResolveSymbol(const TRLinkControl& Link) const;
    QString ResolveSymbolForFormat(const TRLinkControl& Link, int FormatIndex) const;
    int GetCopyCount(const TRLinkControl& Link) const;
    void AddCopies(TRLinkControl& Link, const TIntegers& MainIndexes);
    bool CollectMains(const TRLinkControl& Link, TIntegers& Mains);
    void ApplyDocuments();

    // "Akceptuj": true when the dialog may close with the result in Documents; else the
    // message was shown and the dialog stays open.
    bool Accept();

    // The text of a disabled button whose form this version does not offer.
    static QString UnavailableHint();

private:
    bool anySelected(const QStringList& Buttons);
    bool linkSelected(const TRLinkControl& Link);
    void buildActiveLinks();
    void applyAvailability();
    bool heldByTheSet(const TRLinkControl& Link) const;

    TWizardTab m_tab = TWizardTab::Home;
    std::unique_ptr<TWizardPage> m_page;
    std::vector<std::function<void()>> m_posted;
};
