/*
 * Asks how a return is to be sent and, for the way without a signature, reads and checks last
 * year's amount. The caller sets the description and the joint-return flag, runs the dialog, and
 * reads the choice and the amount only after it was accepted. The signed button accepts at once,
 * while the unsigned one accepts only when ParseAmount understood the typed text. Cancelling ends
 * in reject and leaves no choice to read.
 */
#include "efiling/gui/EditPodpisForm.h"

#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "shell/help/HtmlBank.h"
#include "shell/help/Raport.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Shared by the reminders in both group boxes, since a joint return needs the authorisation
// whichever way it is sent.
const QString kUPL = QStringLiteral(
    "Jest wysyłane wspólne zeznanie małżonków. Należy pamiętać aby przynajmniej dzień wcześniej<br>\r\nw Urzędzie "
    "Skarbowym <u><b>zostało złożone upoważnienie UPL-1</b></u>,<br>\r\n(o ile wcześniej nie było złożone lub "
    "upoważnienie już nieobowiązuje).");

QLabel* htmlLabel(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    label->setTextFormat(Qt::RichText);
    label->setText(Text);
    label->setWordWrap(true);
    // a link in a reminder opens in the browser, web addresses only
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& Link) {
        const QUrl url(Link);
        if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            ShellOpen(url.toString());
    });
    return label;
}

} // namespace

TEditPodpis_Form::TEditPodpis_Form(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("TEditPodpis_Form"));
    setWindowTitle(QStringLiteral("Wysyłanie zeznania"));

    HtmlLabel1 = new THtmlLabel(this);
    HtmlLabel1->setObjectName(QStringLiteral("HtmlLabel1"));
    HtmlLabel1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    HtmlLabel1->setStyleSheet(QStringLiteral("QTextBrowser { background: white; font-family: Arial; font-size: 8pt; }"));
    HtmlLabel1->setFixedSize(560, 150);

    GroupBox1 = new QGroupBox(QStringLiteral(" Wyślij z podpisem kwalifikowanym "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    b_WyslijZPodpisem = new QPushButton(QStringLiteral("&Wyślij z podpisem >>"), GroupBox1);
    b_WyslijZPodpisem->setObjectName(QStringLiteral("b_WyslijZPodpisem"));
    l_UPL1 = htmlLabel(GroupBox1, "l_UPL1", kUPL);
    // Hidden until SetJointReturn(true), so a dialog run without that call shows no reminder.
    l_UPL1->hide();
    auto* g1 = new QVBoxLayout(GroupBox1);
    g1->addWidget(l_UPL1);
    auto* g1buttons = new QHBoxLayout;
    g1buttons->addStretch();
    g1buttons->addWidget(b_WyslijZPodpisem);
    g1->addLayout(g1buttons);

    GroupBox2 = new QGroupBox(QStringLiteral(" Wyślij bez podpisu "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    Label1 = new QLabel(QStringLiteral("Kwota z zeszłorocznego zeznania:"), GroupBox2);
    Label1->setObjectName(QStringLiteral("Label1"));
    e_Kwota = new QLineEdit(GroupBox2);
    e_Kwota->setObjectName(QStringLiteral("e_Kwota"));
    e_Kwota->setAlignment(Qt::AlignRight);
    e_Kwota->setMaximumWidth(160);
    Label1->setBuddy(e_Kwota);
    QELHTLabel1 = htmlLabel(GroupBox2, "QELHTLabel1",
                            QStringLiteral("Konieczne jest podatnie <b>PRAWIDŁOWEJ</b> kwoty!<br>\r\nPodanie błędnej kwoty "
                                           "będzie skutkowało <b>nieprzyjęciem</b> zeznania !"));
    l_UPL2 = htmlLabel(GroupBox2, "l_UPL2", kUPL);
    l_UPL2->hide();
    BitBtn1 = new QPushButton(QStringLiteral("Wyślij &bez podpisu >>"), GroupBox2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto* amount = new QHBoxLayout;
    amount->addWidget(Label1);
    amount->addWidget(e_Kwota);
    amount->addStretch();
    auto* g2 = new QVBoxLayout(GroupBox2);
    g2->addLayout(amount);
    g2->addWidget(QELHTLabel1);
    g2->addWidget(l_UPL2);
    auto* g2buttons = new QHBoxLayout;
    g2buttons->addStretch();
    g2buttons->addWidget(BitBtn1);
    g2->addLayout(g2buttons);

    BitBtn3 = new QPushButton(QStringLiteral("Anuluj wysyłanie"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HtmlLabel1, 1);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(bottom);
    // The window follows its contents: it grows when the joint-return reminders appear, and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(b_WyslijZPodpisem, &QPushButton::clicked, this, [this] {
        // Cleared here so that UnsignedChosen cannot report an earlier click on the other button.
        m_unsignedChosen = false;
        accept();
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    HideRaport();
}

void TEditPodpis_Form::SetJointReturn(bool Value)
{
    m_jointReturn = Value;
    // the reminder of the spouses' authorisation, for joint returns only
    l_UPL1->setVisible(Value);
    l_UPL2->setVisible(Value);
}

void TEditPodpis_Form::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // the report of the XML just made beside it, under the amount the user is asked for
    ShowRaport(false);
}

// Strips the blanks, checks the shape with a pattern and only then converts. "12 345.67" becomes
// "12345.67", passes the pattern, turns into "12345,67" and gives 12345.67. An empty result means
// the text was refused by the pattern or by the conversion.
std::optional<Currency> TEditPodpis_Form::ParseAmount(const QString& Text)
{
    QString t = Text;
    // Without the Unicode option \s does not cover the two non-breaking spaces, so they are named.
    t.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}]")));
    // One to 13 digits, then optionally a separator and up to two decimals: "100,5" passes, while
    // "12,345" with its three decimals, "-5" and an empty text do not.
    static const QRegularExpression form(QStringLiteral("^\\d{1,13}([.,]\\d{0,2})?$"));
    if (!form.match(t).hasMatch())
        return std::nullopt;
    // TextToCurrency is told to expect a comma, so a typed point has to become one first.
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    Currency value;
    if (!TextToCurrency(t, QLatin1Char(','), value))
        return std::nullopt;
    return value;
}

// Closes the dialog only with a usable amount. An empty field and an unreadable one get different
// messages, and both return with the dialog still open, the focus in the field and the stored
// choice untouched.
void TEditPodpis_Form::BitBtn1Click()
{
    if (e_Kwota->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("Proszę o wpisanie kwoty z zeszłorocznego zeznania lub 0 jeśli zeznanie nie było składane."),
                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        e_Kwota->setFocus();
        return;
    }
    const std::optional<Currency> amount = ParseAmount(e_Kwota->text());
    if (!amount) {
        ShowMessageBox(QStringLiteral("\"%1\" nie jest poprawną kwotą.\nProszę wpisać kwotę w złotych, np. 12345,67, lub 0 "
                                      "jeśli zeznanie nie było składane.")
                           .arg(e_Kwota->text()),
                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        e_Kwota->setFocus();
        return;
    }
    // Both values are set before accept, because the caller reads them as soon as the dialog has
    // closed.
    m_amount = *amount;
    m_unsignedChosen = true;
    accept();
}
