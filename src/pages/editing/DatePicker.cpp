/*
 * Lets the user pick a date in a small frameless dialog placed next to the control it serves.
 * ShowDatePicker turns the field's format into a display format, loads the date, finds a place
 * inside the screen's work area and runs the dialog. The calendar and the date edit write to each
 * other under two flags, and the result is read from the date edit.
 */
#include "pages/editing/DatePicker.h"

#include "base/gui/WindowRoutines.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TForm_Calendar::TForm_Calendar(QWidget* Parent) : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Kalendarz"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Calendar = new QCalendarWidget(this);
    // Polish month and day names whatever the system's language is
    Calendar->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    Calendar->setFirstDayOfWeek(Qt::Monday);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(Calendar);
    auto* row = new QHBoxLayout;
    e_DateEdit = new QDateEdit(this);
    e_DateEdit->setDisplayFormat(DatePickerFormat(QString()));
    b_OK = new QPushButton(QStringLiteral("OK"), this);
    b_Cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    b_OK->setDefault(true);
    row->addWidget(e_DateEdit, 1);
    row->addWidget(b_OK);
    row->addWidget(b_Cancel);
    layout->addLayout(row);
    connect(b_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(b_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(Calendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (EditChanging)
            return;
        // Each side raises its own flag while it writes to the other, whose change signal then
        // returns at once instead of writing back.
        CalendarChanging = true;
        e_DateEdit->setDate(Calendar->selectedDate());
        CalendarChanging = false;
    });
    connect(e_DateEdit, &QDateEdit::dateChanged, this, [this](const QDate& D) {
        if (CalendarChanging)
            return;
        EditChanging = true;
        Calendar->setSelectedDate(D);
        EditChanging = false;
    });
    setFocusProxy(e_DateEdit);
    adjustSize();
}

void TForm_Calendar::SetDate(const QDate& Date)
{
    const QDate d = Date.isValid() ? Date : QDate::currentDate();
    Calendar->setSelectedDate(d);
    e_DateEdit->setDate(d);
}

QDate TForm_Calendar::Date() const
{
    return e_DateEdit->date();
}

QPoint DatePickerPosition(QPoint Anchor, int ControlHeight, QSize Size, const QRect& WorkArea)
{
    // QRect::bottom() is the last row inside, hence the + 1. With a work area of rows 0..1079, an
    // anchor at 1000, a picker 200 high and a control 24 high, 1200 passes 1080 and the picker
    // moves up to 776.
    if (Anchor.y() + Size.height() > WorkArea.bottom() + 1)
        Anchor.ry() -= ControlHeight + Size.height();
    if (Anchor.x() + Size.width() > WorkArea.right() + 1)
        Anchor.rx() = WorkArea.right() + 1 - Size.width();
    // The left and top limits are applied last, so a picker larger than the work area still shows
    // its top left corner.
    if (Anchor.x() < WorkArea.left())
        Anchor.rx() = WorkArea.left();
    if (Anchor.y() < WorkArea.top())
        Anchor.ry() = WorkArea.top();
    return Anchor;
}

QString DatePickerFormat(const QString& FieldFormat)
{
    QString out;
    bool day = false, month = false, year = false;
    // Only the part before the first blank counts. Qt reads "m" as minutes, so months become "M";
    // "yyyy/mm/dd" gives "yyyy-MM-dd". Other letters are dropped.
    for (const QChar c : FieldFormat.section(QLatin1Char(' '), 0, 0)) {
        switch (c.toLower().unicode()) {
        case u'd': out += QLatin1Char('d'); day = true; break;
        case u'm': out += QLatin1Char('M'); month = true; break;
        case u'y': out += QLatin1Char('y'); year = true; break;
        case u'/': out += QLatin1Char('-'); break;
        default:
            if (!c.isLetter())
                out += c;
        }
    }
    return day && month && year ? out : QStringLiteral("dd-MM-yyyy");
}

bool ShowDatePicker(QWidget* Control, QDate& Date, const QString& FieldFormat)
{
    TForm_Calendar picker(Control ? Control->window() : nullptr);
    picker.e_DateEdit->setDisplayFormat(DatePickerFormat(FieldFormat));
    picker.SetDate(Date);
    if (Control) {
        const QPoint anchor = Control->mapToGlobal(QPoint(0, Control->height()));
        picker.move(DatePickerPosition(anchor, Control->height(), picker.sizeHint(), AvailableScreenRect(anchor)));
    }
    // The caller's Date is written only after OK.
    if (RunDialog(picker) != QDialog::Accepted)
        return false;
    Date = picker.Date();
    return Date.isValid();
}
