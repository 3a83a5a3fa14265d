#pragma once

#include <QString>

#include <cstdint>

// What the signing plug-in hands back from one signed sending: its result and two
// zero-terminated UTF-8 texts it owns, the identifier of the sending and a status text
// (either pointer may be null). Read here, apart from the dialog that calls the plug-in.
struct TSigningAnswer {
    bool Ok = false;     // a sending the gateway took
    QString IdRef;       // empty when not Ok
    QString StatusText;  // empty when not Ok
};

// A non-zero Result is a success, unless the identifier is empty and the status is
// "Nieznany status".
TSigningAnswer ReadSigningAnswer(int32_t Result, const char* IdRef, const char* Status);
