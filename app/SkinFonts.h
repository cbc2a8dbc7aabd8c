// The skin names the fonts "Verdana" and "Arial", which are not free. Qt is told to draw them with
// metric-close free fonts instead: DejaVu Sans and Liberation Sans.
#pragma once

// Call once from main() after the application object exists (repeating does no harm).
void InstallFontSubstitutions();
