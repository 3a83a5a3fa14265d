// The start panel's labels measure their text their own way: every size they give is QLabel's
// own, for unwrapped and wrapped text, at every width, after their text or font changes, and
// where they leave the measure to QLabel.

#include "shell/declarations/ClickLabel.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Compares the sizes TPlainLabel gives with those of a real QLabel holding the same text, font and
// settings. A setup function runs twice, once on the label under test and once on a reference
// built inside expectQLabelSizes, so both end up alike. The first test walks a table of texts and
// layouts on new labels. The second keeps one label and changes its text, font and wrapping
// between comparisons, so that a size kept from before the change shows up. The expected sizes are
// computed at run time, so no pixel counts tie the tests to one machine's fonts.
const QString Notice = QStringLiteral("\nProgram umożliwia:\n\nwypełnienie i wydrukowanie zeznań \nPIT-28, PIT-36, PIT-36L, "
                                      "PIT-37, PIT-38 i PIT-39 z załącznikami.\n\nWysyłka zeznań internetem do systemu "
                                      "e-Deklaracje będzie opracowana w pierwszej połowie stycznia 2013 r.");

// Setup takes a QLabel& so that one function fits both labels. It is called once for each of them,
// so its effect must depend on nothing but the label it is given.
struct TLabelCase {
    const char* Name;
    QString Text;
    std::function<void(QLabel&)> Setup;
};

// The same sizes as a QLabel set up alike, at widths from none to more than the text needs.
void expectQLabelSizes(TPlainLabel& Label, const std::function<void(QLabel&)>& Setup, const char* Name)
{
    QLabel reference(Label.text());
    // The font is copied before Setup runs. A font set from outside, as in the second test, thus
    // reaches the reference, and a Setup that sets a font of its own puts the same one on both
    // labels.
    reference.setFont(Label.font());
    Setup(reference);
    EXPECT_EQ(Label.sizeHint(), reference.sizeHint()) << Name;
    EXPECT_EQ(Label.minimumSizeHint(), reference.minimumSizeHint()) << Name;
    EXPECT_EQ(Label.hasHeightForWidth(), reference.hasHeightForWidth()) << Name;
    // twice: more widths than the label keeps, so the second round asks for some it let go
    for (int round = 0; round < 2; ++round)
        for (int width : {0, 1, 17, 40, 120, 386, 456, 900, 2000})
            EXPECT_EQ(Label.heightForWidth(width), reference.heightForWidth(width)) << Name << " at " << width;
}

QFont sized(int Plus, bool Bold)
{
    // Starts from the application's default font, so Plus is relative: with a default of 9 points,
    // sized(5, true) gives 14 points bold. The sum needs a default sized in points, since
    // pointSize() is -1 for a font sized in pixels.
    QFont f;
    f.setPointSize(f.pointSize() + Plus);
    f.setBold(Bold);
    return f;
}

} // namespace

TEST(PlainLabel, EverySizeIsQLabels)
{
    const auto none = [](QLabel&) {};
    const auto wrapped = [](QLabel& L) { L.setWordWrap(true); };
    const auto centred = [](QLabel& L) {
        L.setWordWrap(true);
        L.setAlignment(Qt::AlignCenter);
    };
    const TLabelCase cases[] = {
        {"one line", QStringLiteral("Twórz nowe PIT-y"), none},
        {"heading", QStringLiteral("Tavo 2012NG - zeznania podatkowe PIT za 2012 rok"),
         [](QLabel& L) { L.setFont(sized(5, true)); }},
        {"empty", QString(), none},
        {"lines", QStringLiteral("Wdowa / wdowiec - rozliczenie wspólne\nze zmarłym małżonkiem,"), none},
        {"tab and return", QStringLiteral("a\tb\rc  d "), none},
        {"top aligned", QStringLiteral("Czy wiesz, że ... ?"), [](QLabel& L) { L.setAlignment(Qt::AlignLeft | Qt::AlignTop); }},
        {"minimum size", QStringLiteral("Otwórz"), [](QLabel& L) { L.setMinimumSize(90, 30); }},
        {"contents margins", QStringLiteral("Otwórz zapisane ..."), [](QLabel& L) { L.setContentsMargins(2, 3, 4, 5); }},
        {"notice", Notice, centred},
        {"notice, larger", Notice, [](QLabel& L) {
             L.setWordWrap(true);
             L.setFont(sized(3, false));
         }},
        {"wrapped left", Notice, wrapped},
        {"wrapped, two lines", QStringLiteral("Więcej informacji o Organizacji Pożytku Publicznego >>"), wrapped},
        {"wrapped, one word", QStringLiteral("Niezłomnie"), wrapped},
        {"wrapped, returns", QStringLiteral("jeden\rdwa trzy\r\rcztery pięć sześć siedem osiem"), wrapped},
        {"wrapped, tabs", QStringLiteral("jeden\tdwa\ttrzy cztery pięć sześć siedem osiem"), wrapped},
        // the narrowest width: the widest piece last, before a line feed, between hyphens, with spaces after
        {"wrapped, widest word last", QStringLiteral("a bb Niezłomnie"), wrapped},
        {"wrapped, widest word before a line feed", QStringLiteral("Niezłomnie\na bb"), wrapped},
        {"wrapped, hyphens and spaces", QStringLiteral("e-Deklaracje  PIT-36L   x "), wrapped},
        {"wrapped with margins", Notice, [](QLabel& L) {
             L.setWordWrap(true);
             L.setContentsMargins(6, 1, 2, 3);
         }},
        {"wrapped with margins and a minimum width", Notice, [](QLabel& L) {
             L.setWordWrap(true);
             L.setContentsMargins(6, 1, 2, 3);
             L.setMinimumWidth(150);
         }},
        {"wrapped, narrow maximum", Notice, [](QLabel& L) {
             L.setWordWrap(true);
             L.setMaximumWidth(200);
         }},
        // measured by QLabel
        {"right aligned", Notice, [](QLabel& L) {
             L.setWordWrap(true);
             L.setAlignment(Qt::AlignRight);
         }},
        {"bottom aligned", Notice, [](QLabel& L) {
             L.setWordWrap(true);
             L.setAlignment(Qt::AlignBottom);
         }},
        {"margin and indent", QStringLiteral("Strona programu w internecie >>"), [](QLabel& L) {
             L.setMargin(3);
             L.setIndent(7);
         }},
        {"framed", QStringLiteral("Strona programu"), [](QLabel& L) { L.setFrameShape(QFrame::Box); }},
        {"rich text", QStringLiteral("<b>Termin</b> złożenia zeznania"), wrapped},
    };
    // A new label for each case, so no size measured for one case can answer for the next. Name
    // appears in the failure message and tells which row it was.
    for (const TLabelCase& c : cases) {
        TPlainLabel label(c.Text);
        c.Setup(label);
        expectQLabelSizes(label, c.Setup, c.Name);
    }
}

TEST(PlainLabel, ANewTextOrFontIsMeasuredAgain)
{
    // Both starting states are run, and each round ends by switching to the other, so wrapping is
    // turned on in one round and off in the other.
    for (const bool wrap : {false, true}) {
        const auto setup = [wrap](QLabel& L) { L.setWordWrap(wrap); };
        TPlainLabel label(QStringLiteral("Aktualizowanie programu >>"));
        setup(label);
        expectQLabelSizes(label, setup, "first text");
        label.setText(Notice);
        expectQLabelSizes(label, setup, "new text");
        label.setFont(sized(3, true));  // as a link turns bold under the mouse
        expectQLabelSizes(label, setup, "new font");
        label.setWordWrap(!wrap);
        // The reference needs a setup of its own here: the one above still captures the old wrap
        // value and would compare the switched label with an unswitched QLabel.
        expectQLabelSizes(label, [wrap](QLabel& L) { L.setWordWrap(!wrap); }, "wrapping switched");
    }
}
