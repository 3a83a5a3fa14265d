#pragma once

// The start-up of field editing: core code that changes a document's fields by itself
// first ends the editor open on that document; the defaults of the completion settings.
void InitFieldEditing();

// At program end, before the settings are saved: the dictionary of earlier entries goes
// back into the settings.
void DoneFieldEditing();
