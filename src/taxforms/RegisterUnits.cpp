#include "taxforms/RegisterUnits.h"

#include "formmodel/fields/DefFields.h"
#include "formmodel/engine/PITUnitManager.h"
#include "taxforms/main/PIT36_18.h"
#include "taxforms/main/PIT36L_8.h"
#include "taxforms/main/PIT37_18.h"
#include "taxforms/main/PIT38_8.h"
#include "taxforms/main/PIT39_4.h"
#include "taxforms/other/IncomeAttachmentUnits.h"
#include "taxforms/other/Pit28Attachments.h"
#include "taxforms/other/PIT28_16A.h"
#include "taxforms/other/PIT2K_6.h"
#include "taxforms/other/PITD_22A.h"
#include "taxforms/other/PITO_18A.h"
#include "taxforms/other/USPW0_2.h"

void RegisterAllTaxUnits()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // default field parameters and rounding must be in place before any unit adds its own
    InitFormulDataUnit();
    FormulInfoProcs();
    // One line per tax-form unit, in the order of the program's unit start-up.
    RegisterPIT36_18();
    RegisterPIT36L_8();
    RegisterPIT37_18();
    RegisterPIT38_8();
    RegisterPIT39_4();
    RegisterIncomeAttachmentUnits();
    RegisterPITO_18A();
    RegisterPIT2K_6();
    RegisterPITD_22A();
    RegisterUSPW_2();
    RegisterP28_16A();
    RegisterP28A_13();
    RegisterP28B_11();
}
