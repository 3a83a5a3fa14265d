// The bare main window of qt_bare_window dressed as the document window is dressed, with no
// logic of the program: its menu bar with the same menus and items, a tool bar of text buttons
// and a status bar. The fair floor of the program's first window (bench_window_start). Text on
// the screen costs what no window without it pays: the system's font configuration read, the
// font database filled from it and a font loaded, all before the first paint.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <initializer_list>

namespace {

// A menu's items: a title with "|" before it opens a submenu of the items up to the next "/",
// an empty text is a separator.
void addItems(QMenu* Menu, std::initializer_list<const char*>::const_iterator& At,
              std::initializer_list<const char*>::const_iterator End)
{
    while (At != End) {
        const char* text = *At++;
        if (text[0] == '/')
            return;
        if (text[0] == '|')
            addItems(Menu->addMenu(QString::fromUtf8(text + 1)), At, End);
        else if (text[0] == '\0')
            Menu->addSeparator();
        else
            Menu->addAction(QString::fromUtf8(text));
    }
}

void addMenu(QMenuBar* Bar, const char* Title, std::initializer_list<const char*> Items)
{
    auto at = Items.begin();
    addItems(Bar->addMenu(QString::fromUtf8(Title)), at, Items.end());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    QMenuBar* bar = window.menuBar();
    addMenu(bar, "&Plik",
            {"&Nowe zeznanie", "&Otwórz zapisane zeznanie", "Nowe okno", "Dołącz / odłącz zeznanie i załączniki", "",
             "&Zapisz\tCtrl+S", "Zapisz jako", "Zamknij formularze", "", "|Importuj", "Ze schowka", "Z Tavo 2011",
             "Z programu Kerzo QEL - PIT-y za 2011 r.",
             "Dane eksportowane z programu Haldo/Jorbel - tworzenie PIT-36, PIT-36L",
             "Dane z \"Księgi Dochodów\" programu Kerzo QEL - tworzenie PIT-36, PIT-36L", "/", "|Eksportuj",
             "Do schowka", "Do PDF", "Do metapliku (EMF)", "/", "|Wyślij >>", "e-mail z plikiem danych", "e-mail z PDF",
             "Zeznania do Urzędu", "/", "", "Drukuj\tCtrl+P", "", "Koniec"});
    addMenu(bar, "&Edycja",
            {"Cofnij dane", "Przywróć dane", "", "Cofnij\tCtrl+Z", "", "Wytnij", "Kopiuj\tCtrl+C", "Wklej\tCtrl+V", "Usuń",
             "Zaznacz wszystko", "", "Kopiuj dane", "Wklej dane"});
    addMenu(bar, "&Dokument",
            {"Idź do pola", "Zakończ edycję pola", "", "Zablokuj obliczanie pola", "Otwórz sumator\tCtrl+A",
             "Wybór daty\tCtrl+D", "Notatka\tCtrl+N", "", "Przeliczaj i wykrywaj wszystkie błędy\tCtrl+O",
             "Teksty WIELKIMI literami", "Właściwości", "Pomoc do dokumentu", "", "", "Edycja skryptów\tF12"});
    addMenu(bar, "&Widok",
            {"Powiększ", "Pomniejsz", "Dopasuj szerokość", "Skala", "Pokaż stronę", "", "Dwie kolumny", "Opisy pól",
             "|Miniaturki", "Widoczne", "/", "|Paski narzędziowe", "Przyciski", "Strona", "Pole", "Skala", "/",
             "Ukryj stopkę", "", "Wyświetlanie błędów ukrytych", "Informacje w okienku błędów", "",
             "Właściwości programu"});
    addMenu(bar, "O podatkach",
            {"O podatku dochodowym od osób fizycznych", "O zryczałtowanym podatku dochodowym",
             "O rozliczaniu dochodów uzyskanych za granicą", "Jaki formularz wybrać?",
             "Tabela umów z państwami o unikaniu podwójnego opodatkowania", "", "Pomoc do otwartego dokumentu"});
    addMenu(bar, "Pomo&c",
            {"Pomoc do programu", "Aktualizuj program przez internet", "", "Strona \"domowa\"", "Forum podatkowe",
             "Aktualizuj program", "|O programie", "O programie", "Okno powitalne", "Historia aktualizacji"});
    QToolBar* tools = window.addToolBar(QStringLiteral("Przyciski"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* text : {"Twórz nowe PIT-y", "Otwórz zapisane ...", "Dołącz / odłącz zeznanie i załączniki",
                             "&Zapisz dane", "Drukuj", "Wyślij"})
        tools->addAction(QString::fromUtf8(text));
    window.statusBar();
    window.show();
    return app.exec();
}
