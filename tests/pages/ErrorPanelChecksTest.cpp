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
