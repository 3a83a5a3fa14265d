#pragma once

class TQelPasInterpreter;

// The text, number and message functions every script of an e-declaration definition can
// call (USUNZNAKI, USUNCRLF, INTTOSTR, STRTOINT, POS, TRIM, COPY, LOADCHAR, ZAOKRAGLIJ,
// ILESLOW, DAJSLOWA, DAJBEZSLOW, KOMUNIKAT), registered on one interpreter. Texts count
// characters, not bytes. KOMUNIKAT asks the message-box seam from the thread that runs the
// script: whoever runs scripts off the GUI thread installs a seam that marshals the call.
void RegisterBuiltInFunctions(TQelPasInterpreter& Interpreter);
