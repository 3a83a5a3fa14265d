// A declaration set of a joint PIT-36 with its business, foreign and children's attachments
// and its payment slip, read from any data text and calculated with every check and every
// proposal: nothing may crash, hang or overflow, whatever the countries, shares, amounts and
// texts.

#include "CalcSetFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzCalcSet& set = *new FuzzCalcSet({{"PIT36_18", "PIT36_18"}, {"PITB_11", "PITB_Z1"}, {"PITB_11", "PITB_Z2"},
                                                {"PITB_11", "PITB_M_Z1"}, {"PITZ_3", "PITZ"}, {"PITZ_3", "PITZ_M"},
                                                {"PITM_5", "PITM_Z1"}, {"PITM_5", "PITM_M_Z2"}, {"PITZG_4A", "PITZG_Z1"},
                                                {"PITZG_4A", "PITZG_M_Z2"}, {"USP5_2", "USPW"}});
    // the proposals of the return, of the PIT/ZG and of the slip, and the slip calculated
    // once more, so that it fills itself from the return
    const size_t slip = set.docs.size() - 1;
    set.RunInput(data, size, {0, slip - 1, slip});
    set.Run(set.docs[slip].get(), false, false);
    return 0;
}
