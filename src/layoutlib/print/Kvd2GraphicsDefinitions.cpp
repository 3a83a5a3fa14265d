/*
 * One form design is held here and watched through a helper component, whose notification clears
 * the pointer when the design is removed elsewhere.
 */
#include "layoutlib/print/Kvd2GraphicsDefinitions.h"

#include "layoutlib/model/Kvd2Documents.h"

namespace formqel {

TKVD2VCLGraphicsDefinitions::TKVD2VCLGraphicsDefinitions()
{
    FNotificationHandler = new TKVD2BasicComponent();
    FNotificationHandler->OnNotification = [this](TKVD2BasicComponent*, TKVD2BasicComponent* c, int op) {
        if (op == opRemove && c == FGraphicDefs)
            FGraphicDefs = nullptr;
    };
}

TKVD2VCLGraphicsDefinitions::~TKVD2VCLGraphicsDefinitions()
{
    // Unregistering comes before both deletions, so that destroying the design cannot notify a
    // handler that is already freed.
    TKVD2FormulDesign* d = FGraphicDefs;
    if (d)
        d->RemoveFreeNotification(FNotificationHandler);
    delete FNotificationHandler;
    delete d;
}

void TKVD2VCLGraphicsDefinitions::SetGraphicDefs(TKVD2FormulDesign* Design)
{
    if (FGraphicDefs)
        FGraphicDefs->RemoveFreeNotification(FNotificationHandler);
    FGraphicDefs = Design;
    if (FGraphicDefs)
        FGraphicDefs->FreeNotification(FNotificationHandler);
}

}  // namespace formqel
