#pragma once

#include "base/gui/WindowRoutines.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

// A style's standard icon read on first use: the style decodes every size of every picture as
// the icon is made, which a window not yet on screen (or never shown: a batch run) need not
// wait for. Style is the style asked (with Option and Widget); without one, the widget's style,
// else the program's.
class TDeferredStandardIcon : public QIconEngine {
public:
    TDeferredStandardIcon(QStyle::StandardPixmap Pixmap, const QWidget* Widget, const QStyle* Style = nullptr,
                          const QStyleOption* Option = nullptr)
        : m_pixmap(Pixmap), m_widget(Widget), m_style(Style), m_ownStyle(Style != nullptr), m_hasOption(Option != nullptr)
    {
        if (Option)
            m_option = *Option;
    }
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
    }
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return icon().actualSize(Size, Mode, State);
    }
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return icon().pixmap(Size, Mode, State);
    }
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override
    {
        return icon().pixmap(Size / Scale, Scale, Mode, State);
    }
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override
    {
        return icon().availableSizes(Mode, State);
    }
    // asked while the bars are laid out: the icon is made at its first paint, not then
    bool isNull() override { return m_made ? m_icon.isNull() : false; }
    QString key() const override { return QStringLiteral("TDeferredStandardIcon"); }
    QIconEngine* clone() const override
    {
        auto* copy = new TDeferredStandardIcon(m_pixmap, m_widget, m_style, m_hasOption ? &m_option : nullptr);
        copy->m_ownStyle = m_ownStyle;
        copy->m_icon = m_icon;
        copy->m_made = m_made;
        return copy;
    }

private:
    const QIcon& icon()
    {
        if (!m_made) {
            m_made = true;
            const QStyle* style = m_ownStyle ? m_style.data() : m_widget ? m_widget->style() : QApplication::style();
            const QWidget* widget = m_ownStyle ? m_widget.data() : nullptr;
            const QStyleOption* option = m_hasOption ? &m_option : nullptr;
            // one icon a style, picture and direction (what a standard icon takes of its option
            // and widget) for every widget that asks for it (SharedIcon)
            const Qt::LayoutDirection direction = option   ? option->direction
                                                  : widget ? widget->layoutDirection()
                                                           : QGuiApplication::layoutDirection();
            if (style)
                m_icon = SharedIcon(QStringLiteral("standard/%1/%2/%3").arg(quintptr(style)).arg(int(m_pixmap)).arg(int(direction)),
                                    [&] { return style->standardIcon(m_pixmap, option, widget); }, style);
        }
        return m_icon;
    }
    QStyle::StandardPixmap m_pixmap;
    QPointer<const QWidget> m_widget;
    QPointer<const QStyle> m_style;
    bool m_ownStyle;
    bool m_hasOption;
    QStyleOption m_option;
    QIcon m_icon;
    bool m_made = false;
};

// The style of a run that shows windows: the platform's own, except that a standard icon is
// made when it is first painted or measured. The menu bar's and tool bars' "more" buttons and
// a dock's title buttons ask for theirs as they are made, and made at once each decodes every
// size of its pictures before the first window is on screen.
class TDeferredIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap Pixmap, const QStyleOption* Option = nullptr,
                       const QWidget* Widget = nullptr) const override
    {
        // an option of a kind of its own is not kept: its icon is made now, once for every
        // widget asking with an option of that kind and direction (SharedIcon)
        if (Option && (Option->type != QStyleOption::SO_Default || Option->version != QStyleOption::Version))
            return SharedIcon(QStringLiteral("standard/%1/%2/%3/%4/%5")
                                  .arg(quintptr(baseStyle()))
                                  .arg(int(Pixmap))
                                  .arg(Option->type)
                                  .arg(Option->version)
                                  .arg(int(Option->direction)),
                              [&] { return QProxyStyle::standardIcon(Pixmap, Option, Widget); }, baseStyle());
        return QIcon(new TDeferredStandardIcon(Pixmap, Widget, baseStyle(), Option));
    }
};
