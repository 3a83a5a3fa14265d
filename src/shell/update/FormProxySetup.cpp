/*
 * Edits the proxy settings as a round trip between a TProxyData record and the dialog's controls.
 * The constructor builds the pages and buttons, reads the stored settings and lets fill() copy
 * them into the controls. From then on an edit reaches changed(), which enables "&Zastosuj", and
 * Save() passes the record gathered by Values() to SaveProxySettings. While the pages are built
 * their rows are sorted into lists, from which UpdateVisibility() shows only the rows that the
 * chosen proxy types need. The controls must all exist before fill() runs, because it writes to
 * them and triggers their handlers.
 */
#include "shell/update/FormProxySetup.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A labelled row of Form: the label and its field.
QPair<QWidget*, QWidget*> row(QFormLayout* Form, const QString& Caption, QWidget* Field)
{
    // The label has no parent until addRow gives it to the form's widget. The pair is returned so
    // that UpdateVisibility() can hide a caption together with its field.
    auto* label = new QLabel(Caption);
    label->setBuddy(Field);
    Form->addRow(label, Field);
    return qMakePair(static_cast<QWidget*>(label), Field);
}

} // namespace

TFrmProxySetup::TFrmProxySetup(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("FrmProxySetup"));
    setWindowTitle(QStringLiteral("Ustawienia serwera proxy"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    PgcMain = new QTabWidget(this);
    PgcMain->setObjectName(QStringLiteral("PgcMain"));
    layout->addWidget(PgcMain);
    buildHttpPage();
    buildSocksPage();

    // without a keyring the passwords last only as long as the program runs
    LblKeyring = new QLabel(QStringLiteral("Brak systemowego portfela haseł: hasła będą pamiętane tylko do zamknięcia programu."), this);
    LblKeyring->setObjectName(QStringLiteral("LblKeyring"));
    LblKeyring->setWordWrap(true);
    layout->addWidget(LblKeyring);
    buildButtons(layout);
    // The stored settings are read first, since fill() copies whatever ProxyData() holds at that
    // moment.
    LoadProxySettings();
    fill();
}

// Makes an edit named for lookup by object name. The port limits still let 99999 be typed;
// Values() brings the number into the range of a port.
QLineEdit* TFrmProxySetup::edit(const char* Name, bool Port)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(Name));
    if (Port) {
        // digits only
        e->setValidator(new QIntValidator(0, 99999, e));
        e->setMaxLength(5);
    }
    // textChanged also fires for setText, so fill() sets off this handler too; m_filling tells the
    // two cases apart.
    connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    return e;
}

// The position of an item is the value stored in the record, so the order of Items must not change
// without converting saved settings.
QComboBox* TFrmProxySetup::combo(const char* Name, const QStringList& Items)
{
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(Name));
    c->addItems(Items);
    // Connected only after addItems: the first item moves the index from -1 to 0, and the handler
    // would then run UpdateVisibility() while other controls are still null.
    connect(c, &QComboBox::currentIndexChanged, this, [this] {
        UpdateVisibility();
        changed();
    });
    return c;
}

// The type list stays out of the row lists, as it must remain visible to switch the proxy on
// again. Server, port and method depend on the type alone, while user and password also depend on
// the method. The controls start as children of the dialog and move to the page when their row is
// added.
void TFrmProxySetup::buildHttpPage()
{
    auto* http = new QWidget;
    http->setObjectName(QStringLiteral("TbsHTTPProxy"));
    auto* httpForm = new QFormLayout(http);
    CbxHTTPProxyType = combo("CbxHTTPProxyType", {QStringLiteral("Bez serwera proxy."), QStringLiteral("Standardowy serwer proxy.")});
    row(httpForm, QStringLiteral("Typ serwera proxy HTTP"), CbxHTTPProxyType);
    EdtHTTPProxyServer = edit("EdtHTTPProxyServer", false);
    m_httpRows << row(httpForm, QStringLiteral("Adres serwera"), EdtHTTPProxyServer);
    EdtHTTPProxyPort = edit("EdtHTTPProxyPort", true);
    m_httpRows << row(httpForm, QStringLiteral("Port"), EdtHTTPProxyPort);
    CbxHTTPAuthenticationMethod =
        combo("CbxHTTPAuthenticationMethod", {QStringLiteral("Nie wymaga autoryzacji."), QStringLiteral("Basic"), QStringLiteral("NTLM")});
    m_httpRows << row(httpForm, QStringLiteral("Typ autoryzacji (Proxy HTTP)"), CbxHTTPAuthenticationMethod);
    EdtHTTPProxyUser = edit("EdtHTTPProxyUser", false);
    m_httpUserRows << row(httpForm, QStringLiteral("Użytkownik"), EdtHTTPProxyUser);
    EdtHTTPProxyPassword = edit("EdtHTTPProxyPassword", false);
    EdtHTTPProxyPassword->setEchoMode(QLineEdit::Password);
    m_httpUserRows << row(httpForm, QStringLiteral("Hasło"), EdtHTTPProxyPassword);
    PgcMain->addTab(http, QStringLiteral("Proxy HTTP"));
}

void TFrmProxySetup::buildSocksPage()
{
    auto* socks = new QWidget;
    socks->setObjectName(QStringLiteral("TbsSocks"));
    auto* socksForm = new QFormLayout(socks);
    // The positions give SocksType 0 to 3; a transfer tests for 3, SOCKS5, when it reports a proxy
    // error.
    CbxSocksType = combo("CbxSocksType", {QStringLiteral("Bez serwera socks."), QStringLiteral("SOCKS4"), QStringLiteral("SOCKS4A"),
                                          QStringLiteral("SOCKS5")});
    row(socksForm, QStringLiteral("Typ serwera proxy SOCKS"), CbxSocksType);
    EdtSocksServer = edit("EdtSocksServer", false);
    m_socksRows << row(socksForm, QStringLiteral("Adres serwera"), EdtSocksServer);
    EdtSocksPort = edit("EdtSocksPort", true);
    m_socksRows << row(socksForm, QStringLiteral("Port"), EdtSocksPort);
    CbxSocksRequiresAuthorization = new QCheckBox(QStringLiteral("Serwer wymaga autoryzacji."), this);
    CbxSocksRequiresAuthorization->setObjectName(QStringLiteral("CbxSocksRequiresAuthorization"));
    connect(CbxSocksRequiresAuthorization, &QCheckBox::toggled, this, [this] {
        UpdateVisibility();
        changed();
    });
    socksForm->addRow(CbxSocksRequiresAuthorization);
    // The check box fills a row without a label, so it stands for both halves of the pair; hiding
    // it twice does no harm.
    m_socksRows << qMakePair(static_cast<QWidget*>(CbxSocksRequiresAuthorization), static_cast<QWidget*>(CbxSocksRequiresAuthorization));
    EdtSocksUser = edit("EdtSocksUser", false);
    m_socksUserRows << row(socksForm, QStringLiteral("Użytkownik"), EdtSocksUser);
    EdtSocksPassword = edit("EdtSocksPassword", false);
    EdtSocksPassword->setEchoMode(QLineEdit::Password);
    m_socksUserRows << row(socksForm, QStringLiteral("Hasło"), EdtSocksPassword);
    PgcMain->addTab(socks, QStringLiteral("Proxy SOCKS"));
}

void TFrmProxySetup::buildButtons(QVBoxLayout* Layout)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnUse = new QPushButton(QStringLiteral("&Zastosuj"), this);
    BtnUse->setObjectName(QStringLiteral("BtnUse"));
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnUse);
    Layout->addLayout(buttons);
    // The dialog closes only after a successful save, so refused values stay on screen to be
    // corrected.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    // Closing this way drops the edits made since the last save; what "&Zastosuj" has already
    // saved stays saved.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnUse, &QPushButton::clicked, this, [this] { Save(); });

}

// Copies the program's record into the controls. A type or method outside its list falls back to
// the first item, so an HTTPAuthMethod of 7 shows as 0, no authorization.
void TFrmProxySetup::fill()
{
    // Set before the first control is written and cleared after the last, so that loading the
    // values does not count as an edit by the user.
    m_filling = true;
    const TProxyData& data = ProxyData();
    CbxHTTPProxyType->setCurrentIndex(data.HTTPType == 1 ? 1 : 0);
    EdtHTTPProxyServer->setText(data.HTTPHost);
    EdtHTTPProxyPort->setText(QString::number(data.HTTPPort));
    CbxHTTPAuthenticationMethod->setCurrentIndex(data.HTTPAuthMethod <= 2 ? data.HTTPAuthMethod : 0);
    EdtHTTPProxyUser->setText(data.HTTPUsername);
    EdtHTTPProxyPassword->setText(data.HTTPPassword);
    CbxSocksType->setCurrentIndex(data.SocksType <= 3 ? data.SocksType : 0);
    EdtSocksServer->setText(data.SocksHost);
    EdtSocksPort->setText(QString::number(data.SocksPort));
    CbxSocksRequiresAuthorization->setChecked(data.SocksAuthorization);
    EdtSocksUser->setText(data.SocksUsername);
    EdtSocksPassword->setText(data.SocksPassword);
    LblKeyring->setVisible(!SecretStore().Persistent());
    // Called explicitly because a list set to the index it already has sends no signal, and then
    // no handler would arrange the rows.
    UpdateVisibility();
    PgcMain->setCurrentIndex(0);
    BtnUse->setEnabled(false);
    m_filling = false;
}

void TFrmProxySetup::changed()
{
    if (!m_filling)
        BtnUse->setEnabled(true);
}

// Hides the rows that have no meaning for the current choice. The user rows need both conditions:
// with the HTTP type at 0 they stay hidden even when the method is Basic. Hidden fields keep their
// text, so switching a proxy off and on again loses nothing.
void TFrmProxySetup::UpdateVisibility()
{
    const auto show = [](const QList<QPair<QWidget*, QWidget*>>& Rows, bool Visible) {
        for (const auto& [label, field] : Rows) {
            label->setVisible(Visible);
            field->setVisible(Visible);
        }
    };
    const bool http = CbxHTTPProxyType->currentIndex() == 1;
    show(m_httpRows, http);
    show(m_httpUserRows, http && CbxHTTPAuthenticationMethod->currentIndex() > 0);
    const bool socks = CbxSocksType->currentIndex() > 0;
    show(m_socksRows, socks);
    show(m_socksUserRows, socks && CbxSocksRequiresAuthorization->isChecked());
}

// Builds a new record and leaves the program's own untouched until it is saved. Hidden fields are
// read as well. Host names lose surrounding spaces, but user names and passwords are taken exactly
// as typed, since a space may belong to them.
TProxyData TFrmProxySetup::Values() const
{
    TProxyData data;
    const auto port = [](const QLineEdit* Edit) {
        // not a number counts as 0, which the check refuses; more than 65535 stays refused too
        const int value = Edit->text().toInt();
        // Limited before the cast, which would otherwise wrap: 70000 would become port 4464
        // instead of 65535.
        return quint16(value < 0 || value > 65535 ? 65535 : value);
    };
    data.HTTPType = quint8(CbxHTTPProxyType->currentIndex() == 1 ? 1 : 0);
    data.HTTPHost = EdtHTTPProxyServer->text().trimmed();
    data.HTTPPort = port(EdtHTTPProxyPort);
    // A list without a selection has index -1, which the cast to quint8 would turn into 255.
    data.HTTPAuthMethod = quint8(std::max(0, CbxHTTPAuthenticationMethod->currentIndex()));
    data.HTTPUsername = EdtHTTPProxyUser->text();
    data.HTTPPassword = EdtHTTPProxyPassword->text();
    data.SocksType = quint8(std::max(0, CbxSocksType->currentIndex()));
    data.SocksHost = EdtSocksServer->text().trimmed();
    data.SocksPort = port(EdtSocksPort);
    data.SocksAuthorization = CbxSocksRequiresAuthorization->isChecked();
    data.SocksUsername = EdtSocksUser->text();
    data.SocksPassword = EdtSocksPassword->text();
    return data;
}

bool TFrmProxySetup::Save()
{
    QString error;
    if (!SaveProxySettings(Values(), error)) {
        ShowMessageBox(error, QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
        return false;
    }
    // Reached only after a successful save; after a failure the button keeps its state, so the
    // user can try again.
    BtnUse->setEnabled(false);
    return true;
}

// The dialog's result is not needed, because saving happens inside the dialog before it closes.
void ShowProxySetup(QWidget* Parent)
{
    TFrmProxySetup dialog(Parent);
    RunDialog(dialog);
}
