#pragma once

// Registers every tax-form unit with the engine's unit registry, once, at program start
// (after the document model's start-up, which it makes sure of). Each unit adds its line to
// RegisterUnits.cpp: static libraries drop self-registering objects that nothing references,
// so registration is explicit. Calling it again does nothing.
void RegisterAllTaxUnits();
