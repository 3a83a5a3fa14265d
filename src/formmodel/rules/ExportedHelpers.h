#pragma once

#include <cstdint>

// The code dictionaries and text helpers as C functions exported from the executable, for
// form definitions that look them up by name. Texts cross this boundary as zero-terminated
// code page 1250 bytes; a null text reads as empty. Output texts go into the caller's
// buffer of Size bytes, cut to fit and always zero-terminated (nothing is written when
// the buffer is null or Size is not positive).
//
// The functions live in a static library: the executable must reference one of them, or
// link the library whole, and export its symbols (-rdynamic), or they are dropped.

extern "C" {

// The table's text (see DajTabWyboruText) in a zero-initialised block of its length plus
// one that the caller owns and frees with free(); null for an unknown table.
void* DajTabWyboru(int32_t N);
bool CzyJestKod(int32_t N, const char* Code);
void DajOpisKodu(int32_t N, const char* Code, char* Description, int32_t Size);
// Ok is always set to true.
void FormatujTekst(int32_t Mode, const char* Text, bool* Ok, char* Result, int32_t Size);
void FormatTekst(const char* S, int32_t From, int32_t To, char* Result, int32_t Size);
void IntToRoman(int32_t N, char* S, int32_t Size);

}
