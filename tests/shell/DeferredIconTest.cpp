// The style of a run that shows windows makes a standard icon when it is first painted: what
// is painted then is what the style would have given at once, for the option and widget the
// icon was asked for.

#include "shell/frame/DeferredIcon.h"

#include <QApplication>
#include <QImage>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

TEST(DeferredIcons, PaintWhatTheStyleWouldHaveGiven)
{
    auto deferred = std::make_unique<TDeferredIconStyle>(QStyleFactory::create(QStringLiteral("Fusion")));
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget rightToLeft;
    rightToLeft.setLayoutDirection(Qt::RightToLeft);
    QStyleOption option;
    option.initFrom(&rightToLeft);
    QStyleOptionButton button;  // an option of a kind of its own: made at once
    button.initFrom(&rightToLeft);
    const struct {
        QStyle::StandardPixmap Pixmap;
        const QStyleOption* Option;
        const QWidget* Widget;
    } cases[] = {
        {QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, nullptr},
        {QStyle::SP_ToolBarHorizontalExtensionButton, &option, &rightToLeft},  // the arrow turns
        {QStyle::SP_TitleBarCloseButton, &option, nullptr},
        {QStyle::SP_DialogOpenButton, nullptr, nullptr},
        {QStyle::SP_ArrowBack, &button, &rightToLeft},
    };
    for (const auto& c : cases) {
        const QIcon later = deferred->standardIcon(c.Pixmap, c.Option, c.Widget);
        const QIcon now = plain->standardIcon(c.Pixmap, c.Option, c.Widget);
        EXPECT_FALSE(later.isNull()) << c.Pixmap;
        for (const int size : {16, 32})
            EXPECT_EQ(later.pixmap(size).toImage(), now.pixmap(size).toImage()) << c.Pixmap << " " << size;
    }
    // the one asked with a right-to-left option is not the left-to-right one
    EXPECT_NE(deferred->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option).pixmap(16).toImage(),
              deferred->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16).toImage());
    // an icon painted after its style went is empty, not a crash
    const QIcon orphan = deferred->standardIcon(QStyle::SP_DialogOpenButton);
    deferred.reset();
    EXPECT_TRUE(orphan.pixmap(16).isNull());
}
