/*
 * Runs the registration functions of the four attachment units, one after the other.
 */
#include "taxforms/other/IncomeAttachmentUnits.h"

#include "taxforms/other/PITB_11.h"
#include "taxforms/other/PITM_5.h"
#include "taxforms/other/PITZ_3.h"
#include "taxforms/other/PITZG_4A.h"

void RegisterIncomeAttachmentUnits()
{
    RegisterPITZG_4A();
    RegisterPITB_11();
    RegisterPITZ_3();
    RegisterPITM_5();
}
