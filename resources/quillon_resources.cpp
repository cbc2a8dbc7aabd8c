/*
 * Registers the pictures, where the build includes them, and the translations with Qt; a static
 * flag makes repeated calls do nothing.
 */
#include "quillon_resources.h"

#include <QtCore/QDir>

// Q_INIT_RESOURCE must stand outside any namespace.
#ifdef QUILLON_RESOURCE_PICTURES
static void InitImages() { Q_INIT_RESOURCE(krc_images); }
#endif
static void InitTranslations() { Q_INIT_RESOURCE(krc_translations); }

void InitQuillonResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
#ifdef QUILLON_RESOURCE_PICTURES
    InitImages();
#endif
    InitTranslations();
}
