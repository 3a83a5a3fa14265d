// The page "e-Deklaracje": the gateway addresses, the receipt page and the time-out of
// electronic filing. The sender reads the same settings (base/network/GatewaySettings.h).

#include "pages/settings/SettingsPages.h"

#include "base/ApliParams.h"
#include "base/network/GatewaySettings.h"
#include "pages/settings/ApliParamsForm.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <array>

namespace {

// The range the sender accepts; anything else stored reads as the default.
constexpr int kMinTimeoutSeconds = 1;
// The limits serve both the check of the stored value and the range of the spin box, so what the
// page writes is accepted when read back.
constexpr int kMaxTimeoutSeconds = 3600;
constexpr int kDefaultTimeoutSeconds = 60;

QString storedText(const char* Name) { return ApliParams()->GetParam(QString::fromLatin1(Name)).toString().trimmed(); }

// A value outside the range becomes the default and is not clamped: "3600" is kept, while "3601",
// "0", "abc" and an empty text give 60.
int storedTimeout()
{
    bool ok = false;
    const int seconds = storedText(kGatewayTimeoutParam).toInt(&ok);
    return ok && seconds >= kMinTimeoutSeconds && seconds <= kMaxTimeoutSeconds ? seconds : kDefaultTimeoutSeconds;
}

// A short-lived view for loops over the addresses; the edit still belongs to the page. What is put
// after "Adres" in the messages, so it must be in the genitive.
struct TAddressField {
    QLineEdit* Edit;
    const char* Param;
    QString What;
};

// The three addresses of the page: edit, setting, and the name the messages give it.
std::array<TAddressField, 3> addressFields(const TFrame_EDeklaracjeParams& Page)
{
    // The edits must exist before this is called. The order here decides which error is reported
    // first.
    return {TAddressField{Page.e_Bramka, kGatewayUrlParam, QStringLiteral("bramki")},
            TAddressField{Page.e_BramkaTestowa, kGatewayTestUrlParam, QStringLiteral("testowej bramki")},
            TAddressField{Page.e_StronaUPO, kReceiptPageParam, QStringLiteral("strony UPO")}};
}

} // namespace

QString CheckGatewayAddress(const QString& Text, const QString& What)
{
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return QString();
    // Tolerant parsing, the default of QUrl, would quietly correct some mistakes, such as a stray
    // percent sign, and let the text pass.
    const QUrl url(text, QUrl::StrictMode);
    // Both arguments go in with one arg call, so a "%1" or "%2" inside the typed address is not
    // taken for a placeholder.
    if (!url.isValid())
        return QStringLiteral("Adres %1 \"%2\" nie jest poprawnym adresem internetowym.\n"
                              "Adres powinien mieć postać https://nazwa.serwera.pl/ścieżka.")
            .arg(What, text);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Adres %1 musi zaczynać się od \"https://\".\n"
                              "Program łączy się z systemem e-Deklaracje wyłącznie połączeniem szyfrowanym.")
            .arg(What);
    if (url.host().isEmpty())
        return QStringLiteral("W adresie %1 brakuje nazwy serwera.\n"
                              "Adres powinien mieć postać https://nazwa.serwera.pl/ścieżka.")
            .arg(What);
    if (!url.userInfo().isEmpty())
        return QStringLiteral("Adres %1 nie może zawierać nazwy użytkownika ani hasła.").arg(What);
    return QString();
}

TFrame_EDeklaracjeParams::TFrame_EDeklaracjeParams(QWidget* Owner) : QWidget(Owner)
{
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Wysyłanie zeznań do systemu e-Deklaracje"), this);
    QFont F = Label1->font();
    F.setBold(true);
    Label1->setFont(F);
    l_Info = new QLabel(QStringLiteral("Program nie ma wpisanych adresów bramki: zeznanie zostanie wysłane wyłącznie pod "
                                       "adres podany poniżej. Adresy muszą zaczynać się od \"https://\"."),
                        this);
    l_Info->setWordWrap(true);
    layout->addWidget(Label1);
    layout->addWidget(l_Info);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto addressEdit = [this](const QString& Name) {
        auto* E = new QLineEdit(this);
        E->setObjectName(Name);
        E->setPlaceholderText(QStringLiteral("https://"));
        // textEdited comes only from the user's typing, not from setText, so loading does not mark
        // the page as modified.
        connect(E, &QLineEdit::textEdited, this, [this] {
            Modified = true;
            updateError();
        });
        return E;
    };
    e_Bramka = addressEdit(QStringLiteral("e_Bramka"));
    e_BramkaTestowa = addressEdit(QStringLiteral("e_BramkaTestowa"));
    e_StronaUPO = addressEdit(QStringLiteral("e_StronaUPO"));
    e_CzasOczekiwania = new QSpinBox(this);
    e_CzasOczekiwania->setRange(kMinTimeoutSeconds, kMaxTimeoutSeconds);
    e_CzasOczekiwania->setSuffix(QStringLiteral(" s"));
    // Unlike textEdited, valueChanged also fires when the program sets the value; LoadParams
    // allows for that.
    connect(e_CzasOczekiwania, &QSpinBox::valueChanged, this, [this] { Modified = true; });
    form->addRow(QStringLiteral("Adres &bramki:"), e_Bramka);
    form->addRow(QStringLiteral("Adres bramki &testowej:"), e_BramkaTestowa);
    form->addRow(QStringLiteral("Adres strony &UPO:"), e_StronaUPO);
    form->addRow(QStringLiteral("&Czas oczekiwania na odpowiedź:"), e_CzasOczekiwania);
    layout->addLayout(form);

    l_Blad = new QLabel(this);
    l_Blad->setWordWrap(true);
    QPalette P = l_Blad->palette();
    P.setColor(QPalette::WindowText, Qt::red);
    l_Blad->setPalette(P);
    l_Blad->hide();
    layout->addWidget(l_Blad);
    layout->addStretch(1);

    // This must see the parent before AddPage moves the frame into the tab widget. The dialog
    // class has no Q_OBJECT, hence dynamic_cast. Under another parent the page works without a
    // tab.
    if (auto* Dialog = dynamic_cast<TForm_ApliParams*>(parentWidget()))
        TForm_ApliParams::AddPage(Dialog, this, QStringLiteral("e-Deklaracje"));
    // Comes last because loading fills the edits and then updates l_Blad, which must all exist by
    // now.
    LoadParams();
}

void TFrame_EDeklaracjeParams::LoadParams()
{
    e_Bramka->setText(storedText(kGatewayUrlParam));
    e_BramkaTestowa->setText(storedText(kGatewayTestUrlParam));
    e_StronaUPO->setText(storedText(kReceiptPageParam));
    e_CzasOczekiwania->setValue(storedTimeout());
    updateError();
    // Cleared after the controls are filled: moving the spin box from its initial 1 to 60, for
    // instance, has just set it to true.
    Modified = false;
}

// Stops at the first bad address and puts the focus in its edit; the dialog then brings the page
// forward and shows the message. Modified is not consulted, so a bad address that came from the
// store is reported as well.
QString TFrame_EDeklaracjeParams::CheckParams()
{
    for (const TAddressField& Field : addressFields(*this)) {
        const QString message = CheckGatewayAddress(Field.Edit->text(), Field.What);
        if (!message.isEmpty()) {
            Field.Edit->setFocus();
            return message;
        }
    }
    return QString();
}

// Runs after each edit and each load, and unlike CheckParams collects the errors of all the
// addresses. Only the first line of each message is used, so the label holds at most three
// entries.
void TFrame_EDeklaracjeParams::updateError()
{
    QStringList messages;
    for (const TAddressField& Field : addressFields(*this)) {
        const QString message = CheckGatewayAddress(Field.Edit->text(), Field.What);
        if (!message.isEmpty())
            messages << message.section(QLatin1Char('\n'), 0, 0);
    }
    l_Blad->setText(messages.join(QLatin1Char('\n')));
    l_Blad->setVisible(!messages.isEmpty());
}

bool TFrame_EDeklaracjeParams::OnUse()
{
    // An untouched page writes nothing, so a default shown in place of an unusable stored time-out
    // is not written back by itself.
    if (!Modified)
        return false;
    TApliParams* P = ApliParams();
    for (const TAddressField& Field : addressFields(*this)) {
        const QString text = Field.Edit->text().trimmed();
        // Tested again because Apply can be called without CheckPages. A bad address keeps its old
        // setting while the others are still written.
        if (!CheckGatewayAddress(text, Field.What).isEmpty())
            continue;  // never stored: the dialog asked the user to mend it first
        // A cleared edit is passed on as an invalid QVariant, not as an empty text.
        P->SetParam(QString::fromLatin1(Field.Param), text.isEmpty() ? QVariant() : QVariant(text));
    }
    P->SetParam(QString::fromLatin1(kGatewayTimeoutParam), e_CzasOczekiwania->value());
    return true;
}
