#pragma once

#include "SkinFonts.h"
#include "quillon_resources.h"

inline void EnsureSkin()
{
    InitQuillonResources();
    InstallFontSubstitutions();
}
