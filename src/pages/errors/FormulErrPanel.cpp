/*
 * Fills an error list with rows for one document and the documents related to it. A data link to
 * the bound document reports changes, which restart a single-shot timer; when it runs out, the
 * list is emptied and built anew. Each document goes through collect, which adds the document's
 * own messages first and then its fields with errors or messages by way of addField.
 */
#include "pages/errors/FormulErrPanel.h"

#include "formmodel/fields/FormulField.h"

#include <QTimer>

#include <algorithm>

namespace {

QString labelOf(const TFormulField* Field)
{
    // A linked field goes by the key of the field it is linked to, so the sub-fields of one master
    // show the same position.
    const TFormulField* Master = Field->LinkField() ? Field->LinkField() : Field;
    return Master->GetExtKey();
}

bool listed(const TFormulField* Field) { return Field->ErrorCode() != TFieldError::None || Field->Messages().Count() > 0; }

// entryKind casts a weight straight to TErrMsgType, so both enums must keep equal numbers; a
// change in either stops the build here.
static_assert(emt_Info == quint8(TMessageWeight::Info) && emt_Low == quint8(TMessageWeight::Low) &&
              emt_Mid == quint8(TMessageWeight::Mid) && emt_High == quint8(TMessageWeight::High));

TErrMsgType entryKind(TMessageKind Kind) { return TErrMsgType(MessageKindInfo(Kind).Weight); }

TArrayParams paramsOf(TFormulField* Field)
{
    return {QVariant::fromValue(Field), QVariant::fromValue(Field)};
}

} // namespace

TFormulErrPanel::TFormulErrPanel(QWidget* Parent) : TErrPanel(Parent), m_timer(new QTimer(this))
{
    RegisterErrorProc(&FormulErrProc, QStringLiteral("FormulErrProc"));
    m_timer->setInterval(100);
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { RefreshErrors(); });
    m_link.SetOnChange([this](TDataLink*) { DataChanged(); });
}

TFormulErrPanel::~TFormulErrPanel()
{
    // The link is a member and its callback captures this, so the document must let go of it
    // before the panel is gone.
    if (TFormulData* D = FormulData())
        D->RemoveDataLink(&m_link);
}

TFormulData* TFormulErrPanel::FormulData() const
{
    // the document clears its links when it is destroyed
    return m_link.Document() == m_data ? m_data : nullptr;
}

void TFormulErrPanel::SetFormulData(TFormulData* Data)
{
    TFormulData* Old = FormulData();
    // m_data is compared as well because FormulData returns null for a destroyed document: binding
    // null must then still clear the old pointer.
    if (Old == Data && m_data == Data)
        return;
    if (Old)
        Old->RemoveDataLink(&m_link);
    m_data = Data;
    if (Data)
        Data->AddDataLink(&m_link);
}

void TFormulErrPanel::RefreshDelayed()
{
    if (!m_timer->isActive())
        m_timer->start();
}

void TFormulErrPanel::DataChanged()
{
    // Unlike RefreshDelayed, this pushes the refresh back: changes at 0 and 60 ms give one refresh
    // at 160 ms, while two RefreshDelayed calls at those times give it at 100 ms.
    m_timer->stop();
    m_timer->start();
}

bool TFormulErrPanel::RefreshPending() const { return m_timer->isActive(); }

void TFormulErrPanel::RefreshErrors()
{
    TErrListBox* List = ListBox();
    List->BeginUpdate();
    List->Clear();
    if (TFormulData* Doc = FormulData()) {
        // Shared by the collect calls and only growing, so later documents are padded at least as
        // wide as earlier ones.
        int Width = 0;
        const auto prefixOf = [](TFormulData* D) {
            const QString Short = D->GetShortCaption(true);
            return Short.isEmpty() ? QString() : QLatin1Char('[') + Short + QLatin1Char(']');
        };
        collect(Doc, QString(), Width);
        for (int m = 0; m < Doc->MainDataCount(); ++m) {
            TFormulData* Main = Doc->GetMainData(m);
            if (!Main)
                continue;
            collect(Main, prefixOf(Main), Width);
            // The bound document may itself be a sub-document of Main; it is skipped because its
            // rows were added first, without a prefix.
            for (int s = 0; s < Main->SubDataCount(); ++s)
                if (TFormulData* Sub = Main->GetSubData(s); Sub && Sub != Doc)
                    collect(Sub, prefixOf(Sub), Width);
        }
        for (int s = 0; s < Doc->SubDataCount(); ++s)
            if (TFormulData* Sub = Doc->GetSubData(s))
                collect(Sub, prefixOf(Sub), Width);
        for (int l = 0; l < Doc->LinkedDataCount(); ++l)
            if (TFormulData* Linked = Doc->GetLinkedData(l))
                collect(Linked, prefixOf(Linked), Width);
    }
    List->EndUpdate();
    UpdateButtons();
}

void TFormulErrPanel::collect(TFormulData* Doc, const QString& Prefix, int& Width)
{
    TErrListBox* List = ListBox();
    const QString Id = Doc->GetID();
    const TErrorList& Messages = Doc->Messages();
    const TArrayParams DocParams = {QVariant::fromValue(Doc), QVariant::fromValue(Doc)};
    for (int i = 0; i < Messages.Count(); ++i) {
        List->AddError(Id + QLatin1Char('_') + QString::number(i), Prefix + Messages.GetText(i), DocParams,
                       &FormulErrProc, entryKind(Messages.GetKind(i)));
    }
    // fields in the order of their labels, padded so that "5" comes before "12"
    std::vector<std::pair<QString, TFormulField*>> Fields;
    const TFormulFieldList& All = Doc->Fields();
    for (int i = 0; i < All.Count(); ++i)
        if (TFormulField* F = All.GetField(i); F && listed(F))
            Width = std::max(Width, int(labelOf(F).size()));
    for (int i = 0; i < All.Count(); ++i)
        if (TFormulField* F = All.GetField(i); F && listed(F))
            Fields.emplace_back(F->GetExtKey().rightJustified(Width, QLatin1Char(' ')), F);
    // Stable, so fields whose keys compare equal keep the order of the field list.
    std::stable_sort(Fields.begin(), Fields.end(), [](const auto& A, const auto& B) {
        return QString::compare(A.first, B.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [Key, F] : Fields)
        addField(F, Id, Prefix);
}

void TFormulErrPanel::addField(TFormulField* Field, const QString& DocId, const QString& Prefix)
{
    TErrListBox* List = ListBox();
    // The id ends in a slash for the field's own error and has the message number after it
    // otherwise: D/K/, then D/K/1 and D/K/2.
    const QString Id = DocId + QLatin1Char('/') + Field->GetKey() + QLatin1Char('/');
    const QString Head = Prefix + QStringLiteral("(Poz.") + labelOf(Field) + QStringLiteral(") ");
    const TArrayParams Params = paramsOf(Field);
    // An error code without a weight adds no row here; the field's messages still follow.
    if (const auto Weight = FieldErrorWeight(Field->ErrorCode()))
        List->AddError(Id, Head + Field->GetErrorText(), Params, &FormulErrProc, TErrMsgType(*Weight));
    const TErrorList& Messages = Field->Messages();
    for (int n = 0; n < Messages.Count(); ++n) {
        List->AddError(Id + QString::number(n + 1), Head + Messages.GetText(n), Params, &FormulErrProc,
                       entryKind(Messages.GetKind(n)));
    }
}
