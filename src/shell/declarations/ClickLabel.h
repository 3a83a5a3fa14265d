#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A label of the start panel that measures its plain text cheaply, to QLabel's pixel. QLabel
// measures its text anew for every size it is asked (its size, the height of one line, its
// widest word, the height at each width), shaping the text and loading its glyphs each time.
// This one measures an unwrapped text once for each text and font, and wraps a wrapped text
// at each width from one shaping of it. Any other label (rich or selectable text, a picture, a
// margin, an indent, a frame, a buddy, right or justified alignment, a wrapped text aligned
// to the bottom) is measured by QLabel.
class TPlainLabel : public QLabel {
public:
    using QLabel::QLabel;
    ~TPlainLabel() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int Width) const override;

private:
    // What a measure depends on besides the width; a changed key drops the measures kept.
    struct TKey {
        QString Text;
        QFont Font;
        Qt::Alignment Alignment;
        QMargins Margins;
        QSize MinimumSize, MaximumSize;
        bool WordWrap;
        int Margin, Indent, FrameWidth;
        bool operator==(const TKey&) const = default;
    };
    bool measuredHere() const;
    void rekey() const;
    void measure() const;
    // QLabel's size of the text for Width (-1: the size it prefers)
    QSize sizeForWidth(int Width) const;
    // the size of the text's lines wrapped at LineWidth, as QFontMetrics::boundingRect gives it;
    // each width is laid out once
    QSize wrappedText(int LineWidth) const;
    // the width of the text's widest unbreakable piece: its lines' width wrapped at no width
    int narrowestText() const;
    mutable TKey m_key;
    mutable QSize m_hint, m_minimum;  // invalid until measured
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable std::vector<std::pair<int, QSize>> m_wrapped;  // the latest widths laid out and their sizes
};

// A link label of the start panel and the wizard's home tab: runs its command when clicked
// and turns bold while the mouse is over it.
class TClickLabel : public TPlainLabel {
public:
    TClickLabel(const QString& Text, const char* Name, const QString& Hint, QWidget* Parent, std::function<void()> Run);
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    void setBold(bool Bold);
    std::function<void()> m_run;
};
