// A PIT-28 with two PIT-28/A, a PIT-28/B, a PIT/O and a PIT/D, read from any data text and
// calculated with every check and every proposal: per cents above 100 or below 0, years that
// are no years, amounts at the edge of the amount type, any text in the hidden positions.
// Nothing may crash or hang; an amount beyond the range is the engine's overflow message.

#include "CalcSetFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzCalcSet& set = *new FuzzCalcSet({{"P28_16A", "P28_16A"}, {"P28A_13", "PIT28A_Z1"}, {"P28A_13", "PIT28A_Z2"},
                                                {"P28B_11", "PIT28B_Z1"}, {"PITO_18A", "PITO_28_Z1"}, {"PITD_22A", "PITD"}});
    set.RunInput(data, size, {0, 1, 3});
    return 0;
}
