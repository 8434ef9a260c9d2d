/*
 * Declares one factory per sheet, each taking no arguments and returning a GallerySheet by value.
 * A caller can thus collect sheets without including the headers of the controls they show.
 * pressSheet, for example, returns a name, a size and a builder that it has not yet run.
 */
#pragma once
// The sheets of the gallery, one function per sheet.

#include "orlith_ui/gallery/gallery.h"

namespace orlith::gallery {

GallerySheet buttonsSheet();
GallerySheet switchSheet();
GallerySheet selectionSheet();
GallerySheet surfacesSheet();
GallerySheet pressSheet();
GallerySheet glyphsSheet();
GallerySheet shapesSheet();
GallerySheet progressSheet();
GallerySheet statusSheet();
GallerySheet glassSheet();
GallerySheet listsSheet();
GallerySheet scrollbarSheet();
GallerySheet elasticPressSheet();
GallerySheet cardRouteSheet();
GallerySheet openContainerSheet();
GallerySheet bannersSheet();
GallerySheet alertSheet();
GallerySheet tooltipSheet();
GallerySheet tonalSheet();
GallerySheet dockSheet();
GallerySheet navBarSheet();
GallerySheet sidebarSheet();
GallerySheet popupMenuSheet();
GallerySheet snapSheetSheet();
GallerySheet sideSheetSheet();
GallerySheet formSheetSheet();
GallerySheet scaffoldSheet();
GallerySheet textFieldsSheet();

}  // namespace orlith::gallery
