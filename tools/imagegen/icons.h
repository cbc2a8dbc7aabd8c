// Vector icons of the skin (disks, controller, volumes, message kinds, tray menu).
#pragma once

#include <QImage>

namespace imagegen {

enum class Badge { None, Error, Warning };
enum class Glyph { Info, Warning, Error };

QImage DiskIcon(int size, Badge badge);
QImage ControllerIcon(int size);
QImage VolumeIcon(int size, Badge badge);
QImage GlyphIcon(int size, Glyph glyph);
QImage AdvancedInfoIcon(int size);
QImage DeleteIcon(int size);
QImage ExitIcon(int size);
QImage TrayAboutIcon(int size);
QImage TrayWindowIcon(int size, bool show);
QImage EventListIcon(int size, bool selectAll);
QImage LogoIcon(int size);
// Draws the glyph into an existing painter within a square at (x, y).
void PaintGlyph(class QPainter& p, double x, double y, double size, Glyph glyph);
void PaintLogo(class QPainter& p, double x, double y, double size);

}  // namespace imagegen
