// What direct play shows beside the picture in the window: the status line at the bottom, and a
// short message or the keys help at the top. Each is a band of text on black as wide as the
// picture, in the border where the border has room for it, else over the picture's edge: the
// picture keeps its size and place whatever is shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/window/monitor_area.h"
#include "platform/hosts/window/psf_font.h"
#include "platform/hosts/window/rgb_image.h"

namespace platform {

struct OverlayBand {
  AreaRect rect;   // in the window
  int scale = 1;   // each dot of the text is scale x scale pixels
  bool over_picture = false;
};

struct OverlayLayout {
  std::optional<OverlayBand> top;     // the message and the keys help
  std::optional<OverlayBand> bottom;  // the status line
};

// The text's scale in a window of this size showing the picture in `area`: the text screen's
// (a glyph row of 16 dots per 480 window rows), less where the picture is too narrow for 80
// columns at it.
int OverlayScale(int window_height, const AreaRect& area);

// The characters a band can hold in a line.
int OverlayColumns(int window_height, const AreaRect& area);

// Where `top_lines` lines at the top and the status line (when `status`) go in a window
// `window_height` pixels high that shows the picture in `area`.
OverlayLayout LayOutOverlays(int window_height, const AreaRect& area, size_t top_lines,
                             bool status);

// The lines drawn in `colour` on black, at one dot a pixel: `columns` characters wide, a glyph
// row each.
void RenderOverlayLines(const std::vector<std::string>& lines, const Cp437Font& font,
                        uint32_t colour, int columns, RgbImage& out);

}  // namespace platform
