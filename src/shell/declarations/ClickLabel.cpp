#include "shell/declarations/ClickLabel.h"

#include "sets/HandleException.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPicture>
#include <QTextDocument>

#include <cmath>

TPlainLabel::~TPlainLabel() = default;

bool TPlainLabel::measuredHere() const
{
    const QString& t = text();
    const Qt::TextFormat format = textFormat();
    const bool plain = format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(t));
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    // a tab of a wrapped text goes to a tab stop
    const bool aligned = wordWrap() ? (horizontal == Qt::AlignLeft || horizontal == Qt::AlignHCenter)
                                          && !(alignment() & Qt::AlignBottom) && !t.contains(u'\t')
                                          && !t.contains(QChar(0x9c))  // a text of length variants
                                    : horizontal == Qt::AlignLeft;
    // QLabel measures no empty text
    return plain && aligned && !t.isEmpty() && margin() == 0 && indent() < 0 && frameWidth() == 0 && !buddy() && pixmap().isNull()
           && picture().isNull() && !movie() && !t.isRightToLeft()
           && !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable));
}

void TPlainLabel::rekey() const
{
    TKey now{text(),     font(),   alignment(), contentsMargins(), minimumSize(), maximumSize(),
             wordWrap(), margin(), indent(),    frameWidth()};
    if (now == m_key)
        return;
    m_key = std::move(now);
    m_hint = m_minimum = QSize();
    m_layout.reset();
    m_wrapped.clear();
}

QSize TPlainLabel::wrappedText(int LineWidth) const
{
    LineWidth = std::max(0, LineWidth);
    for (const auto& [width, size] : m_wrapped)
        if (width == LineWidth)
            return size;
    if (!m_layout) {
        // the text as QFontMetrics lays it out: line feeds break lines, returns are spaces
        QString t = m_key.Text;
        for (QChar& c : t)
            if (c == u'\n')
                c = QChar::LineSeparator;
            else if (c == u'\r')
                c = u' ';
        m_layout = std::make_unique<QTextLayout>(t, m_key.Font);
        m_layout->setCacheEnabled(true);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        m_layout->setTextOption(option);
        // shaped once, at the first line; each width then only breaks the lines again
        m_layout->beginLayout();
    }
    m_layout->clearLayout();
    const qreal leading = QFontMetricsF(m_key.Font).leading();
    qreal height = -leading, width = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(LineWidth);
        // lines on whole pixels
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
    }
    // a few widths are asked again and again (the preferred, the narrowest, the panel's); a window
    // dragged wider asks a new one at every step, so only the latest are kept
    constexpr size_t kWidthsKept = 8;
    if (m_wrapped.size() == kWidthsKept)
        m_wrapped.erase(m_wrapped.begin());
    return m_wrapped.emplace_back(LineWidth, QSize(int(std::ceil(width)), int(std::ceil(height)))).second;
}

int TPlainLabel::narrowestText() const
{
    // any width lays all the text out, and the layout notes its widest unbreakable piece on the way
    if (m_wrapped.empty())
        wrappedText(QWIDGETSIZE_MAX);
    return int(std::ceil(m_layout->minimumWidth()));
}

QSize TPlainLabel::sizeForWidth(int Width) const
{
    const QMargins& m = m_key.Margins;
    const QSize margins(m.left() + m.right(), m.top() + m.bottom());
    if (minimumWidth() > 0)
        Width = std::max(Width, minimumWidth());
    QSize text;
    if (!m_key.WordWrap) {
        // QLabel's flags: tabs to tab stops, vertical centring left out; an unwrapped text's
        // lines never reach the width
        const int flags = int(m_key.Alignment & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | Qt::TextExpandTabs;
        text = fontMetrics().boundingRect(0, 0, 2000 - margins.width(), 2000, flags, m_key.Text).size();
    } else {
        const bool tryWidth = Width < 0;
        if (tryWidth)
            Width = std::min(fontMetrics().averageCharWidth() * 80, m_key.MaximumSize.width());
        Width -= margins.width();
        text = wrappedText(Width);
        // a text of few lines is tried narrower
        const int lineSpacing = fontMetrics().lineSpacing();
        if (tryWidth && text.height() < 4 * lineSpacing && text.width() > Width / 2)
            text = wrappedText(Width / 2);
        if (tryWidth && text.height() < 2 * lineSpacing && text.width() > Width / 4)
            text = wrappedText(Width / 4);
    }
    return (text + margins).expandedTo(m_key.MinimumSize);
}

void TPlainLabel::measure() const
{
    rekey();
    if (m_hint.isValid())
        return;
    if (!m_key.WordWrap) {
        // its size, the height of one line and its widest word are one size
        m_hint = m_minimum = sizeForWidth(-1);
        return;
    }
    m_hint = sizeForWidth(-1);
    // the narrowest width: the widest unbreakable piece, or the lines wrapped at a minimum width
    const QMargins& m = m_key.Margins;
    const int narrowest = minimumWidth() > m.left() + m.right()
                              ? sizeForWidth(0).width()
                              : std::max(narrowestText() + m.left() + m.right(), minimumWidth());
    m_minimum = QSize(narrowest, std::min(sizeForWidth(QWIDGETSIZE_MAX).height(), m_hint.height()));
}

QSize TPlainLabel::minimumSizeHint() const
{
    ensurePolished();
    if (!measuredHere())
        return QLabel::minimumSizeHint();
    measure();
    return m_minimum;
}

QSize TPlainLabel::sizeHint() const
{
    ensurePolished();
    if (!measuredHere())
        return QLabel::sizeHint();
    measure();
    return m_hint;
}

int TPlainLabel::heightForWidth(int Width) const
{
    if (!measuredHere())
        return QLabel::heightForWidth(Width);
    rekey();
    return sizeForWidth(Width).height();
}

TClickLabel::TClickLabel(const QString& Text, const char* Name, const QString& Hint, QWidget* Parent,
                         std::function<void()> Run)
    : TPlainLabel(Text, Parent), m_run(std::move(Run))
{
    setObjectName(QString::fromLatin1(Name));
    setToolTip(Hint);
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 160));
    setPalette(p);
}

void TClickLabel::Click()
{
    if (m_run)
        RunGuarded(m_run);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        Click();
}

void TClickLabel::enterEvent(QEnterEvent*)
{
    setBold(true);
}

void TClickLabel::leaveEvent(QEvent*)
{
    setBold(false);
}

void TClickLabel::setBold(bool Bold)
{
    QFont f = font();
    f.setBold(Bold);
    setFont(f);
}
