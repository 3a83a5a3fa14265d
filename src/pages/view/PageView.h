#pragma once

// Start-up of the page view: the defaults of its settings ("AALevel" 1 on screen,
// "AALevelPrint" 0 for print). Called once by whoever shows pages first; again does nothing.
void RegisterPageViewDefaults();
