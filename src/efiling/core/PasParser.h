#pragma once

#include "efiling/core/PasTree.h"

namespace pas {

// Reads one unit into Into's list of units (the units it uses first, when not read yet) and
// returns it; throws EPasCompileError naming the unit, line and column. ExpectedName is the
// name a used unit must have (empty for the main unit); UnitCount counts the units read.
// Program and Impl serve the constants and the owner's unit sources.
Unit* CompileUnit(TPasProgram& program, TPasProgram::Impl& impl, Code& into, const QString& source, int firstLine,
                  const QString& expectedName, int unitCount);

}  // namespace pas
