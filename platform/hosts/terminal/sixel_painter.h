// Draws the picture as sixel graphics: scaled to its place with nearest neighbour, each palette
// index straight into a colour register of its own where the terminal has 256 of them. Sixel
// images stay on the terminal's screen like text, so after the first frame only the rows of cells
// whose pixels changed are sent again, each run of them as an image of its own.
//
// With fewer registers than the picture has colours, the most used colours of the frame keep
// registers of their own and the rest take the nearest of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hosts/terminal/picture_painter.h"
#include "platform/hosts/terminal/sixel_encoder.h"

namespace platform {

class SixelPainter final : public PicturePainter {
 public:
  // `colour_registers`: what the terminal has (256 at most are used).
  explicit SixelPainter(int colour_registers);

  void Forget() override { known_ = false; }
  using PicturePainter::Paint;
  bool Paint(const ShownPicture& picture, const PictureSurface& surface,
             std::string& out) override;

  // Where the picture goes: sixel images start at a cell, and the last row stays free, since an
  // image that reaches it would scroll the screen. Within that, the picture is centred on the
  // whole terminal to the nearest cell, as the other ways of drawing centre it.
  static PixelPlacement Place(const PictureSurface& surface, int aspect_width = 4,
                              int aspect_height = 3);

 private:
  // The register of every palette index, and each register's colour.
  void AssignRegisters(const uint8_t* pixels, size_t count,
                       const std::array<uint32_t, 256>& colours);

  int register_count_;
  bool known_ = false;
  PixelPlacement placement_;
  int cell_height_px_ = 0;
  std::vector<uint8_t> shown_frame_;
  int shown_width_ = 0;
  int shown_height_ = 0;
  std::vector<bool> changed_rows_;  // of the source picture, since the last paint
  std::array<uint32_t, 256> shown_colours_{};
  std::array<uint8_t, 256> register_of_{};
  std::array<uint8_t, 256> shown_register_of_{};
  std::array<uint32_t, 256> register_colours_{};
  std::vector<int> source_columns_;
  std::vector<uint8_t> scaled_;
  SixelEncoder encoder_;
};

}  // namespace platform
