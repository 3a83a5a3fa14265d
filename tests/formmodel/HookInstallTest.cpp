// The form model's process-wide hooks: installing one hands back the one it replaces, so that
// whoever installs for a while (a test, a window) can put the earlier one back.

#include "formmodel/engine/EditSeam.h"
#include "formmodel/fields/ErrorList.h"
#include "formmodel/rules/TaxYearRules.h"

#include <gtest/gtest.h>

namespace {

TEST(HookInstall, InstallingReturnsThePreviousHook)
{
    QStringList calls;
    {
        const TStopEditHook original = SetStopEditHook([&](TFormulData*) { calls << QStringLiteral("edit A"); });
        const TStopEditHook a = SetStopEditHook([&](TFormulData*) { calls << QStringLiteral("edit B"); });
        ASSERT_TRUE(a);
        a(nullptr);
        const TStopEditHook b = SetStopEditHook(original);
        ASSERT_TRUE(b);
        b(nullptr);
    }
    {
        const TErrorJumpHook original = SetErrorJumpHook([&](void*, const QString&, bool, const QVariantList&) {
            calls << QStringLiteral("jump A");
        });
        const TErrorJumpHook a = SetErrorJumpHook(nullptr);
        ASSERT_TRUE(a);
        a(nullptr, QString(), false, {});
        EXPECT_FALSE(SetErrorJumpHook(original));
    }
    {
        const TOppListSource original = SetOppListSource([&] {
            calls << QStringLiteral("opp A");
            return std::vector<TOppListEntry>();
        });
        const TOppListSource a = SetOppListSource(original);
        ASSERT_TRUE(a);
        a();
    }
    EXPECT_EQ(calls, (QStringList{QStringLiteral("edit A"), QStringLiteral("edit B"), QStringLiteral("jump A"),
                                  QStringLiteral("opp A")}));
}

} // namespace
