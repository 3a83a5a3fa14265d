#pragma once

// Registers the units of PIT/ZG, PIT/B, PIT/Z, PIT/M and the payment slips; called once at
// start-up.
void RegisterIncomeAttachmentUnits();
