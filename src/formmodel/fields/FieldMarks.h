#pragma once

#include <QtGlobal>

// The engine's marks of a field, one bit each. A list that owns its fields keeps their marks
// side by side (TFieldMarkStore), so that a pass over every field's marks reads a few cache
// lines instead of every field.
enum TFieldMark : quint8 {
    fmCalculated = 0x01,
    fmSuggested = 0x02,
    // the field's value may be negative: no error for it (kept by some resets)
    fmAllowNegative = 0x04,
    fmReadInPass = 0x08,
    fmTrackReference = 0x10,
    fmChanged = 0x20,
    fmModified = 0x40,
    // the field may hold what a reset of the calculation state clears besides the marks:
    // an error code or messages
    fmResetWork = 0x80,
};
