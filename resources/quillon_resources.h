// The manager's compiled-in resources: skin pictures (":/Images/...") and translations
// (":/translations/VXRaidMgr_<locale>.qm"); a build without the GUI holds the translations only.
#pragma once

// Registers the resources of the static library; call once before the first use (safe to repeat).
void InitQuillonResources();
