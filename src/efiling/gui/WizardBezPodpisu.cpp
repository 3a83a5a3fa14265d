/*
 * Builds a four-page dialog in code and takes one sending through it. The constructor makes the
 * pages and wires the back and next buttons, SetData fills the three memos and returns to the
 * first page, and the send button hands control to the OnSend callback. The callback receives the
 * form itself, so it reads the data fields there and writes the outcome fields back. SetData has
 * to run before the user reaches the send button, since the constructor leaves the memos and the
 * XML fields empty.
 */
#include "efiling/gui/WizardBezPodpisu.h"

#include "base/QelUtils.h"
#include "base/Seams.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Word wrap lets a long sentence break at the page's width instead of forcing the dialog to be as
// wide as the text.
QLabel* label(QWidget* Parent, const QString& Text)
{
    auto* l = new QLabel(Text, Parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

// Adding the widget to the stack makes the stack its owner. The page comes back without a layout;
// the constructor gives it one. Navigation goes by page pointer, not by index, so the order of
// these calls does not matter to the buttons.
QWidget* TWizardBezPodpisu_Form::page(const char* Name, QStackedWidget* Pages)
{
    auto* p = new QWidget(Pages);
    p->setObjectName(QLatin1String(Name));
    Pages->addWidget(p);
    return p;
}

// Without wrapping, each line on screen is a line of the data. The Base64 text is one unbroken
// line, which is read through the horizontal scroll bar.
QPlainTextEdit* TWizardBezPodpisu_Form::memo(QWidget* Parent, const char* Name)
{
    auto* m = new QPlainTextEdit(Parent);
    m->setObjectName(QLatin1String(Name));
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

// Qt turns autoDefault on for push buttons inside a dialog, so a back button that gets the focus
// would take over the Enter key. Passing false switches that off and leaves Enter to the forward
// button.
QPushButton* TWizardBezPodpisu_Form::button(QWidget* Parent, const char* Name, const QString& Text, bool Default)
{
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(QLatin1String(Name));
    b->setAutoDefault(Default);
    b->setDefault(Default);
    return b;
}

TWizardBezPodpisu_Form::TWizardBezPodpisu_Form(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("TWizardBezPodpisu_Form"));
    setWindowTitle(QStringLiteral("Wysyłanie zeznania do systemu e-Deklaracje"));
    // CustomizeWindowHint drops the default title bar controls, so just the title and the close
    // button named here are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(640, 480);

    auto* heading = new QLabel(QStringLiteral("e-Brivo - wysyłanie zeznania do systemu e-Deklaracje"), this);
    heading->setObjectName(QStringLiteral("Panel1"));
    // This enlarged italic font is used again for the two lines of the waiting page.
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setItalic(true);
    heading->setFont(big);
    heading->setContentsMargins(12, 10, 12, 10);
    heading->setAutoFillBackground(true);
    heading->setBackgroundRole(QPalette::Base);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    p_Start = page("p_Start", PageControl);
    p_XML1 = page("p_XML1", PageControl);
    p_XML2i3 = page("p_XML2i3", PageControl);
    p_Wysylanie = page("p_Wysylanie", PageControl);

    // the first page
    {
        auto* next = button(p_Start, "b_Nastepny1", QStringLiteral("Następny"), true);
        auto* l = new QVBoxLayout(p_Start);
        l->addWidget(label(p_Start, QStringLiteral("To jest kreator wysyłania danych.")));
        l->addWidget(label(p_Start, QStringLiteral("Na kolejnych stronach będą przedstawione dane, które zostaną wysłane do "
                                                   "systemu e-Deklaracje.")));
        l->addWidget(label(p_Start, QStringLiteral("Zanim wyślesz upewnij się, że są poprawne.")));
        l->addStretch();
        auto* b = new QHBoxLayout;
        b->addStretch();
        b->addWidget(next);
        l->addLayout(b);
        connect(next, &QPushButton::clicked, this, [this] { PageControl->setCurrentWidget(p_XML1); });
    }
    // the readable XML
    {
        e_XML1 = memo(p_XML1, "e_XML1");
        auto* back = button(p_XML1, "b_Poprzedni1", QStringLiteral("Poprzedni"), false);
        auto* next = button(p_XML1, "b_Nastepny2", QStringLiteral("Następny"), true);
        auto* l = new QVBoxLayout(p_XML1);
        l->addWidget(label(p_XML1, QStringLiteral("XML zawierający dane zeznania:")));
        l->addWidget(e_XML1, 1);
        auto* b = new QHBoxLayout;
        b->addStretch();
        b->addWidget(back);
        b->addWidget(next);
        l->addLayout(b);
        connect(back, &QPushButton::clicked, this, [this] { PageControl->setCurrentWidget(p_Start); });
        connect(next, &QPushButton::clicked, this, [this] { PageControl->setCurrentWidget(p_XML2i3); });
    }
    // what is sent
    {
        e_UTF = memo(p_XML2i3, "e_UTF");
        e_Base64 = memo(p_XML2i3, "e_Base64");
        auto* back = button(p_XML2i3, "b_Poprzedni2", QStringLiteral("Poprzedni"), false);
        b_Wyslij = button(p_XML2i3, "b_Wyslij", QStringLiteral("Wyślij"), true);
        auto* l = new QVBoxLayout(p_XML2i3);
        l->addWidget(label(p_XML2i3, QStringLiteral("XML wygenerowany na podstawie formularza:")));
        l->addWidget(e_UTF, 1);
        l->addWidget(label(p_XML2i3, QStringLiteral("XML w postaci zakodowanej. Poniższa wartość jest wysyłana do "
                                                    "Ministerstwa Finansów.")));
        l->addWidget(e_Base64, 1);
        auto* b = new QHBoxLayout;
        b->addStretch();
        b->addWidget(back);
        b->addWidget(b_Wyslij);
        l->addLayout(b);
        connect(back, &QPushButton::clicked, this, [this] { PageControl->setCurrentWidget(p_XML1); });
        connect(b_Wyslij, &QPushButton::clicked, this, [this] { b_WyslijClick(); });
    }
    // while sending
    {
        // The waiting page gets no buttons, so there is no way to step back while the sending
        // runs. The stretches above and below keep the two lines in the middle.
        auto* l = new QVBoxLayout(p_Wysylanie);
        auto* a = label(p_Wysylanie, QStringLiteral("Trwa wysyłanie."));
        auto* b = label(p_Wysylanie, QStringLiteral("Proszę czekać!"));
        for (QLabel* x : {a, b}) {
            x->setFont(big);
            x->setAlignment(Qt::AlignCenter);
        }
        l->addStretch();
        l->addWidget(a);
        l->addWidget(b);
        l->addStretch();
    }
    PageControl->setCurrentWidget(p_Start);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(heading);
    layout->addWidget(PageControl, 1);
}

// The bytes are decoded as UTF-8 for display alone; XMLText keeps them unchanged and the Base64 is
// made from them, not from the shown text. For example the four bytes <a/> give PGEvPg==.
void TWizardBezPodpisu_Form::SetData(const QByteArray& Xml, const QString& Logical, bool Test)
{
    XMLText = Xml;
    Base64Text = Xml.toBase64();
    LogicalText = Logical;
    TestMode = Test;
    e_UTF->setPlainText(QString::fromUtf8(XMLText));
    e_Base64->setPlainText(QString::fromLatin1(Base64Text));
    e_XML1->setPlainText(LogicalText);
    PageControl->setCurrentWidget(p_Start);
}

// The callback blocks this thread, so the waiting page must be switched to, repainted and its
// events handled first, or it would not appear until the sending was over.
void TWizardBezPodpisu_Form::b_WyslijClick()
{
    PageControl->setCurrentWidget(p_Wysylanie);
    repaint();
    // User input stays queued here, so a second click on the send button cannot start another
    // sending from inside this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    {
        // The inner scope ends the wait cursor's life before the dialog closes.
        TWaitCursor wait;
        if (OnSend)
            OnSend(this);
    }
    accept();
}
