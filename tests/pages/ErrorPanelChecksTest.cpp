// Checks of the tax-form units as the taxpayer meets them: in the error panel under the pages,
// after the calculation the document window runs on its own (not only under the full check).

#include "PageViewTestSupport.h"
#include "TestSupport.h"

#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/errors/ErrorListBox.h"
#include "pages/errors/FormulErrPanel.h"
#include "shell/frame/FormulWindowFrame.h"
#include "taxforms/RegisterUnits.h"

#include <QApplication>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

QStringList panelLines(TFormulErrPanel* Panel)
{
    Panel->RefreshErrors();
    QStringList out;
    TErrListBox* list = Panel->ListBox();
    for (int row = 0; list->EntryAt(row); ++row)
        out << list->EntryAt(row)->Text;
    return out;
}

} // namespace

TEST(ErrorPanelChecks, Pit38TaxBaseWithoutARateIsAnError)
{
    RegisterAllTaxUnits();
    TOpenedPit37Set opened(QStringLiteral("pages/pit38_no_rate.txt"));
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    TFormulData* pit38 = frame->CurrentData;
    ASSERT_EQ(pit38->FormSymbol, QStringLiteral("PIT38_8"));
    ASSERT_NE(frame->CurrentEditManager, nullptr);
    TFormulField* revenue = pit38->Fields().FindField(QStringLiteral("20"), QString(), {.FirstSub = true});
    TFormulField* rate = pit38->Fields().FindField(QStringLiteral("30"), QString(), {.FirstSub = true});
    TFormulField* tax = pit38->Fields().FindField(QStringLiteral("31"), QString(), {.FirstSub = true});
    ASSERT_TRUE(revenue && rate && tax);
    // a value typed as the editor hands it over: the window calculates and refreshes the panel
    const auto type = [&](TFormulField* Field, const char* Text) {
        Field->SetValue(QString::fromUtf8(Text));
        frame->EditManagerChangeValue(frame->CurrentEditManager);
    };
    const QString error = QStringLiteral("(Poz.30) Nie podano stawki podatku w poz.30.");

    type(revenue, "26000,60");
    EXPECT_EQ(tax->GetAmount(), Currency());
    EXPECT_TRUE(panelLines(frame->ErrPanel()).contains(error)) << panelLines(frame->ErrPanel()).join('\n').toStdString();

    // the rate typed in: the error goes, the tax is there
    type(rate, "19");
    EXPECT_FALSE(panelLines(frame->ErrPanel()).contains(error));
    EXPECT_GT(tax->GetAmount(), Currency());
}

// An amount typed on a second PIT/O in a row of parts B and C, which only the first PIT/O's
// count: the panel of that PIT/O lists it as an error at its position.
TEST(ErrorPanelChecks, AnAmountOnASecondPitOIsAnErrorInItsPanel)
{
    RegisterAllTaxUnits();
    TOpenedPit37Set opened(QStringLiteral("pages/pit37_second_pito.txt"));
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    int second = -1;
    for (int t = 0; t < frame->TabCount(); ++t)
        if (frame->TabDocument(t)->GetAlias() == QLatin1String("PITO_Z2"))
            second = t;
    ASSERT_GE(second, 0);
    frame->TabControl()->setCurrentIndex(second);
    ASSERT_EQ(frame->CurrentData, frame->TabDocument(second));
    const QStringList lines = panelLines(frame->ErrPanel());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& L) {
        return L.endsWith(QStringLiteral("Kwotę odliczenia z poz.19a należy wpisać w załączniku PIT/O nr 1. Kwota wpisana w "
                                         "kolejnym PIT/O nie jest odliczana."));
    })) << lines.join('\n').toStdString();
}
