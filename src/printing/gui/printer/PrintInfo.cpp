/*
 * Shows the progress of a print run as a growing HTML log. The first BeginShow creates the window;
 * from then on AddLine appends to the kept lines, sets the whole text anew and scrolls to its end.
 * EndShow hides the window once its count is back at zero, but the window and its lines stay for
 * the next run unless Clear is called. The button ends in OnBreak, which decides what stopping
 * means.
 */
#include "printing/gui/printer/PrintInfo.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>

TPrintInfoForm::TPrintInfoForm(TPrintInfo* Info) : QWidget(nullptr, Qt::Tool), m_info(Info)
{
    setObjectName(QStringLiteral("PrintInfoForm"));
    setWindowTitle(QStringLiteral("Status wydruku"));
    resize(356, 154);
    HTMLInfo = new QTextBrowser(this);
    HTMLInfo->setObjectName(QStringLiteral("HTMLInfo"));
    HTMLInfo->setFrameShape(QFrame::Box);
    HTMLInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HTMLInfo->setTextInteractionFlags(Qt::NoTextInteraction);
    HTMLInfo->setOpenLinks(false);
    HTMLInfo->setGeometry(4, 4, 348, 116);
    BtnStop = new QPushButton(QStringLiteral("Przerwij"), this);
    BtnStop->setObjectName(QStringLiteral("BtnStop"));
    BtnStop->resize(75, 25);
    QObject::connect(BtnStop, &QPushButton::clicked, this, [this] { m_info->StopEvent(); });
    // right() is the last pixel inside the area, hence the + 1: with 1920 free pixels from 0 the
    // window starts at 1919 + 1 - 356 = 1564.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().right() + 1 - width(), s->availableGeometry().top());
}

void TPrintInfoForm::placeControls()
{
    // The button is placed first, since the log's height follows from its position: a window 154
    // high puts it at y 127 and leaves the log 121.
    BtnStop->move((width() - BtnStop->width()) / 2, height() - 2 - BtnStop->height());
    const int left = HTMLInfo->x();
    HTMLInfo->setGeometry(left, HTMLInfo->y(), width() - 2 * left, std::max(0, BtnStop->y() - 2 - HTMLInfo->y()));
}

void TPrintInfoForm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    placeControls();
}

void TPrintInfoForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    placeControls();
}

TPrintInfo::TPrintInfo() = default;
TPrintInfo::~TPrintInfo() = default;

void TPrintInfo::AddLine(const QString& Text)
{
    if (!m_form)
        return;
    QString line = Text;
    if (AutoBR)
        line += QStringLiteral("<br>");
    if (Center)
        line = QStringLiteral("<center>") + line + QStringLiteral("</center>");
    m_lines << line;
    m_form->HTMLInfo->setHtml(m_lines.join(QString()));
    QScrollBar* bar = m_form->HTMLInfo->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Drawn at once, as a busy print run may not return to the event loop soon.
    m_form->HTMLInfo->repaint();
}

void TPrintInfo::Clear()
{
    if (!m_form)
        return;
    m_lines.clear();
    m_form->HTMLInfo->setHtml(QString());
}

void TPrintInfo::BeginShow()
{
    if (m_showCount > 0) {
        ++m_showCount;
        return;
    }
    ++m_showCount;
    if (!m_form)
        m_form = std::make_unique<TPrintInfoForm>(this);
    if (!m_form->isVisible()) {
        m_form->show();
        m_form->repaint();
    }
}

void TPrintInfo::EndShow()
{
    --m_showCount;
    if (m_showCount <= 0 && m_form)
        m_form->hide();
}

void TPrintInfo::StopEvent()
{
    if (OnBreak)
        OnBreak(this);
}
