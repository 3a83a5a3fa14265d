#pragma once

#include <QDate>
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

class QCalendarWidget;
class QDateEdit;
class QPushButton;

// The date picker: a month calendar and a date edit kept in step, OK and Cancel.
class TForm_Calendar : public QDialog {
public:
    explicit TForm_Calendar(QWidget* Parent = nullptr);
    void SetDate(const QDate& Date);
    QDate Date() const;

    QCalendarWidget* Calendar = nullptr;
    QDateEdit* e_DateEdit = nullptr;
    QPushButton* b_OK = nullptr;
    QPushButton* b_Cancel = nullptr;

private:
    bool CalendarChanging = false;
    bool EditChanging = false;
};

// Where the picker of Size opens for a control whose bottom-left corner is Anchor (screen
// coordinates, ControlHeight high): below it, above it when it would pass the bottom of
// WorkArea, further left when it would pass the right edge.
QPoint DatePickerPosition(QPoint Anchor, int ControlHeight, QSize Size, const QRect& WorkArea);

// The picker's display format for a field's date format ("dd-mm-yyyy", "yyyy/mm/dd"), so that
// the picker writes dates in the field's order; day-month-year where the field gives none.
QString DatePickerFormat(const QString& FieldFormat);

// Opens the picker under Control with Date (today when invalid); true and Date set when
// the user chose a date with OK. FieldFormat: the field's date format (DatePickerFormat).
bool ShowDatePicker(QWidget* Control, QDate& Date, const QString& FieldFormat = QString());
