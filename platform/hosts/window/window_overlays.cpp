/*
 * Splits the overlays into placing and drawing, with no state kept between them. LayOutOverlays
 * and OverlayColumns both take their scale from OverlayScale, so a line's character count fits the
 * band laid out for it. RenderOverlayLines knows nothing of scale or position: its image still has
 * to be enlarged by the band's `scale`.
 */
#include "platform/hosts/window/window_overlays.h"

#include <algorithm>

#include "platform/hosts/window/vga_text_renderer.h"

namespace platform {

int OverlayScale(int window_height, const AreaRect& area) {
  const int by_height = window_height / kMonitorBaseHeight;
  const int by_width = area.width / (80 * kGlyphWidth);
  // Never below 1, so a window under one base height still gets a usable row height to divide by.
  return std::max(1, std::min(by_height, std::max(by_width, 1)));
}

int OverlayColumns(int window_height, const AreaRect& area) {
  return std::max(area.width / (kGlyphWidth * OverlayScale(window_height, area)), 1);
}

OverlayLayout LayOutOverlays(int window_height, const AreaRect& area, size_t top_lines,
                             bool status) {
  OverlayLayout layout;
  if (area.width <= 0 || area.height <= 0) return layout;
  const int scale = OverlayScale(window_height, area);
  const int row = kGlyphHeight * scale;
  if (status) {
    OverlayBand band{.rect = {area.x, 0, area.width, row}, .scale = scale};
    const int below = window_height - (area.y + area.height);
    // With 40 rows below the picture and a 16-pixel row the line goes in the border; with 10 it
    // covers the picture's last row.
    band.over_picture = below < row;
    band.rect.y = band.over_picture ? area.y + area.height - row : area.y + area.height;
    band.rect.y = std::max(band.rect.y, 0);
    layout.bottom = band;
  }
  if (top_lines > 0) {
    // As many lines as fit above the status line.
    const int room = window_height - (layout.bottom ? row : 0);
    // Division drops a partly fitting line: 464 pixels of room at 16 a row hold 29.
    const int lines = std::min(static_cast<int>(top_lines), std::max(room / row, 0));
    if (lines > 0) {
      OverlayBand band{.rect = {area.x, 0, area.width, lines * row}, .scale = scale};
      band.over_picture = area.y < band.rect.height;
      band.rect.y = band.over_picture ? area.y : area.y - band.rect.height;
      layout.top = band;
    }
  }
  return layout;
}

void RenderOverlayLines(const std::vector<std::string>& lines, const Cp437Font& font,
                        uint32_t colour, int columns, RgbImage& out) {
  const int width = std::max(columns, 1) * kGlyphWidth;
  out = RgbImage(width, kGlyphHeight * std::max(static_cast<int>(lines.size()), 1));
  RgbImage line_image;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A space before the text, off the picture's very edge.
    RenderTextLine(" " + lines[i], font, colour, width, line_image);
    // Lines stack by whole images, which needs `line_image` as wide as `out`.
    std::copy(line_image.pixels.begin(), line_image.pixels.end(),
              out.pixels.begin() + static_cast<std::ptrdiff_t>(i * line_image.pixels.size()));
  }
}

}  // namespace platform
