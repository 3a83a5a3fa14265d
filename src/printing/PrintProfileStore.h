// One store of print profiles for both print windows. The profiles the user names live
// machine-wide under "PrintProfiles" (the own "Wydruk", printexport --profile); the layout
// library's print window keeps its printer profiles through the program (data kind 0), and
// what it keeps of a profile of its own goes into the same store:
//
//   "PrintProfiles\List"    <id> = <name>                     (one list, both windows)
//   "PrintProfiles\<id>"    SelectPrinter = printer            (the own window's, and the
//                                                              library's printer when new)
//                           Library = the library's line items (NAME, CN, PID, HD)
//                           LibraryData = the library's profile data (hex text)
//
// The library's list ("ProfileList") is made from "PrintProfiles\List" and what only the
// library keeps: the hidden flags of the printers' own profiles and the profile it chose
// ("SelectID"), which stay in "PrinterParams_0" with the data of the printers' own profiles.
// A profile chosen in one window is not chosen by that in the other. The library's own
// profiles kept in "PrinterParams_0" by earlier versions are moved into the store the first
// time the list is read; what cannot be kept there (a name the INI files cannot hold, an id
// that cannot name a section) stays where it was.
#pragma once

#include <QString>

#include <optional>

class TApliParams;

namespace PrintProfileStore {

// The data kind the library keeps its printer profiles under.
inline constexpr quint8 kLibraryProfiles = 0;

// The library's value of Id (the hex text it stored); nullopt when nothing is stored.
std::optional<QString> LoadLibraryValue(TApliParams& Params, const QString& Id);
void SaveLibraryValue(TApliParams& Params, const QString& Id, const QString& Value);
void DeleteLibraryValue(TApliParams& Params, const QString& Id);

}  // namespace PrintProfileStore
