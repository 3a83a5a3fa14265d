#include "printing/gui/sheet/FormulPrinterSheet.h"

#include "base/QelUtils.h"
#include "base/QelUtils2.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/Scaler.h"
#include "printing/CorrectionSets.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

// A page panel on the sheet: the page record reaches it through TPagePanelLink. A blank page
// (no page of the document) is a white panel of the size the sheet gives it.
class TSheetPagePanel : public TFormulPanel, public TPagePanelLink {
public:
    TSheetPagePanel(TFormulPrinterSheet* Sheet, TPagesRec* Page) : TFormulPanel(Sheet), m_sheet(Sheet), m_page(Page) {}

    TPagesRec* Page() const { return m_page; }
    bool Blank() const { return m_page->PageNumber == 0; }
    // The page's size at 100 %, unturned: its sheet's, or for a blank page the one given.
    QSize LogSize()
    {
        if (Blank())
            return BlankSize;
        const TSourceElement* s = GetSheetElement();
        return s ? QSize(s->GetWidth(), s->GetHeight()) : QSize();
    }
    void UpdateBlankSize()
    {
        if (!Blank())
            return;
        const QSize z = ZoomedSize();
        resize(m_sheet->logToSheet(z.width(), true) + 1, m_sheet->logToSheet(z.height(), false) + 1);
    }
    // The size on the paper at the panel's zoom, turned by the page's angle.
    QSize ZoomedSize()
    {
        if (!Blank())
            return {GetZoomedPageWidth(), GetZoomedPageHeight()};
        int w = BlankSize.width(), h = BlankSize.height();
        if (Angle() != 0) {
            TXForm x;
            GetRotationXForm(w, h, x, Angle());
        }
        return {int(std::floor(GetScaleX() * w / 100)), int(std::floor(GetScaleY() * h / 100))};
    }

    void SetPageAngle(double A) override
    {
        SetAngle(A);
        UpdateBlankSize();
    }
    void MovePageTo(int L, int T) override
    {
        SetLeft(L);
        SetTop(T);
    }
    bool IsPageSelected() const override { return Selected(); }
    void SetPageSelected(bool V) override { SetSelected(V); }

    QSize BlankSize;

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        if (!Blank()) {
            TFormulPanel::paintEvent(Event);
            return;
        }
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(Qt::lightGray));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (Selected()) {
            p.setPen(QPen(Qt::blue, 2));
            p.drawRect(rect().adjusted(1, 1, -2, -2));
        }
    }

private:
    TFormulPrinterSheet* m_sheet;
    TPagesRec* m_page;
};

// The printable area's red dashed frame, drawn above the pages on the sheet; the mouse goes
// through it to the pages below.
class TSheetPrintableFrame : public QWidget {
public:
    explicit TSheetPrintableFrame(TFormulPrinterSheet* Sheet) : QWidget(Sheet), m_sheet(Sheet)
    {
        setObjectName(QStringLiteral("PrintableFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::red, 1, Qt::DashLine));
        p.drawRect(m_sheet->m_marginsPixels);
    }

private:
    TFormulPrinterSheet* m_sheet;
};

TFormulPrinterSheet::TFormulPrinterSheet(QWidget* Parent) : QWidget(Parent), m_metrics(NoPrinterMetrics())
{
    setAutoFillBackground(false);
    m_layersCorrects = std::make_unique<TLayersCorrects>();
    m_link.SetOnActivate([this](TDataLink*) { BuildPanels(); });
    m_link.SetOnDeactivate([this](TDataLink*) { ClearPanels(); });
    m_printableFrame = new TSheetPrintableFrame(this);
    UpdateScalers();
}

TFormulPrinterSheet::~TFormulPrinterSheet()
{
    ClearPanels();
    if (TFormulData* doc = m_link.Document())
        doc->RemoveDataLink(&m_link);
}

// ---- document and printer -------------------------------------------------------------------------

void TFormulPrinterSheet::SetFormulData(TFormulData* Data)
{
    if (Data == m_link.Document())
        return;
    ClearPanels();
    m_logPages.Clear();
    m_currentLogPage = 0;
    if (TFormulData* old = m_link.Document())
        old->RemoveDataLink(&m_link);
    if (Data)
        Data->AddDataLink(&m_link);
    if (Data && m_panels.empty() && Data->Active())
        BuildPanels();
}

void TFormulPrinterSheet::SetPrinterMetrics(const TPrinterMetrics& Metrics)
{
    m_metrics = Metrics;
    if (m_metrics.PhysicalWidth <= 0 || m_metrics.PhysicalHeight <= 0 || m_metrics.Resolution <= 0)
        m_metrics = NoPrinterMetrics();
    if (width() > 0 && height() > 0)
        FitSheetToPaper(size());
    else
        UpdateScalers();
}

void TFormulPrinterSheet::FitSheetToPaper(QSize Available)
{
    const double pw = m_metrics.PhysicalWidth, ph = m_metrics.PhysicalHeight;
    int w = std::max(Available.width(), 1);
    int h = int(std::floor(ph * w / pw));
    if (Available.height() > 0 && Available.height() < h) {
        h = Available.height();
        w = int(std::floor(pw * h / ph));
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (QSize(w, h) == size()) {
        UpdateScalers();
        return;
    }
    resize(w, h);  // resizeEvent takes the new ratios
    if (!isVisible() || !testAttribute(Qt::WA_WState_Created))
        UpdateScalers();
}

void TFormulPrinterSheet::UpdateScalers()
{
    const double pw = m_metrics.PhysicalWidth, ph = m_metrics.PhysicalHeight;
    m_ratioX = width() > 0 ? width() / pw : 0.1;
    m_ratioY = height() > 0 ? height() / ph : 0.1;
    m_printerScaler = CreateDeviceScaler(DeviceMetricsForDpi(m_metrics.Resolution), false, 100);
    m_sheetScaler = CreateDeviceScaler(DeviceMetricsForDpi(m_metrics.Resolution), false, 100);
    m_sheetScaler->SetRatio(1, int(std::lround(m_sheetScaler->BaseXNum * m_ratioX)));
    m_sheetScaler->SetRatio(3, int(std::lround(m_sheetScaler->BaseYNum * m_ratioY)));
    m_sheetScaler->SaveRatio();

    const int offX = m_metrics.PhysicalOffsetX + 2, offY = m_metrics.PhysicalOffsetY + 2;
    m_margins.Left = m_printerScaler->DevToLog(offX, true);
    m_margins.Top = m_printerScaler->DevToLog(offY, false);
    m_margins.Right = m_margins.Left + m_printerScaler->DevToLog(m_metrics.HorzRes - 4, true);
    m_margins.Bottom = m_margins.Top + m_printerScaler->DevToLog(m_metrics.VertRes - 4, false);
    m_marginsPixels = QRect(int(std::floor(offX * m_ratioX)), int(std::floor(offY * m_ratioY)),
                            int(std::floor((m_metrics.HorzRes - 4) * m_ratioX)),
                            int(std::floor((m_metrics.VertRes - 4) * m_ratioY)));
    for (auto& p : m_panels) {
        p->SetScaler(m_sheetScaler.get());
        p->UpdateBlankSize();
    }
    if (m_currentLogPage > 0 && m_printDepth == 0)
        LayoutLogPage(false, 0);
    update();
    m_printableFrame->update();
}

int TFormulPrinterSheet::logToSheet(int Value, bool Horizontal) const
{
    return m_sheetScaler->LogToDev(Value, Horizontal);
}

void TFormulPrinterSheet::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    m_printableFrame->setGeometry(rect());
    if (m_printDepth > 0)
        return;
    UpdateScalers();
}

void TFormulPrinterSheet::paintEvent(QPaintEvent*)
{
    if (m_layoutPending)
        LayoutLogPage(false, 0);
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

// ---- grid ---------------------------------------------------------------------------------------------

void TFormulPrinterSheet::InvalidateLayout()
{
    m_layoutPending = true;
    update();
}

void TFormulPrinterSheet::SetRows(int Value)
{
    Value = std::max(Value, 1);
    if (Value != m_rows) {
        m_rows = Value;
        InvalidateLayout();
    }
}

void TFormulPrinterSheet::SetCols(int Value)
{
    Value = std::max(Value, 1);
    if (Value != m_cols) {
        m_cols = Value;
        InvalidateLayout();
    }
}

void TFormulPrinterSheet::SetDistancePageX(int Value)
{
    if (Value != m_distanceX) {
        m_distanceX = Value;
        InvalidateLayout();
    }
}

void TFormulPrinterSheet::SetDistancePageY(int Value)
{
    if (Value != m_distanceY) {
        m_distanceY = Value;
        InvalidateLayout();
    }
}

void TFormulPrinterSheet::SetArrangePages(TArrangePages Value)
{
    if (Value != m_arrange) {
        m_arrange = Value;
        InvalidateLayout();
    }
}

// ---- panels ---------------------------------------------------------------------------------------------

void TFormulPrinterSheet::ClearPanels()
{
    for (int i = 0; i < m_logPages.Pages().Count(); ++i)
        m_logPages.Pages().GetItem(i)->ResetPosition();
    m_panels.clear();
}

void TFormulPrinterSheet::BuildPanels()
{
    TFormulData* doc = m_link.Document();
    if (m_building || !doc)
        return;
    m_building = true;
    UserInterface().SetWaitCursor(true);
    ClearPanels();
    m_layoutPending = false;
    const int pageCount = doc->GetPageCount();
    for (int l = 0; l < m_logPages.Count(); ++l) {
        TLogPagesRec* rec = m_logPages.GetItem(l);
        const double scale = rec->Scale > 0 ? rec->Scale : m_scale;
        const double scaleHeight = rec->ScaleHeight > 0 ? rec->ScaleHeight : m_scaleHeight;
        std::vector<TSheetPagePanel*> panels;
        for (int id : rec->Pages) {
            TPagesRec* page = m_logPages.Pages().FindById(id);
            if (!page)
                continue;
            if (page->PageNumber > pageCount || page->PageNumber < 0)
                page->PageNumber = 0;
            auto panel = std::make_unique<TSheetPagePanel>(this, page);
            panel->hide();
            panel->MovedPanel = true;
            panel->OnMove = [this](TFormulPanel* P) { PanelMoved(static_cast<TSheetPagePanel*>(P)); };
            panel->OnSelected = [this](TFormulPanel* P) { PanelSelected(static_cast<TSheetPagePanel*>(P)); };
            panel->SetScaler(m_sheetScaler.get());
            panel->SetScales(scale, scale * scaleHeight / 100);
            ApplyLayersAndCorrects(*panel);
            if (page->PageNumber > 0) {
                panel->SetFormulData(doc);
                panel->SetActivePage(page->PageNumber);
            } else {
                panel->SetActivePage(0);
            }
            page->SetPanel(panel.get());
            panels.push_back(panel.get());
            m_panels.push_back(std::move(panel));
        }
        // blank pages take the size of the first real page of their sheet
        QSize size;
        for (TSheetPagePanel* p : panels)
            if (!p->Blank() && !p->LogSize().isEmpty()) {
                size = p->LogSize();
                break;
            }
        for (TSheetPagePanel* p : panels)
            if (p->Blank()) {
                p->BlankSize = size.isValid() ? size : QSize(0, 0);
                p->UpdateBlankSize();
            }
    }
    // the printable area's frame stays above the pages made after it
    m_printableFrame->raise();
    ApplyScale(false);
    SetScaleHeight(m_scaleHeight);
    UserInterface().SetWaitCursor(false);
    m_building = false;
}

TFormulPanel* TFormulPrinterSheet::PanelOf(const TPagesRec* Page) const
{
    return Page ? dynamic_cast<TSheetPagePanel*>(Page->Panel()) : nullptr;
}

void TFormulPrinterSheet::RefreshPanels()
{
    for (auto& p : m_panels) {
        p->UpdateScaler();
        p->SetScaler(m_sheetScaler.get());
        p->UpdateBlankSize();
    }
    LayoutLogPage(true, 0);
}

// ---- layers and drawing corrections ----------------------------------------------------------------------

QString TFormulPrinterSheet::GetActiveLayersText() const
{
    QStringList numbers;
    for (int i = 0; i < m_activeLayers.Count(); ++i)
        numbers << QString::number(m_activeLayers.GetItem(i));
    return numbers.join(QLatin1Char(','));
}

void TFormulPrinterSheet::ApplyLayersAndCorrects(TFormulPanel& Panel) const
{
    if (m_layersApplied)
        Panel.SetActiveLayers(&m_activeLayers);
    Panel.SetCorrects(m_correctValues.isEmpty() ? nullptr : &m_correctValues);
}

void TFormulPrinterSheet::ApplyActiveLayers()
{
    m_layersApplied = true;
    for (auto& p : m_panels)
        p->SetActiveLayers(&m_activeLayers);
    update();
}

void TFormulPrinterSheet::RefreshPanelFields()
{
    for (auto& p : m_panels)
        p->RefreshFields();
}

void TFormulPrinterSheet::SetCorrectionsText(const QStringList& Lines)
{
    m_correctionsText = Lines;
    m_layersCorrects->SetStrings(Lines);
    SetCorrectsName(m_correctsName);
}

void TFormulPrinterSheet::SetCorrectsName(const QString& Name)
{
    const bool known = !Name.isEmpty() && m_layersCorrects->IndexOf(Name) >= 0;
    m_correctsName = known ? Name : QString();
    QStringList values = known ? CorrectionValues(m_correctionsText, Name) : QStringList();
    if (values == m_correctValues)
        return;
    m_correctValues = std::move(values);
    for (auto& p : m_panels)
        p->SetCorrects(m_correctValues.isEmpty() ? nullptr : &m_correctValues);
    if (!m_panels.empty())
        LayoutLogPage(false, 0);
    update();
}

// ---- logical pages -----------------------------------------------------------------------------------------

TLogPagesRec* TFormulPrinterSheet::logPage(int LogPage) const
{
    return m_logPages.FindByNumber(LogPage == 0 ? m_currentLogPage : LogPage);
}

void TFormulPrinterSheet::SetPagesText(const QString& Text)
{
    struct OldPage {
        int PageNumber;
        double Angle;
        int X, Y, ScreenLeft, ScreenTop, BaseX, BaseY;
    };
    struct OldLogPage {
        QVector<OldPage> Pages;
        double Scale, ScaleHeight;
    };
    std::vector<OldLogPage> old;
    if (m_keepPositions)
        for (int i = 0; i < m_logPages.Count(); ++i) {
            const TLogPagesRec* r = m_logPages.GetItem(i);
            OldLogPage o{{}, r->Scale, r->ScaleHeight};
            for (int id : r->Pages)
                if (const TPagesRec* p = m_logPages.Pages().FindById(id))
                    o.Pages.append({p->PageNumber, p->Angle, p->X, p->Y, p->ScreenLeft, p->ScreenTop, p->BaseX, p->BaseY});
            old.push_back(o);
        }

    ClearPanels();
    QString text = Text;
    if (text.isEmpty() && m_link.Document()) {
        QStringList numbers;
        for (int i = 1; i <= m_link.Document()->GetPageCount(); ++i)
            numbers << QString::number(i);
        text = numbers.join(QLatin1Char(','));
    }
    m_logPages.Clear();
    m_logPages.SetText(text);
    m_currentLogPage = 0;
    if (m_link.Document())
        BuildPanels();

    if (m_keepPositions && !old.empty()) {
        for (int i = 0; i < m_logPages.Count(); ++i) {
            TLogPagesRec* r = m_logPages.GetItem(i);
            for (const OldLogPage& o : old) {
                bool same = o.Pages.size() == r->Pages.size();
                for (qsizetype k = 0; same && k < r->Pages.size(); ++k)
                    same = m_logPages.Pages().FindById(r->Pages[k])->PageNumber == o.Pages[k].PageNumber;
                if (!same)
                    continue;
                r->Scale = o.Scale;
                r->ScaleHeight = o.ScaleHeight;
                for (qsizetype k = 0; k < r->Pages.size(); ++k) {
                    TPagesRec* p = m_logPages.Pages().FindById(r->Pages[k]);
                    const OldPage& op = o.Pages[k];
                    p->SetAngle(op.Angle);
                    p->X = op.X, p->Y = op.Y, p->ScreenLeft = op.ScreenLeft, p->ScreenTop = op.ScreenTop;
                    p->BaseX = op.BaseX, p->BaseY = op.BaseY;
                    p->Positioned = true;
                }
                break;
            }
        }
        ApplyScale(true);
    }
    if (m_logPages.Count() > 0)
        SetCurrentLogPage(1);
    if (OnSetPages)
        OnSetPages();
}

void TFormulPrinterSheet::SetCurrentLogPage(int Number)
{
    if (Number == m_currentLogPage)
        return;
    m_currentLogPage = Number;
    TLogPagesRec* rec = logPage(Number);
    if (Number == 0 || !rec)
        return;
    for (auto& p : m_panels) {
        const bool shown = rec->Pages.contains(p->Page()->Id);
        if (shown) {
            p->AutoSelected = rec->Pages.size() > 1;
            if (!p->Blank())
                p->BuildElements();
        }
        p->setVisible(shown);
    }
    AdjustAndLayOut(rec, 0);
    if (OnPageChange)
        OnPageChange();
}

bool TFormulPrinterSheet::LogPageHasPage(int Id, int LogPage) const
{
    const TLogPagesRec* rec = logPage(LogPage);
    return rec && rec->Pages.contains(Id);
}

// ---- scale ---------------------------------------------------------------------------------------------------

void TFormulPrinterSheet::ScalePagePosition(TPagesRec* Page, double ScaleHeight, double Scale)
{
    Page->X = int(std::floor(Page->BaseX * Scale / 100));
    Page->Y = int(std::floor(ScaleHeight * Scale / 10000 * Page->BaseY));
}

void TFormulPrinterSheet::ScalePagePositions(TLogPagesRec* Rec, double ScaleHeight, double Scale)
{
    for (int id : Rec->Pages)
        if (TPagesRec* p = m_logPages.Pages().FindById(id))
            ScalePagePosition(p, ScaleHeight, Scale);
}

void TFormulPrinterSheet::SetPagesScale(const QVector<int>& Ids, bool MovePositions, double ScaleHeight, double Scale)
{
    for (int id : Ids) {
        TPagesRec* p = m_logPages.Pages().FindById(id);
        auto* panel = p ? static_cast<TSheetPagePanel*>(PanelOf(p)) : nullptr;
        if (!panel)
            continue;
        if (MovePositions)
            ScalePagePosition(p, ScaleHeight, Scale);
        panel->SetScales(Scale, ScaleHeight * Scale / 100);
        panel->UpdateBlankSize();
    }
    UpdateLogPage(0);
}

void TFormulPrinterSheet::SetLogPageScale(int LogPage, double Value)
{
    TLogPagesRec* rec = logPage(LogPage);
    if (!rec || rec->Scale == Value)
        return;
    rec->Scale = Value;
    SetPagesScale(rec->Pages, false, rec->ScaleHeight > 0 ? rec->ScaleHeight : 100, Value);
    UpdateLogPage(LogPage);
}

double TFormulPrinterSheet::GetLogPageScale(int LogPage) const
{
    const TLogPagesRec* rec = logPage(LogPage);
    return rec ? rec->Scale : 0;
}

void TFormulPrinterSheet::SetLogPageScaleHeight(int LogPage, double Value)
{
    TLogPagesRec* rec = logPage(LogPage);
    if (!rec || rec->ScaleHeight == Value)
        return;
    rec->ScaleHeight = Value;
    SetPagesScale(rec->Pages, false, Value, rec->Scale > 0 ? rec->Scale : 100);
    UpdateLogPage(LogPage);
}

double TFormulPrinterSheet::GetLogPageScaleHeight(int LogPage) const
{
    const TLogPagesRec* rec = logPage(LogPage);
    return rec ? rec->ScaleHeight : 0;
}

void TFormulPrinterSheet::SetScale(double Value)
{
    m_scale = Value;
    ApplyScale(false);
}

void TFormulPrinterSheet::SetScaleHeight(double Value)
{
    m_scaleHeight = Value;
    for (auto& p : m_panels) {
        p->SetScaleY(m_scale * m_scaleHeight / 100);
        p->UpdateBlankSize();
    }
    for (int i = 0; i < m_logPages.Count(); ++i)
        m_logPages.GetItem(i)->ScaleHeight = m_scaleHeight;
    UpdateLogPage(0);
}

void TFormulPrinterSheet::ApplyScale(bool OwnScales)
{
    if (OwnScales) {
        for (int i = 0; i < m_logPages.Count(); ++i) {
            TLogPagesRec* r = m_logPages.GetItem(i);
            SetPagesScale(r->Pages, false, r->ScaleHeight > 0 ? r->ScaleHeight : 100, r->Scale > 0 ? r->Scale : 100);
        }
        return;
    }
    for (auto& p : m_panels) {
        p->SetScales(m_scale, m_scale);
        p->UpdateBlankSize();
    }
    UpdateLogPage(0);
    for (int i = 0; i < m_logPages.Count(); ++i)
        m_logPages.GetItem(i)->Scale = m_scale;
}

// ---- placing ---------------------------------------------------------------------------------------------------

QSize TFormulPrinterSheet::ZoomedSize(const TPagesRec* Page) const
{
    auto* panel = static_cast<TSheetPagePanel*>(PanelOf(Page));
    return panel ? panel->ZoomedSize() : QSize();
}

bool TFormulPrinterSheet::NextPagePosition(int ZoomedWidth, int ZoomedHeight, int& Row, int& Col, int& X, int& Y, int& XOff,
                                           int& YOff)
{
    if (m_arrange == ap_LeftToRight) {
        if (Col < m_cols) {
            X += m_distanceX;
            XOff += ZoomedWidth;
            ++Col;
        } else {
            Y += m_distanceY;
            YOff += ZoomedHeight;
            ++Row;
            Col = 1;
            X = m_firstPageX;
            XOff = 0;
        }
    } else {
        if (Row < m_rows) {
            Y += m_distanceY;
            YOff += ZoomedHeight;
            ++Row;
        } else {
            X += m_distanceX;
            XOff += ZoomedWidth;
            ++Col;
            Row = 1;
            Y = m_firstPageY;
            YOff = 0;
        }
    }
    return Row <= m_rows && Col <= m_cols;
}

void TFormulPrinterSheet::LayoutLogPage(bool Reset, int LogPage)
{
    TLogPagesRec* rec = logPage(LogPage);
    if (!rec || m_panels.empty())
        return;
    m_layoutPending = false;
    int row = 1, col = 1, x = m_firstPageX, y = m_firstPageY, xOff = 0, yOff = 0;
    bool fresh = false;
    for (int id : rec->Pages) {
        TPagesRec* page = m_logPages.Pages().FindById(id);
        auto* panel = page ? static_cast<TSheetPagePanel*>(PanelOf(page)) : nullptr;
        if (!panel)
            continue;
        QPoint at;
        if (!page->Positioned || Reset) {
            at = {logToSheet(x, true) + logToSheet(xOff, true), logToSheet(y, false) + logToSheet(yOff, false)};
            page->X = page->BaseX = x + xOff;
            page->Y = page->BaseY = y + yOff;
            fresh = true;
        } else {
            x = page->X;
            y = page->Y;
            at = {logToSheet(x, true), logToSheet(y, false)};
        }
        if (panel->GetLeft() != at.x())
            panel->SetLeft(at.x());
        if (panel->GetTop() != at.y())
            panel->SetTop(at.y());
        panel->SetPageAngle(page->Angle);
        page->ScreenLeft = panel->GetLeft();
        page->ScreenTop = panel->GetTop();
        page->Positioned = true;
        const QSize z = panel->ZoomedSize();
        NextPagePosition(z.width(), z.height(), row, col, x, y, xOff, yOff);
    }
    if (fresh) {
        AlignLeft(rec->Number);
        AlignTop(rec->Number);
    }
}

TSheetRect TFormulPrinterSheet::GetLogPageRect(int LogPage)
{
    TSheetRect g;
    TLogPagesRec* rec = logPage(LogPage);
    bool first = true;
    if (!rec)
        return g;
    for (int id : rec->Pages) {
        TPagesRec* p = m_logPages.Pages().FindById(id);
        if (!PanelOf(p))
            continue;
        const QSize z = ZoomedSize(p);
        const TSheetRect r{p->X, p->Y, p->X + z.width(), p->Y + z.height()};
        if (first) {
            g = r;
            first = false;
        } else {
            g.Left = std::min(g.Left, r.Left);
            g.Top = std::min(g.Top, r.Top);
            g.Right = std::max(g.Right, r.Right);
            g.Bottom = std::max(g.Bottom, r.Bottom);
        }
    }
    return g;
}

void TFormulPrinterSheet::MovePages(TLogPagesRec* Rec, int DX, int DY)
{
    for (int id : Rec->Pages) {
        TPagesRec* p = m_logPages.Pages().FindById(id);
        if (!PanelOf(p))
            continue;
        p->X += DX;
        p->Y += DY;
        p->Positioned = true;
    }
}

void TFormulPrinterSheet::ResetForFitting(TLogPagesRec* Rec)
{
    Rec->ScaleHeight = 100;
    Rec->Scale = 100;
    ScalePagePositions(Rec, 100, 100);
    SetPagesScale(Rec->Pages, false, 100, 100);
}

void TFormulPrinterSheet::Fit(int LogPage, TPageAdjust Kind)
{
    TLogPagesRec* rec = logPage(LogPage);
    if (!rec)
        return;
    ResetForFitting(rec);
    TSheetRect g = GetLogPageRect(rec->Number);
    const auto rescale = [&] {
        SetPagesScale(rec->Pages, true, rec->ScaleHeight, rec->Scale);
        g = GetLogPageRect(rec->Number);
    };
    const int width = g.Right - g.Left + 1, height = g.Bottom - g.Top + 1;
    const double mw = m_margins.Width(), mh = m_margins.Height();
    if (width > 1 && height > 1) {
        switch (Kind) {
        case pad_FitWidth:
            rec->Scale = mw / width * 100;
            rescale();
            MovePages(rec, m_margins.Left - g.Left, 0);
            break;
        case pad_FitHeight:
            rec->Scale = mh / height * 100;
            rescale();
            MovePages(rec, 0, m_margins.Top - g.Top);
            break;
        case pad_Stretch:
            rec->Scale = mw / width * 100;
            rescale();
            rec->ScaleHeight = mh / (g.Bottom - g.Top + 1) * 100;
            rescale();
            MovePages(rec, m_margins.Left - g.Left, m_margins.Top - g.Top);
            break;
        default:
            rec->Scale = std::min(mh / height, mw / width) * 100;
            rescale();
            MovePages(rec, m_margins.Left - g.Left, m_margins.Top - g.Top);
            break;
        }
    }
    UpdateLogPage(rec->Number);
    rec->ClearAdjust(Kind);
}

void TFormulPrinterSheet::FitWidthToMargins(int LogPage)
{
    Fit(LogPage, pad_FitWidth);
}

void TFormulPrinterSheet::FitHeightToMargins(int LogPage)
{
    Fit(LogPage, pad_FitHeight);
}

void TFormulPrinterSheet::StretchToMargins(int LogPage)
{
    Fit(LogPage, pad_Stretch);
}

void TFormulPrinterSheet::FitToMargins(int LogPage)
{
    Fit(LogPage, pad_FitKeepRatio);
}

void TFormulPrinterSheet::Align(int LogPage, TPageAdjust Side)
{
    TLogPagesRec* rec = logPage(LogPage);
    if (!rec)
        return;
    const TSheetRect g = GetLogPageRect(rec->Number);
    if (Side == pad_AlignLeft)
        MovePages(rec, m_margins.Left - g.Left, 0);
    else if (Side == pad_AlignRight)
        MovePages(rec, m_margins.Right - g.Right, 0);
    else
        MovePages(rec, 0, m_margins.Top - g.Top);
    UpdateLogPage(rec->Number);
    rec->ClearAdjust(Side);
}

void TFormulPrinterSheet::AlignLeft(int LogPage)
{
    Align(LogPage, pad_AlignLeft);
}

void TFormulPrinterSheet::AlignRight(int LogPage)
{
    Align(LogPage, pad_AlignRight);
}

void TFormulPrinterSheet::AlignTop(int LogPage)
{
    Align(LogPage, pad_AlignTop);
}

void TFormulPrinterSheet::Arrange(int LogPage, TArrangePages Order)
{
    TLogPagesRec* rec = logPage(LogPage);
    if (!rec)
        return;
    const double scale = rec->Scale > 0 ? rec->Scale : 100, scaleHeight = rec->ScaleHeight > 0 ? rec->ScaleHeight : 100;
    rec->Scale = rec->ScaleHeight = 100;
    SetPagesScale(rec->Pages, false, 100, 100);
    m_arrange = Order;
    LayoutLogPage(true, rec->Number);
    rec->Scale = scale;
    rec->ScaleHeight = scaleHeight;
    SetPagesScale(rec->Pages, true, scaleHeight, scale);
    UpdateLogPage(rec->Number);
    rec->ClearAdjust(pad_ArrangeLeftToRight);
    rec->ClearAdjust(pad_ArrangeTopToBottom);
}

void TFormulPrinterSheet::AdjustAndLayOut(TLogPagesRec* Rec, int LogPage)
{
    const auto work = [this, Rec, LogPage] {
        ApplyAdjustFlags(Rec);
        LayoutLogPage(false, LogPage);
    };
    if (OnLayoutWork)
        OnLayoutWork(*Rec, work);
    else
        work();
}

void TFormulPrinterSheet::ArrangeLeftToRight(int LogPage)
{
    Arrange(LogPage, ap_LeftToRight);
}

void TFormulPrinterSheet::ArrangeTopToBottom(int LogPage)
{
    Arrange(LogPage, ap_TopToBottom);
}

void TFormulPrinterSheet::SetAdjustFlag(TPageAdjust Member)
{
    for (int i = 0; i < m_logPages.Count(); ++i)
        m_logPages.GetItem(i)->SetAdjust(Member);
}

void TFormulPrinterSheet::ApplyAdjustFlags(TLogPagesRec* Rec)
{
    if (!Rec)
        return;
    const int n = Rec->Number;
    if (Rec->HasAdjust(pad_ArrangeLeftToRight))
        ArrangeLeftToRight(n);
    else if (Rec->HasAdjust(pad_ArrangeTopToBottom))
        ArrangeTopToBottom(n);
    if (Rec->HasAdjust(pad_AlignTop))
        AlignTop(n);
    if (Rec->HasAdjust(pad_AlignLeft))
        AlignLeft(n);
    else if (Rec->HasAdjust(pad_AlignRight))
        AlignRight(n);
    const std::pair<TPageAdjust, void (TFormulPrinterSheet::*)(int)> fits[] = {
        {pad_FitWidth, &TFormulPrinterSheet::FitWidthToMargins},
        {pad_FitHeight, &TFormulPrinterSheet::FitHeightToMargins},
        {pad_Stretch, &TFormulPrinterSheet::StretchToMargins},
        {pad_FitKeepRatio, &TFormulPrinterSheet::FitToMargins},
    };
    for (const auto& [member, fit] : fits)
        if (Rec->HasAdjust(member)) {
            UpdateLogPage(n);
            (this->*fit)(n);
        }
}

void TFormulPrinterSheet::SetPagePosition(TPagesRec* Page, QPoint Point)
{
    if (TFormulPanel* panel = PanelOf(Page)) {
        panel->SetLeft(logToSheet(Point.x(), true));
        panel->SetTop(logToSheet(Point.y(), false));
        Page->ScreenLeft = panel->GetLeft();
        Page->ScreenTop = panel->GetTop();
    }
    Page->X = Page->BaseX = Point.x();
    Page->Y = Page->BaseY = Point.y();
    Page->Positioned = true;
}

void TFormulPrinterSheet::PanelMoved(TSheetPagePanel* Panel)
{
    TPagesRec* page = Panel->Page();
    page->ScreenLeft = Panel->GetLeft();
    page->ScreenTop = Panel->GetTop();
    page->X = m_sheetScaler->DevToLog(Panel->GetLeft(), true);
    page->Y = m_sheetScaler->DevToLog(Panel->GetTop(), false);
    page->Positioned = true;
    for (auto& p : m_panels) {
        TPagesRec* r = p->Page();
        if (p->GetScaleX() > 0)
            r->BaseX = int(std::floor(r->X / p->GetScaleX() * 100));
        if (p->GetScaleY() > 0)
            r->BaseY = int(std::floor(r->Y / p->GetScaleY() * 100));
    }
    if (OnMovePanel)
        OnMovePanel(this, Panel);
}

// ---- selection and turning -------------------------------------------------------------------------------------

void TFormulPrinterSheet::PanelSelected(TSheetPagePanel* Panel)
{
    if (Panel->Selected())
        for (auto& p : m_panels)
            if (p.get() != Panel && p->Selected())
                p->SetSelected(false);
    // a page selected comes to the top, below the printable area's frame
    m_printableFrame->raise();
    if (OnSelectedPanel)
        OnSelectedPanel(this, Panel);
}

void TFormulPrinterSheet::DeselectAll()
{
    for (int i = 0; i < m_logPages.Pages().Count(); ++i)
        m_logPages.Pages().GetItem(i)->SetSelected(false);
}

int TFormulPrinterSheet::SelectedPageId() const
{
    const TLogPagesRec* rec = logPage(0);
    if (!rec || rec->Pages.isEmpty())
        return 0;
    if (rec->Pages.size() == 1)
        return rec->Pages.front();
    int id = 0;
    for (int i : rec->Pages)
        if (const TPagesRec* p = m_logPages.Pages().FindById(i); p && p->IsSelected())
            id = i;
    return id;
}

void TFormulPrinterSheet::SetPagesAngle(bool AllPages, int LogPage, double Angle)
{
    for (int i = 0; i < m_logPages.Pages().Count(); ++i) {
        TPagesRec* p = m_logPages.Pages().GetItem(i);
        if (AllPages || (p->IsSelected() && (LogPage == 0 || LogPageHasPage(p->Id, LogPage))))
            p->SetAngle(Angle);
    }
    if (TPagesRec* p = m_logPages.Pages().FindById(SelectedPageId()))
        p->SetAngle(Angle);
    UpdateLogPage(0);
}

void TFormulPrinterSheet::RotatePages(bool AllPages, int LogPage, double Delta)
{
    if (!std::isfinite(Delta))
        return;
    const double delta = std::round(std::fmod(Delta, 360.0));
    for (int i = 0; i < m_logPages.Pages().Count(); ++i) {
        TPagesRec* p = m_logPages.Pages().GetItem(i);
        if (AllPages || (p->IsSelected() && (LogPage == 0 || LogPageHasPage(p->Id, LogPage))))
            p->SetAngle(std::round(delta + p->Angle));
    }
    if (!AllPages)
        if (TPagesRec* p = m_logPages.Pages().FindById(SelectedPageId()); p && !p->IsSelected())
            p->SetAngle(std::round(delta + p->Angle));
    UpdateLogPage(0);
}

// ---- printing ----------------------------------------------------------------------------------------------------

bool TFormulPrinterSheet::ConfirmWaitBeforePage(TLogPagesRec* Rec, const TPrintPageEvent& OnPrintPage)
{
    QString text = GetLogPagePagesText(*Rec);
    if (text.isEmpty())
        text = QStringLiteral("Pusta strona");
    const QString message = QStringLiteral("Oczekiwanie przed drukowaniem stron(y) %1  (lp.%2) - naciśnij OK").arg(text).arg(Rec->Number);
    if (OnPrintPage)
        OnPrintPage(Rec, nullptr, message);
    return ShowMessageBox(message, QStringLiteral("UWAGA !"), MB::OKCANCEL | MB::ICONINFORMATION) == ID::OK;
}

void TFormulPrinterSheet::Print(TPrintJob& Job, const QVector<int>& LogPages, int AALevel, const TPrintPageEvent& OnPrintPage)
{
    m_printBreak = false;
    if (Job.Aborted() || !Job.Printing())
        return;
    ++m_printDepth;
    const Finally depth{[this] { --m_printDepth; }};

    const TPrinterMetrics metrics = Job.Metrics();
    const auto scaler = CreateDeviceScaler(DeviceMetricsForDpi(metrics.Resolution), false, 100);
    TFormulPanel printPanel;
    printPanel.SetAALevel(AALevel);
    printPanel.SetBuildAtOnce(true);
    printPanel.SetFormulData(m_link.Document());
    printPanel.SetScaler(scaler.get());
    ApplyLayersAndCorrects(printPanel);

    TLogPagesRec* previous = nullptr;
    auto stopped = [&] { return m_printBreak || Job.Aborted(); };
    for (int number : LogPages) {
        TLogPagesRec* rec = m_logPages.FindByNumber(number);
        if (!rec)
            continue;
        if (previous) {
            if (!m_printBreak && previous->WaitBefore) {
                if (!ConfirmWaitBeforePage(previous, OnPrintPage)) {
                    m_printBreak = true;
                    break;
                }
                if (!Job.EndDoc() || !Job.BeginDoc())
                    break;
            } else if (rec->WaitBefore) {
                if (!Job.EndDoc() || !Job.BeginDoc())
                    break;
            } else if (!Job.NewPage()) {
                break;
            }
        }
        previous = rec;
        if (OnPrintPage)
            OnPrintPage(rec, nullptr, QString());
        AdjustAndLayOut(rec, number);
        for (int id : rec->Pages) {
            TPagesRec* page = m_logPages.Pages().FindById(id);
            TFormulPanel* sheetPanel = PanelOf(page);
            if (!sheetPanel)
                continue;
            if (OnPrintPage)
                OnPrintPage(rec, page, QString());
            if (page->PageNumber <= 0 || stopped())
                continue;  // a blank page leaves the paper white
            printPanel.SetActivePage(0);
            printPanel.SetAngle(page->Angle);
            printPanel.SetScales(sheetPanel->GetScaleX(), sheetPanel->GetScaleY());
            printPanel.SetActivePage(page->PageNumber);
            const QPoint target(scaler->LogToDev(page->X, true) - metrics.PhysicalOffsetX,
                                scaler->LogToDev(page->Y, false) - metrics.PhysicalOffsetY);
            QPainter& canvas = Job.Canvas();
            canvas.save();
            canvas.translate(target);
            printPanel.PaintPage(canvas, QRect());
            canvas.restore();
            if (m_printBreak)
                break;
        }
        if (m_printBreak)
            break;
    }
    if (!m_printBreak && previous && previous->WaitBefore && !ConfirmWaitBeforePage(previous, OnPrintPage))
        m_printBreak = true;
    printPanel.SetFormulData(nullptr);
}
