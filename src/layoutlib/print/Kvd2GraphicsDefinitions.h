// A form design carried to the field editors: the component owns the design it holds and
// forgets it when the design is destroyed elsewhere.
#pragma once

namespace formqel {

class TKVD2BasicComponent;
class TKVD2FormulDesign;

class TKVD2VCLGraphicsDefinitions {
public:
    TKVD2VCLGraphicsDefinitions();
    ~TKVD2VCLGraphicsDefinitions();
    TKVD2VCLGraphicsDefinitions(const TKVD2VCLGraphicsDefinitions&) = delete;
    TKVD2VCLGraphicsDefinitions& operator=(const TKVD2VCLGraphicsDefinitions&) = delete;
    TKVD2FormulDesign* GraphicDefs() const { return FGraphicDefs; }
    // Watches the new design and keeps it; the one held before is not freed.
    void SetGraphicDefs(TKVD2FormulDesign* Design);

private:
    TKVD2FormulDesign* FGraphicDefs = nullptr;
    TKVD2BasicComponent* FNotificationHandler = nullptr;
};

}  // namespace formqel
