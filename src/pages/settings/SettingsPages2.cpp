// The pages "Foldery", "Internet" and "Dokumenty", and the start-up registration of all eight.

#include "pages/settings/SettingsPages.h"

#include "base/ApliParams.h"
#include "base/Folders.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/FormPlacement.h"
#include "declarations/ImportFolders.h"
#include "formmodel/document/FormulData.h"
#include "pages/settings/ApliParamsForm.h"
#include "pages/settings/FolderEdit.h"
#include "pages/settings/FormFontManager.h"
#include "pages/settings/SettingsValues.h"
#include "pages/view/PageView.h"
#include "sets/FormulUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every page below reads its stored values through this store and writes them back to it. It is
// fetched anew on each call, so the helpers and pages keep no pointer of their own.
TApliParams* params() { return ApliParams(); }
QVariant param(const char* Name) { return params()->GetParam(QString::fromLatin1(Name)); }
void setParam(const char* Name, const QVariant& Value) { params()->SetParam(QString::fromLatin1(Name), Value); }
// Reads one value from a named section as text. LoadParams calls SetSectionScope for the section
// before its first read here, and OnUse does the same before its first write, with the same scope
// number: 0 for "UserFolders", 1 for "Folders". Keep the two in step, or a page could load from
// one place and save to another.
QString folderValue(const char* Section, const char* Key)
{
    return params()->GetSectionValue(QString::fromLatin1(Section), QString::fromLatin1(Key)).toString();
}
void setFolderValue(const char* Section, const char* Key, const QString& Value)
{
    params()->SetSectionValue(QString::fromLatin1(Section), QString::fromLatin1(Key), Value);
}

// Adds the page to the dialog only when its direct parent is a TForm_ApliParams. With another
// parent, or none, the cast gives null and the page stays a plain widget that still loads and
// saves. The constructors call this after building their controls and just before LoadParams.
void addToDialog(QWidget* Page, const QString& Caption)
{
    if (auto* Dialog = dynamic_cast<TForm_ApliParams*>(Page->parentWidget()))
        TForm_ApliParams::AddPage(Dialog, Page, Caption);
}

QToolButton* infoButton(QWidget* Parent)
{
    auto* B = new QToolButton(Parent);
    B->setText(QStringLiteral("?"));
    B->setToolTip(QStringLiteral("Pokazuje aktualny folder"));
    return B;
}

} // namespace

// ---- "Foldery" ---------------------------------------------------------------------------

TFrame_FoldersParams::TFrame_FoldersParams(QWidget* Owner) : QWidget(Owner)
{
    // The rows sit in a scroll area because the advanced part makes the page much taller when it
    // opens. The body resizes with the viewport, so the horizontal bar can stay off and only the
    // height scrolls.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    // Builds one caption and folder field and returns the field for the caller to keep. The
    // caption label is handed back only when Label is given, which the two hidden rows need so
    // that their labels can be hidden as well. Any text change marks the page modified, including
    // changes made by code, which is why LoadParams clears the flag at its end.
    const auto row = [&](const QString& Caption, const QString& DialogText, QLabel** Label = nullptr) {
        auto* L = new QLabel(Caption, body);
        auto* E = new TFolderEdit(DialogText, body);
        layout->addWidget(L);
        layout->addWidget(E);
        connect(E->Edit, &QLineEdit::textChanged, this, [this] { Modified = true; });
        if (Label)
            *Label = L;
        return E;
    };
    e_DocDir = row(QStringLiteral("Folder dokumentów:"), QStringLiteral("Wskaż folder dokumentów"));
    e_PopDocDir = row(QStringLiteral("Folder zeszłorocznych dokumentów: "), QStringLiteral("Wskaż folder zeszłorocznych dokumentów"));
    e_KZDir = row(QStringLiteral("Folder z programem Kerzo QEL:"), QStringLiteral("Wskaż folder z programam Kerzo QEL"));
    e_KZDataDir = row(QStringLiteral("Folder danych programu Kerzo QEL:"), QStringLiteral("Wskaż folder z danymi programu Kerzo QEL"));
    e_DefDir = row(QStringLiteral("Folder wzorów dokumentów:"), QStringLiteral("Wskaż folder wzorów dokumentów"), &l_DefDir);
    e_CorDir = row(QStringLiteral("Folder gotowych korekt wydruków:"), QStringLiteral("Wskaż folder gotowych korekt wydruków"), &l_CorDir);
    // These two rows are never shown, but LoadParams still fills them and OnUse still writes them.
    // The stored folders therefore pass through the page unchanged, and removing the fields means
    // removing both of those uses too.
    for (QWidget* W : {static_cast<QWidget*>(e_DefDir), static_cast<QWidget*>(e_CorDir), static_cast<QWidget*>(l_DefDir),
                       static_cast<QWidget*>(l_CorDir)})
        W->hide();
    b_advenced = new QPushButton(QStringLiteral("Zaawansowane >>"), body);
    auto* advRow = new QHBoxLayout;
    advRow->addWidget(b_advenced);
    advRow->addStretch(1);
    layout->addLayout(advRow);
    p_Advenced = new QWidget(body);
    auto* adv = new QVBoxLayout(p_Advenced);
    adv->setContentsMargins(0, 0, 0, 0);
    auto* rg = new QGroupBox(QStringLiteral("Parametry programu są przechowywane w:"), p_Advenced);
    auto* rgLayout = new QHBoxLayout(rg);
    rg_parApp1 = new QRadioButton(QStringLiteral("&1. Rejestrach"), rg);
    rg_parApp2 = new QRadioButton(QStringLiteral("&2. Plikach"), rg);
    rgLayout->addWidget(rg_parApp1);
    rgLayout->addWidget(rg_parApp2);
    adv->addWidget(rg);
    // Label, Box, Edit and Info are references to the page's own pointer members, so each call
    // fills four of them. The caption serves a second time as the text given to the folder field.
    const auto iniRow = [&](const QString& Caption, const QString& Check, QLabel*& Label, QCheckBox*& Box,
                            TFolderEdit*& Edit, QToolButton*& Info) {
        Label = new QLabel(Caption, p_Advenced);
        Box = new QCheckBox(Check, p_Advenced);
        Edit = new TFolderEdit(Caption, p_Advenced);
        Info = infoButton(p_Advenced);
        adv->addWidget(Label);
        adv->addWidget(Box);
        auto* line = new QHBoxLayout;
        line->addWidget(Edit, 1);
        line->addWidget(Info);
        adv->addLayout(line);
        // clicked comes only from the user, not from setChecked, so loading does not run this
        // handler. LoadParams has to call UpdateEnabled itself for that reason.
        connect(Box, &QCheckBox::clicked, this, [this] { Modified = true; UpdateEnabled(); });
        connect(Edit->Edit, &QLineEdit::textChanged, this, [this] { Modified = true; });
    };
    iniRow(QStringLiteral("Folder pliku z parametrami użytkownika:"),
           QStringLiteral("Domyślny - w \"Dane aplikacji\" dla użytkownika"), l_UserAppData, c_DefUserAppDataDir,
           e_UserAppDataDir, SpeedButton1);
    iniRow(QStringLiteral("Folder pliku z parametrami dla wszystkich użytkowników:"),
           QStringLiteral("Domyślny - w \"Dane aplikacji\" dla wszystkich użytkowników"), l_LocalAppData,
           c_DefLocalAppDataDir, e_LocalAppDataDir, SpeedButton2);
    p_Advenced->hide();
    layout->addWidget(p_Advenced);
    layout->addStretch(1);
    // Opens one way only: the button hides itself once the advanced part is visible, and nothing
    // on the page closes that part again.
    connect(b_advenced, &QPushButton::clicked, this, [this] { p_Advenced->setVisible(true); b_advenced->hide(); });
    connect(rg_parApp1, &QRadioButton::clicked, this, [this] { Modified = true; UpdateEnabled(); });
    connect(rg_parApp2, &QRadioButton::clicked, this, [this] { Modified = true; UpdateEnabled(); });
    // The folder is asked for at the moment of the click, so the message shows the one in use now,
    // not what is typed in the field beside it.
    connect(SpeedButton1, &QToolButton::clicked, this, [] {
        ShowMessageBox(GetAppDataFolder(), QStringLiteral("Aktualny folder danych aplikacji użytkownika:"), MB::OK);
    });
    connect(SpeedButton2, &QToolButton::clicked, this, [] {
        ShowMessageBox(GetCommonAppDataFolder(), QStringLiteral("Aktualny folder danych aplikacji użytkowników:"), MB::OK);
    });
    addToDialog(this, QStringLiteral("Foldery"));
    // Has to come last, since it writes to nearly every control made above and would otherwise use
    // pointers that are not yet set.
    LoadParams();
}

void TFrame_FoldersParams::LoadParams()
{
    params()->SetSectionScope(QStringLiteral("UserFolders"), 0);
    e_DocDir->SetText(folderValue("UserFolders", "DocumentsDir_def"));
    // With nothing stored, the field shows the folder that GetImportPopDir finds. OnUse writes
    // whatever the field holds, so applying the page turns that found folder into a stored one.
    QString Pop = folderValue("UserFolders", "ImportPopDir");
    e_PopDocDir->SetText(Pop.isEmpty() ? GetImportPopDir() : Pop);
    params()->SetSectionScope(QStringLiteral("Folders"), 1);
    e_DefDir->SetText(folderValue("Folders", "DefinitionsDir_def"));
    e_CorDir->SetText(folderValue("Folders", "CorrectsDir_def"));
    e_KZDir->SetText(folderValue("Folders", "KZDir"));
    e_KZDataDir->SetText(folderValue("Folders", "KZDataDir"));
    // The located folders become only the starting points for browsing. The fields keep the stored
    // text, so an empty setting stays visibly empty even when the program was found.
    const TKZProgram& KZ = LocateKZProgram(2012);
    e_KZDir->InitialDir = KZ.ProgramDir;
    e_KZDataDir->InitialDir = KZ.DataDir;
    (params()->ToIniFile ? rg_parApp2 : rg_parApp1)->setChecked(true);
    c_DefUserAppDataDir->setChecked(params()->IniFileInUserAppDataFolder);
    c_DefLocalAppDataDir->setChecked(params()->IniFileInLocalAppDataFolder);
    e_UserAppDataDir->SetText(params()->UserIniFileDir);
    e_LocalAppDataDir->SetText(params()->LocalIniFileDir);
    UpdateEnabled();
    // Must follow every SetText above, because each changed text has set the flag through
    // textChanged.
    Modified = false;
}

// The folder fields depend on two things: storage in files must be chosen, and the field's own
// "default" box must be clear. With files chosen, the user box checked and the all-users box
// clear, only the all-users folder can be edited. With the registry chosen, both boxes, their
// labels and both fields are disabled, but their values are kept.
void TFrame_FoldersParams::UpdateEnabled()
{
    const bool Files = rg_parApp2->isChecked();
    for (QWidget* W : {static_cast<QWidget*>(l_UserAppData), static_cast<QWidget*>(l_LocalAppData),
                       static_cast<QWidget*>(c_DefUserAppDataDir), static_cast<QWidget*>(c_DefLocalAppDataDir)})
        W->setEnabled(Files);
    e_UserAppDataDir->setEnabled(Files && !c_DefUserAppDataDir->isChecked());
    e_LocalAppDataDir->setEnabled(Files && !c_DefLocalAppDataDir->isChecked());
}

// Writes every field whether or not anything changed; Modified serves only as the answer to the
// caller. It is not cleared here, so it stays set until LoadParams runs again.
bool TFrame_FoldersParams::OnUse()
{
    params()->SetSectionScope(QStringLiteral("UserFolders"), 0);
    setFolderValue("UserFolders", "DocumentsDir_def", e_DocDir->Text());
    setFolderValue("UserFolders", "ImportPopDir", e_PopDocDir->Text());
    params()->SetSectionScope(QStringLiteral("Folders"), 1);
    setFolderValue("Folders", "DefinitionsDir_def", e_DefDir->Text());
    setFolderValue("Folders", "CorrectsDir_def", e_CorDir->Text());
    setFolderValue("Folders", "KZDir", e_KZDir->Text());
    setFolderValue("Folders", "KZDataDir", e_KZDataDir->Text());
    // the import looks in the new folders at once
    ResetKZProgram();
    // Must come after the folders are stored above and the earlier result is dropped; run sooner,
    // the search would still work from the old folders.
    LocateKZProgram(2012);
    params()->ToIniFile = rg_parApp2->isChecked();
    params()->IniFileInUserAppDataFolder = c_DefUserAppDataDir->isChecked();
    params()->IniFileInLocalAppDataFolder = c_DefLocalAppDataDir->isChecked();
    params()->UserIniFileDir = e_UserAppDataDir->Text();
    params()->LocalIniFileDir = e_LocalAppDataDir->Text();
    return Modified;
}

// ---- "Internet" --------------------------------------------------------------------------

namespace {

// Shows a stored "undecided" grey, but the user's clicks and Space switch it between checked
// and unchecked only: from grey or unchecked to checked, from checked to unchecked.
class TTwoWayCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt calls this for a click or Space. The inherited version steps a three-state box through
    // grey as well; this one never returns to grey, so once the user has touched the box the page
    // holds a definite answer.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

} // namespace

TFrame_InternetParams::TFrame_InternetParams(QWidget* Owner) : QWidget(Owner)
{
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Ustawienia pobierania aktualizacji programu"), this);
    QFont F = Label1->font();
    F.setBold(true);
    Label1->setFont(F);
    Button1 = new QPushButton(QStringLiteral("Ustawienia \"proxy\""), this);
    c_AutoUpdate = new TTwoWayCheckBox(QStringLiteral("Sprawdzaj dostępność aktualizacji po uruchomieniu programu"), this);
    c_AutoUpdate->setObjectName(QStringLiteral("c_AutoUpdate"));
    c_AutoUpdate->setTristate(true);
    layout->addWidget(Label1);
    auto* proxy = new QHBoxLayout;
    proxy->addWidget(Button1);
    proxy->addStretch(1);
    layout->addLayout(proxy);
    layout->addWidget(c_AutoUpdate);
    layout->addStretch(1);
    // Checked once, while the page is being made. A hook installed later does not enable the
    // button of a page that already exists.
    Button1->setEnabled(ProxyDialogHookSet());
    connect(Button1, &QPushButton::clicked, this, [this] { RunProxyDialog(this); });
    // setCheckState in LoadParams does not emit clicked, so only the user's action marks this page
    // modified.
    connect(c_AutoUpdate, &QCheckBox::clicked, this, [this] { Modified = true; });
    addToDialog(this, QStringLiteral("Internet"));
    LoadParams();
}

void TFrame_InternetParams::LoadParams()
{
    // AutoUpdateCheckState turns the stored value into the number of a Qt check state: 0
    // unchecked, 1 grey, 2 checked. These are not the stored numbers: OnUse writes 1 for unchecked
    // and 2 for checked.
    c_AutoUpdate->setCheckState(Qt::CheckState(AutoUpdateCheckState(param("AutoUpdate"))));
    Modified = false;
}

bool TFrame_InternetParams::OnUse()
{
    // Nothing is written unless the user clicked, so a stored "undecided" survives opening and
    // applying the page. After a click the box cannot be grey, so these two branches cover every
    // modified state. Clicking twice from checked ends at checked again and simply stores 2 once
    // more.
    if (Modified && c_AutoUpdate->checkState() == Qt::Unchecked)
        setParam("AutoUpdate", 1);
    else if (Modified && c_AutoUpdate->checkState() == Qt::Checked)
        setParam("AutoUpdate", 2);
    return Modified;
}

// ---- "Dokumenty" -------------------------------------------------------------------------

TFrame_DocParams::TFrame_DocParams(QWidget* Owner) : QWidget(Owner)
{
    auto* layout = new QVBoxLayout(this);
    c_UpperCaseDef = new QCheckBox(QStringLiteral("Wyświetlanie danych WIELKIMI literami (ustawienie domyślne) "), this);
    c_UpperCaseDef->setObjectName(QStringLiteral("c_UpperCaseDef"));
    c_UpperCaseDef->setToolTip(QStringLiteral("To ustawienie zastosuje każdy nowy dokument, dla którego nie mam innych ustawień."));
    const QString PerForm = QStringLiteral("Ustawienie zastosowane dla dokumentu zostanie zapamiętane przy zapisie danych\n"
                                           "i zastosowane przy otwieraniu nowego dokumentu tego samego wzoru.");
    c_UpperCaseDoc = new QCheckBox(QStringLiteral("Stosuj ustawienia WIELKICH liter osobno dla każdego wzoru dokumentu."), this);
    c_UpperCaseDoc->setObjectName(QStringLiteral("c_UpperCaseDoc"));
    c_FontsDocDoc = new QCheckBox(QStringLiteral("Stosuj ustawienia czcionki osobno dla każdego wzoru dokumentu."), this);
    c_UpperCaseDoc->setToolTip(PerForm);
    c_FontsDocDoc->setToolTip(PerForm);
    layout->addWidget(c_UpperCaseDef);
    layout->addWidget(c_UpperCaseDoc);
    layout->addSpacing(8);
    auto* fontLabel = new QLabel(QStringLiteral("Domyślna czcionka danych:"), this);
    fontLabel->setToolTip(QStringLiteral("Tą czcionkę zastosuje każdy nowy dokument, dla którego nie mam innych ustawień."));
    layout->addWidget(fontLabel);
    auto* fontRow = new QHBoxLayout;
    e_FontsDoc = new TFontComboBox(this);
    e_FontsDoc->setFontFilters(QFontComboBox::ScalableFonts);
    b_FontsBDoc = new QToolButton(this);
    b_FontsIDoc = new QToolButton(this);
    // One pass for each style button. The hints go through fromUtf8 because they contain Polish
    // letters, which fromLatin1 would garble; the button letters are plain ASCII.
    for (auto [B, Text, Hint] : {std::tuple{b_FontsBDoc, "B", "Czcionka pogrubiona"}, std::tuple{b_FontsIDoc, "I", "Czcionka pochyła"}}) {
        B->setText(QString::fromLatin1(Text));
        B->setToolTip(QString::fromUtf8(Hint));
        B->setCheckable(true);
        B->setFixedSize(24, 24);
        // Each button starts from its own font, and the comparisons make just one of them bold and
        // the other italic, so each shows the style it switches.
        QFont F = B->font();
        F.setBold(B == b_FontsBDoc);
        F.setItalic(B == b_FontsIDoc);
        B->setFont(F);
    }
    fontRow->addWidget(e_FontsDoc, 1);
    fontRow->addWidget(b_FontsBDoc);
    fontRow->addWidget(b_FontsIDoc);
    layout->addLayout(fontRow);
    layout->addWidget(c_FontsDocDoc);
    auto* colours = new QHBoxLayout;
    r_Black = new QRadioButton(QStringLiteral("Kolor czarny"), this);
    r_Blue = new QRadioButton(QStringLiteral("Kolor niebieski"), this);
    r_Black->setObjectName(QStringLiteral("r_Black"));
    r_Blue->setObjectName(QStringLiteral("r_Blue"));
    // The group makes the two colours exclude each other. It is a child of the page and is deleted
    // with it.
    auto* group = new QButtonGroup(this);
    group->addButton(r_Black);
    group->addButton(r_Blue);
    colours->addWidget(r_Black);
    colours->addWidget(r_Blue);
    colours->addStretch(1);
    layout->addLayout(colours);
    layout->addStretch(1);
    for (QCheckBox* C : {c_UpperCaseDef, c_UpperCaseDoc, c_FontsDocDoc})
        connect(C, &QCheckBox::clicked, this, [this] { Modified = true; });
    // Unlike clicked, this signal also fires when LoadParams sets the font from code, so the flag
    // has to be cleared after that.
    connect(e_FontsDoc, &QFontComboBox::currentFontChanged, this, [this] { Modified = true; });
    connect(b_FontsBDoc, &QToolButton::clicked, this, [this] { Modified = true; });
    connect(b_FontsIDoc, &QToolButton::clicked, this, [this] { Modified = true; });
    addToDialog(this, QStringLiteral("Dokumenty"));
    LoadParams();
}

void TFrame_DocParams::LoadParams()
{
    c_UpperCaseDef->setChecked(ReadBoolParam(param("UpperCaseDef"), true));
    c_UpperCaseDoc->setChecked(ReadBoolParam(param("UpperCaseDoc"), false));
    c_FontsDocDoc->setChecked(ReadBoolParam(param("FontDoc"), false));
    e_FontsDoc->SetFontName(param("FontNameDoc").toString());
    // The style is a set of bits: 1 is bold and 2 is italic. A stored 3 presses both buttons and 0
    // neither; OnUse builds the number the same way, so the two must change together.
    const int Style = ReadIntParam(param("FontStyleDoc"), 0);
    b_FontsIDoc->setChecked(Style & 2);
    b_FontsBDoc->setChecked(Style & 1);
    // an unset colour reads as 0: black; a colour the page does not know checks neither
    const int Colour = ReadIntParam(param("FontColorDoc"), FontColorBlack);
    r_Black->setChecked(Colour == FontColorBlack);
    r_Blue->setChecked(Colour == FontColorBlue);
    Modified = false;
}

// Stores the settings first and then brings the open documents into line with them. Both steps run
// even when Modified is false; a document that already matches is left alone by the test inside
// the loop.
bool TFrame_DocParams::OnUse()
{
    setParam("UpperCaseDef", c_UpperCaseDef->isChecked());
    setParam("UpperCaseDoc", c_UpperCaseDoc->isChecked());
    setParam("FontDoc", c_FontsDocDoc->isChecked());
    const QString Name = e_FontsDoc->FontName();
    const int Style = (b_FontsIDoc->isChecked() ? 2 : 0) + (b_FontsBDoc->isChecked() ? 1 : 0);
    setParam("FontNameDoc", Name);
    setParam("FontStyleDoc", Style);
    // With neither colour checked nothing is written, so a stored colour this page cannot show is
    // kept.
    if (r_Black->isChecked())
        setParam("FontColorDoc", FontColorBlack);
    else if (r_Blue->isChecked())
        setParam("FontColorDoc", FontColorBlue);
    // Read back from the store instead of from the buttons, so that in the case where neither is
    // checked the documents get the colour that was kept.
    const int Colour = ReadIntParam(param("FontColorDoc"), FontColorBlack);
    // When each form keeps its own font settings, a new default must not reach documents already
    // open, so the whole pass is skipped.
    if (!c_FontsDocDoc->isChecked())
        ForEachOpenDocument([&](const TOpenDocument& Open) {
            TFormulData* D = Open.Data;
            if (!D)
                return;
            const bool FollowsFont = D->FontDef;
            // Leaves when there is nothing to change. Font and colour are followed separately:
            // FontDef means the document takes the default font, FontColorSet that it has its own
            // colour. With a new default of style 1, a document with FontDef set and style 0 fails
            // the second test and is restyled. One with FontDef clear and FontColorSet set passes
            // all three and stays untouched.
            if ((D->FontName == Name || !FollowsFont) && (D->FontStyle == Style || !FollowsFont) &&
                (D->FontColor == Colour || D->FontColorSet))
                return;
            // Reached only by documents that really change, so applying the page with the same
            // values does not mark open documents as modified.
            D->SetModified(true);
            // A document with its own font can still take the default colour, and one with its own
            // colour can still take the default font.
            if (!D->FontColorSet)
                D->FontColor = Colour;
            if (FollowsFont) {
                D->FontName = Name;
                // The narrowing loses nothing, since Style is built from two bits and lies between
                // 0 and 3.
                D->FontStyle = quint8(Style);
            }
            // The refresh may be left empty for a document, and calling an empty std::function
            // throws. It runs last so that the view is redrawn with the new font and colour.
            if (Open.RefreshView)
                Open.RefreshView();
        });
    return Modified;
}

// ---- start-up ----------------------------------------------------------------------------

void InitSettingsPages()
{
    // Makes later calls do nothing, so no page is registered twice. The flag is set before the
    // work starts, which also stops a call made from within the registration.
    static bool done = false;
    if (done)
        return;
    done = true;
    TApliParams* P = params();
    // Called for its effect alone: the first use creates the manager, and the result is not needed
    // here.
    FormFontManager();
    // The order of these registrations is the order of the tabs, so moving one moves its tab. A
    // page is passed as its meta-object, through which Qt can construct it only if the constructor
    // stays Q_INVOKABLE.
    RegisterApliParamsPage(&TFrame_UniversalParams::staticMetaObject);
    P->SetDefaultParam(QStringLiteral("ShowHint"), true);
    // Applied at once, so hints are right from start-up without the properties dialog having been
    // opened. The default is set just before, so the read already finds it when nothing is stored.
    SetHintsShown(ReadBoolParam(P->GetParam(QStringLiteral("ShowHint")), true));
    // Both font rows, that of the document and print windows and that of all other windows, start
    // out alike: the same family, size 8 and style 0, which is neither bold nor italic.
    for (const char* Name : {"FontName", "FontName2"})
        P->SetDefaultParam(QString::fromLatin1(Name), QString::fromLatin1(DefaultUiFontName));
    for (const char* Size : {"FontSize", "FontSize2"})
        P->SetDefaultParam(QString::fromLatin1(Size), 8);
    for (const char* Style : {"FontStyle", "FontStyle2"})
        P->SetDefaultParam(QString::fromLatin1(Style), 0);
    RegisterApliParamsPage(&TFrame_GraphParams::staticMetaObject);
    RegisterPageViewDefaults();
    RegisterApliParamsPage(&TFrame_ScaleParams::staticMetaObject);
    P->SetDefaultParam(QStringLiteral("AspectRatio"), 100);
    P->SetDefaultParam(QStringLiteral("AspectRatioPrinter"), 100);
    P->SetDefaultParam(QStringLiteral("ScaleStep"), 15);
    RegisterApliParamsPage(&TFrame_DictParams::staticMetaObject);
    P->SetDefaultParam(QStringLiteral("AutoDict"), true);
    P->SetDefaultParam(QStringLiteral("AutoFill"), true);
    P->SetDefaultParam(QStringLiteral("AutoSave"), true);
    P->SetDefaultParam(QStringLiteral("AutoSaveCount"), 3);
    RegisterApliParamsPage(&TFrame_FoldersParams::staticMetaObject);
    RegisterApliParamsPage(&TFrame_InternetParams::staticMetaObject);
    RegisterApliParamsPage(&TFrame_DocParams::staticMetaObject);
    // Covers pages registered above it. That order does no harm, because a page reads its settings
    // when it is constructed, not when it is registered.
    RegisterFolderAndDocumentDefaults();
    RegisterApliParamsPage(&TFrame_EDeklaracjeParams::staticMetaObject);
}
