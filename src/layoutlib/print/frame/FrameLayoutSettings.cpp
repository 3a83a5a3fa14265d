// The print frame's page-layout settings beyond the controls' own handlers: the second page's
// shift in dual-page printing and the menu items of the size, position, layers and tabs.

#include "layoutlib/print/frame/PrinterFrameControls.h"

#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include <QGridLayout>

namespace formqel {

// Builds the hidden panel with the shifts of the second page and connects its two boxes to the
// visible sheet setup. The panel is a child of RightBox and lies over its other settings instead
// of taking part in their layout; ShowSecondPagePanel gives it its place.
void TKVD2VCLCustomPrinterFrame::BuildSecondPagePanel(QWidget* RightBox)
{
    auto* panel = C->p_DuoPageParams = new QWidget(RightBox);
    panel->setObjectName(QStringLiteral("p_DuoPageParams"));
    panel->setAutoFillBackground(true);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(9, 30, 9, 0);  // in line with the settings it covers
    grid->addWidget(new QLabel(QStringLiteral("<b>Korekta strony obok:</b>"), panel), 0, 0, 1, 3);
    const auto spin = [&](const char* Name) {
        auto* s = new QSpinBox(panel);
        s->setObjectName(QString::fromLatin1(Name));
        s->setRange(-100000, 100000);  // any shift the sheet setups keep
        return s;
    };
    C->e_MoveHorzDuoPage = spin("e_MoveHorzDuoPage");
    C->e_MoveVertDuoPage = spin("e_MoveVertDuoPage");
    const auto line = [&](int Row, const QString& Text, QSpinBox* Box) {
        auto* l = new QLabel(Text, panel);
        l->setBuddy(Box);
        grid->addWidget(l, Row, 0);
        grid->addWidget(Box, Row, 1);
        grid->addWidget(new QLabel(QStringLiteral("mm"), panel), Row, 2);
    };
    line(1, QStringLiteral("(-) lewo, (+) prawo:"), C->e_MoveHorzDuoPage);
    line(2, QStringLiteral("(-) góra, (+) dół:"), C->e_MoveVertDuoPage);
    // The empty row below takes all spare height, which keeps the two input rows together at the
    // top.
    grid->setRowStretch(3, 1);
    panel->hide();
    // Connects one box to one axis of the shift. Each change is applied at once, without a
    // confirming button.
    const auto shift = [this](QSpinBox* Box, bool Horizontal) {
        connect(Box, &QSpinBox::valueChanged, this, [this, Horizontal](int Mm) {
            // Values set while the frame fills its own controls are not user input and must not be
            // written back.
            if (IsUpdateFrame)
                return;
            // The setup is fetched only after this call, so the pointer used below is the one in
            // force once pending edits are committed.
            CommitPagesEdit();
            TRLargePages* setup = VisibleSetup();
            if (!setup)
                return;
            // every page of the sheet after the first
            for (size_t i = 1; i < setup->SmallPages.size(); ++i) {
                // The shift is kept in hundredths of a millimetre: 5 in the box is stored as 500,
                // and -12 as -1200. rx and ry return references, so the assignment changes the
                // setup directly and leaves the other axis alone. A sheet with one page never
                // reaches this point.
                QPoint& c = setup->SmallPages[i].PagePosCorrect;
                (Horizontal ? c.rx() : c.ry()) = Mm * 100;
            }
            RepaintViewer(false);
            C->tc_Document->update();
        });
    };
    shift(C->e_MoveHorzDuoPage, true);
    shift(C->e_MoveVertDuoPage, false);
    connect(C->b_DuoPageMarg, &QPushButton::clicked, this, [this] { ShowSecondPagePanel(!SecondPagePanelShown()); });
}

// Uses isHidden instead of isVisible, so the answer depends on whether the panel itself was
// hidden, not on whether its window is on screen at the moment.
bool TKVD2VCLCustomPrinterFrame::SecondPagePanelShown() const
{
    return C->p_DuoPageParams && !C->p_DuoPageParams->isHidden();
}

void TKVD2VCLCustomPrinterFrame::ShowSecondPagePanel(bool Show)
{
    QWidget* panel = C->p_DuoPageParams;
    // Leaving when nothing would change also protects the saved caption: a second opening would
    // otherwise store "<< schowaj" as the button's original text.
    if (!panel || Show == SecondPagePanelShown())
        return;
    if (Show) {
        C->OrgDuoPageMargCaption = C->b_DuoPageMarg->text();
        C->b_DuoPageMarg->setText(QStringLiteral("<< schowaj"));
        // over the settings from the button down
        QWidget* box = panel->parentWidget();
        // The button's position is translated into the coordinates of the panel's parent. With the
        // button at y 200 in a box 600 high, the panel starts at 199 and is 401 high. This is
        // worked out at each opening, so it follows earlier layout changes.
        const int top = C->b_DuoPageMarg->mapTo(box, QPoint(0, 0)).y() - 1;
        panel->setGeometry(0, top, box->width(), box->height() - top);
        panel->show();
        panel->raise();
        // The panel begins one pixel above the button and would cover it, so the button is raised
        // last; it is needed to close the panel again.
        C->b_DuoPageMarg->raise();
    } else {
        panel->hide();
        if (!C->OrgDuoPageMargCaption.isEmpty())
            C->b_DuoPageMarg->setText(C->OrgDuoPageMargCaption);
    }
}

// Rebuilds the tab list at each opening. Unlike FillCorrectionTabsMenu it includes the tab of all
// documents, because here the user only switches the view.
void TKVD2VCLCustomPrinterFrame::FillTabsMenu(QMenu* Menu)
{
    Menu->clear();
    for (int t = 0; t < C->tc_Document->count(); ++t) {
        QAction* a = Menu->addAction(C->tc_Document->tabText(t));
        a->setCheckable(true);
        a->setChecked(t == C->tc_Document->currentIndex());
        connect(a, &QAction::triggered, this, [this, t] { C->tc_Document->setCurrentIndex(t); });
    }
}

// Adds the layout commands to menus that already exist. BuildCorrectionMenus must have run on the
// same Page before, since its submenu marks the place for the size and position menus, and Profile
// must already hold m_Pages.
void TKVD2VCLCustomPrinterFrame::BuildPageMenus(QMenu* Window, QMenu* Profile, QMenu* Page, QMenu* Run)
{
    const auto focus = [this](QWidget* W) { return [this, W] { FocusMarked(W); }; };
    QMenu* tabs = new QMenu(QStringLiteral("Zakładka formularza"), Window);
    tabs->setObjectName(QStringLiteral("m_tabs"));
    // value(0) gives null for an empty menu, and inserting before null appends, so this works in
    // both cases.
    Window->insertMenu(Window->actions().value(0), tabs);
    connect(tabs, &QMenu::aboutToShow, this, [this, tabs] { FillTabsMenu(tabs); });
    QAction* visible = new QAction(QStringLiteral("Widoczna strona"), Window);
    visible->setObjectName(QStringLiteral("m2_VisiblePage"));
    // The tabs menu now stands first, so position 1 puts this item directly after it.
    Window->insertAction(Window->actions().value(1), visible);
    connect(visible, &QAction::triggered, this, focus(C->e_VisiblePage));
    connect(Window, &QMenu::aboutToShow, this, [this, Window] {
        // The item is searched for at each opening, so it need not exist yet while the menus are
        // being built. Its tick is taken from the window, which can also be maximized by other
        // means.
        if (QAction* m = Window->findChild<QAction*>(QStringLiteral("m_maximize"))) {
            m->setCheckable(true);
            m->setChecked(window()->isMaximized());
        }
    });

    QAction* layers = new QAction(QStringLiteral("Drukowane warstwy"), Profile);
    layers->setObjectName(QStringLiteral("m_Layers"));
    Profile->insertAction(Profile->findChild<QMenu*>(QStringLiteral("m_Pages"))->menuAction(), layers);
    connect(layers, &QAction::triggered, this, focus(C->cb_Layers));

    if (QMenu* angle = Page->findChild<QMenu*>(QStringLiteral("m_PageAngle"))) {
        angle->addSeparator();
        QAction* all = menuItem(angle, QStringLiteral("Zastosuj do wszystkich stron"), "m_AnglePageForAll");
        all->setCheckable(true);
        // The box is clicked rather than set, so everything tied to a user's click on it runs as
        // well. The item's own tick is refreshed from the box whenever the menu opens.
        connect(all, &QAction::triggered, C->cb_AnglePageForAll, &QCheckBox::click);
        connect(angle, &QMenu::aboutToShow, this, [this, all] { all->setChecked(C->cb_AnglePageForAll->isChecked()); });
    }
    QAction* before = Page->findChild<QMenu*>(QStringLiteral("m_CorrectFields"))->menuAction();
    BuildSizeMenu(Page, before);
    BuildPositionMenu(Page, before);

    // Repeats the two PDF options in the Run menu. A twin triggers its original and copies the
    // original's tick at each opening, so the original alone holds the setting.
    for (QAction* of : {C->m_LaunchPDF, C->m_OpenFolderPDF}) {
        QAction* twin = Run->addAction(of->text().trimmed());
        twin->setObjectName(of == C->m_LaunchPDF ? QStringLiteral("m2_LaunchPDF") : QStringLiteral("m2_OpenFolderPDF"));
        twin->setCheckable(true);
        connect(twin, &QAction::triggered, of, [of] { of->trigger(); });
        connect(Run, &QMenu::aboutToShow, twin, [twin, of] { twin->setChecked(of->isChecked()); });
    }
}

// "Rozmiar rysunku": the page's scale method, as the radio buttons set it.
void TKVD2VCLCustomPrinterFrame::BuildSizeMenu(QMenu* Page, QAction* Before)
{
    QMenu* size = new QMenu(QStringLiteral("Rozmiar rysunku"), Page);
    size->setObjectName(QStringLiteral("m_PageSize"));
    Page->insertMenu(Before, size);
    // Five items stand for four radio buttons, because fitting to the page appears twice, without
    // and with kept proportions.
    const struct {
        const char* text;
        const char* name;
        QRadioButton* button;
        int proportional;  // -1 leaves the box, 0 off, 1 on
    } sizes[] = {{"Automatyczny", "m_AutoAdjust", C->rb_AutoAdjust, -1},
                 {"Oryginalny", "m_OryginalSize", C->rb_OrginalSize, -1},
                 {"Według skali", "m_InScale", C->rb_InScale, -1},
                 {"Dopasowany", "m_fitToPages", C->rb_fitToPages, 0},
                 {"Dopasowany z zachowaniem proporcji", "m_fitToPagesProportional", C->rb_fitToPages, 1}};
    QList<QAction*> sizeItems;
    for (const auto& s : sizes) {
        QAction* a = menuItem(size, QString::fromUtf8(s.text), s.name);
        a->setCheckable(true);
        sizeItems << a;
        QRadioButton* button = s.button;
        const int proportional = s.proportional;
        connect(a, &QAction::triggered, this, [this, button, proportional] {
            // The proportions box is set before the button is clicked, so that whatever the click
            // starts already finds the chosen value.
            if (proportional >= 0)
                C->c_proportional->setChecked(proportional == 1);
            button->click();
            // Printing by scale needs a number, so the user is taken straight to the scale box.
            if (button == C->rb_InScale) {
                FocusMarked(C->e_Scale);
            }
        });
    }
    size->addSeparator();
    QAction* sizeAll = menuItem(size, QStringLiteral("Zastosuj do wszystkich stron"), "m_SizePageForAll");
    sizeAll->setCheckable(true);
    connect(sizeAll, &QAction::triggered, C->cb_SizePageForAll, &QCheckBox::click);
    connect(size, &QMenu::aboutToShow, this, [this, sizeItems, sizeAll] {
        const bool fit = C->rb_fitToPages->isChecked();
        // The indexes follow the order of the rows in sizes above, so a row added or moved there
        // needs the same change here.
        sizeItems[0]->setChecked(C->rb_AutoAdjust->isChecked());
        sizeItems[1]->setChecked(C->rb_OrginalSize->isChecked());
        sizeItems[2]->setChecked(C->rb_InScale->isChecked());
        // Both fitting items share one radio button, and the proportions box decides which of them
        // is ticked.
        sizeItems[3]->setChecked(fit && !C->c_proportional->isChecked());
        sizeItems[4]->setChecked(fit && C->c_proportional->isChecked());
        sizeAll->setChecked(C->cb_SizePageForAll->isChecked());
    });
}

// "Pozycja rysunku": the shifts of the page, and of the second page of a pair.
void TKVD2VCLCustomPrinterFrame::BuildPositionMenu(QMenu* Page, QAction* Before)
{
    // The items for the first page lead to boxes that are already on the frame, while those for
    // the second page open its panel first.
    QMenu* position = new QMenu(QStringLiteral("Pozycja rysunku"), Page);
    position->setObjectName(QStringLiteral("m_PositionPage"));
    Page->insertMenu(Before, position);
    connect(menuItem(position, QStringLiteral("W poziomie"), "m_MoveHorz"), &QAction::triggered, this, [this] { FocusMarked(C->e_MoveHorz); });
    connect(menuItem(position, QStringLiteral("W pionie"), "m_MoveVert"), &QAction::triggered, this, [this] { FocusMarked(C->e_MoveVert); });
    QAction* positionAll = menuItem(position, QStringLiteral("Zastosuj do wszystkich stron"), "m_PositionPageForAll");
    positionAll->setCheckable(true);
    connect(positionAll, &QAction::triggered, C->cb_PositionPageForAll, &QCheckBox::click);
    position->addSeparator();
    QAction* horz2 = menuItem(position, QStringLiteral("Drugiej strony w poziomie"), "m_MoveHorzDuoPage");
    QAction* vert2 = menuItem(position, QStringLiteral("Drugiej strony w pionie"), "m_MoveVertDuoPage");
    QAction* close2 = menuItem(position, QStringLiteral("Zamknij ustawienia drugiej strony"), "m_CloseDualPageParams");
    connect(horz2, &QAction::triggered, this, [this] {
        // The panel has to be shown before its box is given the focus, as a hidden widget cannot
        // receive it at once.
        ShowSecondPagePanel(true);
        C->e_MoveHorzDuoPage->setFocus();
    });
    connect(vert2, &QAction::triggered, this, [this] {
        ShowSecondPagePanel(true);
        C->e_MoveVertDuoPage->setFocus();
    });
    connect(close2, &QAction::triggered, this, [this] { ShowSecondPagePanel(false); });
    // States are read at each opening: the second page's shifts are offered only in dual-page
    // mode, while closing depends on the panel being open, whatever the mode.
    connect(position, &QMenu::aboutToShow, this, [this, positionAll, horz2, vert2, close2] {
        positionAll->setChecked(C->cb_PositionPageForAll->isChecked());
        horz2->setEnabled(FDualPagesMode);
        vert2->setEnabled(FDualPagesMode);
        close2->setEnabled(SecondPagePanelShown());
    });
}

}  // namespace formqel
