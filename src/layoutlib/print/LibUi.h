// The library's user interface hooks (message boxes, busy cursor, opening files and folders)
// made real for a host with windows; a host without them, and every test, keeps the quiet
// defaults or scripts them.
#pragma once

class QFileDialog;

namespace formqel {

// Windows message box flags and answers as the library's code passes them.
inline constexpr int MB_OKONLY = 0, MB_YESNOBUTTONS = 4, MB_DEFBUTTON2 = 0x100, ID_OKANSWER = 1, ID_YESANSWER = 6,
                     ID_NOANSWER = 7;

// Installs the windowed hooks once, when the host runs a QApplication on a real display;
// otherwise the library's dialogs are cancelled without being shown.
void InstallWindowedLibSeams();

// Qt's own file dialog (where the desktop offers none) writes sizes and dates in the system's
// locale: Dialog writes them in Polish, as the library's other texts. Nothing for a dialog of
// the desktop.
void UsePolishFileList(QFileDialog& Dialog);

}  // namespace formqel
