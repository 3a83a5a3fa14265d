// The layout check of pageshot --check on a page that breaks each rule once, beside a clean
// cell with its NIP mark, an entry lying on its position and a position no printed form
// numbers, captioned by its meaning.

#include "PageViewTestSupport.h"

#include "FacsimileCheck.h"
#include "pages/view/FormulPanel.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The faults of page 1 of Doc, painted at Zoom first so that its texts hold their fit.
QStringList checkedPage(TFormulData* Doc, double Zoom)
{
    TFormulPanel panel;
    panel.SetActivePage(1);
    panel.SetFormulData(Doc);
    panel.SetScale(Zoom);
    panel.BuildElements();
    QImage image(panel.PagePixelSize(), QImage::Format_RGB32);
    QPainter painter(&image);
    panel.PaintPage(painter, QRect());
    painter.end();
    return CheckFacsimilePage(panel);
}

} // namespace

TEST(FacsimileCheck, NamesEachBrokenRuleAndNothingElse)
{
    auto doc = LoadFixtureDocument(QStringLiteral("pages/facsimile_faults.def"));
    for (const double zoom : {100.0, 200.0}) {
        SCOPED_TRACE(zoom);

        const QStringList faults = checkedPage(doc.get(), zoom);
        const QStringList expected = {
            QStringLiteral("strona 1: napis \"Poza arkuszem\" (900, 590; 150 x 25): poza arkuszem"),
            QStringLiteral("strona 1: napis \"Drugi napis\" (500, 160; 118 x 25): zachodzi na: napis \"Pierwszy napis\""),
            QStringLiteral("strona 1: napis \"Napis znacznie dłuższy niż jego pole\" (400, 250; 150 x 25): napis zwężony do"),
            QStringLiteral("strona 1: napis \"Rozstrzelony\" (600, 250; 250 x 25): napis rozstrzelony na"),
            QStringLiteral("strona 1: pole poz. 3 (42, 182; 280 x 44): pozycja poza białą komórką"),
            QStringLiteral("strona 1: pole poz. 2 (650, 87; 308 x 44): komórka bez podpisu zaczętego numerem pozycji"),
            QStringLiteral("strona 1: pole poz. 5 (650, 359; 308 x 44): komórka bez podpisu zaczętego numerem pozycji"),
        };
        ASSERT_EQ(faults.size(), expected.size()) << faults.join(QLatin1Char('\n')).toStdString();
        for (const QString& e : expected)
            EXPECT_EQ(faults.filter(e).size(), 1) << e.toStdString() << "\n" << faults.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(FacsimileCheck, PaymentSlipLinesStandOnTheGroundUnderTheirCaptions)
{
    auto doc = LoadFixtureDocument(QStringLiteral("pages/facsimile_slip.def"));
    for (const double zoom : {100.0, 200.0}) {
        SCOPED_TRACE(zoom);
        // the alternative line over its comb and the second slip's line are no fault
        EXPECT_EQ(checkedPage(doc.get(), zoom),
                  QStringList{QStringLiteral("strona 1: pole poz. 7 (46, 202; 500 x 40): pozycja bez podpisu zaczętego numerem pozycji")});
    }
}
