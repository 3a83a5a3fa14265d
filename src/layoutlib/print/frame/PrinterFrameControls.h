// The controls of the print frame, shared by the files that make up the frame.
#pragma once

#include "layoutlib/print/frame/FramePictures.h"
#include "layoutlib/print/frame/PrinterFrame.h"

#include <QAction>
#include <QHash>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

namespace formqel {

// The document tabs: the selected one white with the blue line under its caption.
class TDocumentTabs : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        QTabBar::paintEvent(Event);
        const int i = currentIndex();
        if (i < 0)
            return;
        const QRect r = tabRect(i);
        QPainter p(this);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0x8B, 0x46));  // 0x468BFF as the class library writes colours (BGR)
        p.drawRect(QRect(QPoint(r.left() + 2, r.bottom() - 5), QPoint(r.right() - 4, r.bottom() - 4)));
    }
};

// An item of a comma text as the class library writes it: quoted when it holds a blank, a
// comma or a quote, inner quotes doubled.
inline QString commaItem(const QString& Item)
{
    if (!Item.contains(QLatin1Char(' ')) && !Item.contains(QLatin1Char(',')) && !Item.contains(QLatin1Char('"')) && !Item.isEmpty())
        return Item;
    return QLatin1Char('"') + QString(Item).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

// A menu item found by its object name (the walks and tests click items by name).
inline QAction* menuItem(QMenu* Menu, const QString& Text, const char* Name)
{
    QAction* a = Menu->addAction(Text);
    a->setObjectName(QString::fromLatin1(Name));
    return a;
}

inline QHash<QString, QString> keyedLines(const QString& Text)
{
    QHash<QString, QString> values;
    for (QString line : Text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !values.contains(line.left(eq)))
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

struct TKVD2VCLCustomPrinterFrame::Controls {
    QMenuBar* MainMenu = nullptr;
    // the page settings beside the preview, scrolled on a screen too short for them
    QScrollArea* p_Settings = nullptr;
    QWidget* p_SettingsBox = nullptr;
    QComboBox* c_Printers = nullptr;
    QToolButton* b_ProfileMenu = nullptr;
    QPushButton* b_printerSetup = nullptr;
    QLabel* l_PrintersUnread = nullptr;
    TDocumentTabs* tc_Document = nullptr;
    QToolButton* b_maximize = nullptr;
    QLabel* l_Info1 = nullptr;
    QRadioButton *r_Portrait = nullptr, *r_Landscape = nullptr;
    TFramePicture *i_Portrait = nullptr, *i_landscape = nullptr, *i_DuoPageMode = nullptr, *i_OddFirst = nullptr;
    QComboBox* cb_PageAngle = nullptr;
    QCheckBox* cb_AnglePageForAll = nullptr;
    QRadioButton *rb_AutoAdjust = nullptr, *rb_OrginalSize = nullptr, *rb_InScale = nullptr, *rb_fitToPages = nullptr;
    QComboBox* e_Scale = nullptr;
    QCheckBox* c_proportional = nullptr;
    QCheckBox* cb_SizePageForAll = nullptr;
    QSpinBox *e_MoveHorz = nullptr, *e_MoveVert = nullptr;
    QCheckBox* cb_PositionPageForAll = nullptr;
    QPushButton* b_DuoPageMarg = nullptr;
    QComboBox* cb_CorrectFieldList = nullptr;
    QToolButton* b_CorrectFieldListMenu = nullptr;
    QListWidget* cb_Layers = nullptr;
    QLineEdit* e_Pages = nullptr;
    QComboBox* e_VisiblePage = nullptr;
    QSpinBox* spin_VisiblePage = nullptr;
    QCheckBox *c_StopPages = nullptr, *c_DocsSeparate = nullptr, *c_DualModePage = nullptr, *c_OddFirst = nullptr,
              *c_EvenInReverseOrder = nullptr, *c_Collate = nullptr;
    QSpinBox* e_CopiesCount = nullptr;
    QLabel* l_CopiesCount = nullptr;
    QPushButton *b_Cancel = nullptr, *b_Apply = nullptr, *b_Print = nullptr;
    QToolButton* b_PrintMenu = nullptr;
    QMenu* PrintMenu = nullptr;
    QAction *m_Print = nullptr, *m_SendMailPDF = nullptr, *m_SaveToPDF = nullptr, *m_LaunchPDF = nullptr,
            *m_OpenFolderPDF = nullptr;
    QTimer *TimerEPages = nullptr, *TimerRefresh = nullptr;
    QMenu *ProfileMenu = nullptr, *m_ProfileDelete = nullptr, *m2_ProfileDelete = nullptr;
    QAction *m_ProfileNew = nullptr, *m_ProfileEdit = nullptr, *m2_ProfileEdit = nullptr, *m_ProfileReset = nullptr;
    QAction* m_PrinterSetup = nullptr;
    QAction* m_landscape = nullptr;
    QWidget* p_DuoPageParams = nullptr;
    QSpinBox *e_MoveHorzDuoPage = nullptr, *e_MoveVertDuoPage = nullptr;
    QString OrgDuoPageMargCaption;
    QMenu *CorrectFieldListMenu = nullptr, *m_FieldCorrectInfo1 = nullptr, *m_FieldCorrectDelete = nullptr;
    QAction *m_FieldCorrectNew = nullptr, *m_FieldCorrectDuplicate = nullptr, *m_FieldCorrectEdit = nullptr,
            *m_FieldCorrectSelect = nullptr;
};

}  // namespace formqel
