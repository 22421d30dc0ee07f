// Draws the picture with the kitty graphics protocol (kitty, WezTerm, Ghostty, Konsole): the
// picture scaled to its place with nearest neighbour, as 24-bit pixels, zlib-compressed, base64 in
// chunks of 4096. Every frame replaces the one image (one id, one placement), so the terminal's
// image memory never grows; the picture's placement takes no scaling from the terminal, whose
// filtering would blur the pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hosts/terminal/picture_painter.h"

struct z_stream_s;

namespace platform {

class KittyPainter final : public PicturePainter {
 public:
  KittyPainter();
  ~KittyPainter() override;
  KittyPainter(const KittyPainter&) = delete;
  KittyPainter& operator=(const KittyPainter&) = delete;

  void Forget() override { known_ = false; }
  using PicturePainter::Paint;
  bool Paint(const ShownPicture& picture, const PictureSurface& surface,
             std::string& out) override;
  // Deletes the image and frees its data in the terminal.
  std::string Removal() const override;

 private:
  bool known_ = false;
  PixelPlacement placement_;
  std::vector<uint8_t> shown_frame_;
  int shown_width_ = 0;
  int shown_height_ = 0;
  std::array<uint32_t, 256> shown_colours_{};
  std::vector<int> source_columns_;
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> compressed_;
  z_stream_s* stream_ = nullptr;
};

// Standard base64 (with padding) of `bytes`, appended to `out`.
void AppendBase64(std::string& out, const uint8_t* bytes, size_t size);

}  // namespace platform
