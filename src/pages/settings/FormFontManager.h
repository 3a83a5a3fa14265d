#pragma once

#include <QFont>
#include <QObject>

class QWidget;

// Windows that keep a font of their own (document and print windows) carry this property set
// to true; the font manager passes them by.
inline constexpr char OwnFontProperty[] = "tavoOwnFont";

// The font of every window but the document and print windows: "FontName2", "FontSize2",
// "FontStyle2", given to each window as it is first shown (an application message handler) and
// to every open window by LoadFont.
class TFormFontManager : public QObject {
public:
    // its handler goes with it
    TFormFontManager();
    QFont Font;
    bool Loaded = false;
    void LoadFont();
    void ApplyToForm(QWidget* Form);
    // The font of stored settings: "MS Sans Serif" (the default) stands for the desktop's own
    // font, taken whole; any other name with its size (4 to 72 points, else the desktop's
    // size). Style bits: 1 bold, 2 italic.
    static QFont FontOf(const QString& Name, int Size, int Style);

private:
    void windowShown(QObject* Watched);
};

// The manager, made on first use; freed at program end.
TFormFontManager* FormFontManager();
void FreeFormFontManager();
