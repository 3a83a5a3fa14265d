/*
 * Fills the interpreter's register with the names a form script may use. The built-in functions go
 * in first, then a table that ties script names to a result type, argument types and the names of
 * methods on the main object: one for reading and, for a few entries, one for assigning. Several
 * entries may share a script name; a call picks among them by argument count and by whether the
 * arguments convert.
 */
#include "efiling/core/FormDataFunctions.h"

#include "efiling/core/PasInterpreter.h"
#include "efiling/core/ScriptBuiltins.h"

void RegisterFormDataFunctions(TQelPasInterpreter& I)
{
    RegisterBuiltInFunctions(I);
    // The order matters: for one name the overload registered last is tried first.
    constexpr quint16 S = vt::String, N = vt::Integer, B = vt::Boolean, V = vt::Variant;
    // vt::Array is a flag added to the element type, so Words stands for one array argument, not
    // for several arguments.
    constexpr quint16 Words = vt::Array | vt::Word, Bytes = vt::Array | vt::Byte, Any = vt::Array | vt::Variant;
    const auto reg = [&I](const char* Names, quint16 Result, const std::vector<quint16>& Args, const char* Get,
                          const char* Set = "") {
        I.RegisterFunctionNames(QString::fromLatin1(Names), Result, Args, QString::fromLatin1(Get),
                                QString::fromLatin1(Set));
    };
    reg("DAJKODUS", S, {N}, "GetDajKodUS");
    // DAJKODUS with one number is tried against this pair first, fails on the count and falls back
    // to the {N} entry above.
    reg("DAJKODUS,DAJKODUSEX", S, {S, N}, "GetDajKodUSEx");
    reg("SZUKAJKOD", S, {S, vt::Byte, S, S}, "GetKodZListy");
    reg("KWOTA", vt::Currency, {N}, "GetKWOTA");
    reg("KWOTA,KWOTAEX", vt::Currency, {S, N}, "GetKWOTAEx");
    reg("DATA", vt::Date, {N}, "GetDATA");
    reg("DATA,DATAEX", vt::Date, {S, N}, "GetDATAEx");
    reg("PROCENT", vt::Double, {N}, "GetPROCENT");
    reg("PROCENT,PROCENTEX", vt::Double, {S, N}, "GetPROCENTEx");
    reg("TEKST", S, {N}, "GetTEKST", "SetTEKST");
    // For a single argument this entry is tried before the {N} one. Both name the same methods,
    // which receive the argument converted to the type of the entry that accepted it.
    reg("TEKST", S, {S}, "GetTEKST", "SetTEKST");
    reg("TEKST,TEKSTEX", S, {S, N}, "GetTEKSTEx", "SetTEKSTEx");
    reg("TEKST,TEKSTEX", S, {S, S}, "GetTEKSTEx", "SetTEKSTEx");
    reg("SUMATX", S, {Words}, "GetSUMATX");
    reg("SUMATX,SUMATXEX", S, {S, Words}, "GetSUMATXEx");
    reg("SUMA", vt::Currency, {Words}, "GetSUMA");
    reg("SUMA,SUMAEX", vt::Currency, {S, Words}, "GetSUMAEx");
    reg("TAK", B, {N, Bytes}, "GetTAK");
    reg("TAK,TAKEX", B, {S, N, Bytes}, "GetTAKEx");
    reg("NUMER", N, {N}, "GetNUMER");
    reg("NUMER,NUMEREX", N, {S, N}, "GetNUMEREx");
    reg("DAJNUMERPRZELACZNIKA", N, {N}, "GetDajNUMERPRZELACZNIKA");
    reg("DAJNUMERPRZELACZNIKA,DAJNUMERPRZELACZNIKAEX", N, {S, N}, "GetDajNUMERPRZELACZNIKAEX");
    reg("PUSTYWYNIK", B, {}, "GetNULLResult");
    reg("UKRYJWYNIK", B, {}, "GetHIDEResult");
    reg("DAJGLOWNYALIAS", S, {}, "GetDajGLOWNYALIAS");
    reg("CZYJESTFORMULARZ", B, {S}, "GetCzyJestFormularz");
    reg("DAJALIASFORMULARZA", S, {S, N}, "GetDajAliasFormularza");
    reg("USTAWFORMULARZ", B, {S}, "GetUstawFormularz");
    reg("INDEX", N, {}, "GetIndex");
    reg("EDYTUJMEMO", S, {S, S}, "GetEdytujMemo");
    reg("UTWORZPOLE", B, {N}, "GetUtworzPole");
    reg("UTWORZPOLE", B, {S}, "GetUtworzPole");
    reg("UTWORZPOLE,UTWORZPOLEEX", B, {S, N}, "GetUtworzPoleEx");
    reg("UTWORZPOLE,UTWORZPOLEEX", B, {S, S}, "GetUtworzPoleEx");
    reg("IMPORT", V, {S}, "GetIMPORT");
    // The empty reading name binds no reader, so reading EKSPORT gives the interpreter's default
    // for a Variant, the integer 0.
    reg("EKSPORT", V, {S}, "", "SetEKSPORT");
    reg("ExtProc", V, {S, Any}, "GetExtProc");
    reg("USETRIM", B, {B}, "GetUSETRIM");
    reg("ADDERR", B, {S}, "GetADDERR");
}
