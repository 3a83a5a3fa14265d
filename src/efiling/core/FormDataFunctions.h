#pragma once

class TQelPasInterpreter;

// Registers the built-in functions and then the functions through which the value and
// condition scripts read a return (KWOTA, TEKST, SUMA, DAJKODUS, ...) on Interpreter. Each is
// served by a method of the interpreter's MainObject, which must be set; a method it lacks
// throws EQelError "RegisterFunctionNames: Nie odnaleziono metody %s.".
void RegisterFormDataFunctions(TQelPasInterpreter& Interpreter);
