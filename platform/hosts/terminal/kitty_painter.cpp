/*
 * Turns a palette picture into kitty graphics escape sequences. Paint first compares the picture
 * with the one it last sent and appends nothing when they match; otherwise it expands the indices
 * to scaled RGB rows, deflates them and appends the result as base64 chunks. The sent frame,
 * colours, sizes and placement stay in the painter between calls, along with its buffers and one
 * zlib stream that is reset for every frame sent.
 */
#include "platform/hosts/terminal/kitty_painter.h"

#include <zlib.h>

#include <cstring>

#include "platform/hosts/terminal/terminal_sequences.h"

namespace platform {

namespace {

constexpr int kImageId = 1;
// The protocol's limit for the base64 of one escape sequence.
constexpr size_t kChunkBytes = 4096;
// Scaled pictures repeat each source row and pixel, which the fastest level finds as well as
// the best; the time goes into the frame rate instead.
constexpr int kCompressionLevel = 1;

}  // namespace

void AppendBase64(std::string& out, const uint8_t* bytes, size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const size_t start = out.size();
  // Grows the string once to the exact padded length, four digits per started group of three
  // bytes, so 4 bytes take 8 digits; the digits are then written in place.
  out.resize(start + (size + 2) / 3 * 4);
  char* to = out.data() + start;
  size_t at = 0;
  for (; at + 3 <= size; at += 3) {
    const uint32_t group = uint32_t{bytes[at]} << 16 | uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
    *to++ = kDigits[group >> 18];
    *to++ = kDigits[(group >> 12) & 63];
    *to++ = kDigits[(group >> 6) & 63];
    *to++ = kDigits[group & 63];
  }
  // One or two bytes are left; the missing ones count as zero bits and their digits become '='.
  // The single byte 4Dh gives "TQ==".
  if (at < size) {
    const uint32_t group =
        uint32_t{bytes[at]} << 16 | (at + 1 < size ? uint32_t{bytes[at + 1]} << 8 : 0);
    *to++ = kDigits[group >> 18];
    *to++ = kDigits[(group >> 12) & 63];
    *to++ = at + 1 < size ? kDigits[(group >> 6) & 63] : '=';
    *to++ = '=';
  }
}

KittyPainter::KittyPainter() : stream_(new z_stream{}) {
  deflateInit(stream_, kCompressionLevel);
}

KittyPainter::~KittyPainter() {
  deflateEnd(stream_);
  delete stream_;
}

// Leaves known_ as it is, so an unchanged picture is sent again only after Forget.
std::string KittyPainter::Removal() const {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(kImageId) + ",q=2\x1b\\";
}

bool KittyPainter::Paint(const ShownPicture& picture, const PictureSurface& surface,
                         std::string& out) {
  const PixelPlacement placement =
      FitPixels(surface, 0, false, picture.aspect_width, picture.aspect_height);
  const std::array<uint32_t, 256>& colours = picture.colours;
  const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  // The sizes are compared before memcmp, which relies on shown_frame_ holding as many bytes as
  // the new picture.
  if (known_ && placement == placement_ && colours == shown_colours_ &&
      picture.width == shown_width_ && picture.height == shown_height_ &&
      std::memcmp(picture.pixels, shown_frame_.data(), pixels) == 0) {
    return false;
  }
  known_ = true;
  shown_colours_ = colours;
  shown_frame_.assign(picture.pixels, picture.pixels + pixels);
  const int width = placement.width_px;
  const int height = placement.height_px;
  // The column map depends only on the placement and the source width, so it survives changes of
  // pixels or colours. At 320 to 640 wide, screen column 5 reads source column 2.
  if (placement != placement_ || picture.width != shown_width_ ||
      source_columns_.size() != static_cast<size_t>(width)) {
    placement_ = placement;
    source_columns_.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
      source_columns_[x] = static_cast<int>(int64_t{x} * picture.width / width);
    }
  }
  shown_width_ = picture.width;
  shown_height_ = picture.height;

  // Each source row once, then copied for every screen row that shows it.
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  rgb_.resize(row_bytes * static_cast<size_t>(height));
  // -1 matches no source row, so the first screen row is always expanded and the copy below never
  // reaches before the buffer.
  int previous_source_row = -1;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = rgb_.data() + row_bytes * static_cast<size_t>(y);
    const int source_row = static_cast<int>(int64_t{y} * picture.height / height);
    if (source_row == previous_source_row) {
      std::memcpy(row, row - row_bytes, row_bytes);
      continue;
    }
    previous_source_row = source_row;
    const uint8_t* line = picture.pixels + static_cast<size_t>(source_row) * picture.width;
    for (int x = 0; x < width; ++x) {
      const uint32_t colour = colours[line[source_columns_[x]]];
      row[x * 3] = static_cast<uint8_t>(colour >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(colour >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(colour);
    }
  }

  // Starts an independent zlib stream while keeping the allocated state. With deflateBound bytes
  // of room, a single deflate call with Z_FINISH can complete the frame.
  deflateReset(stream_);
  compressed_.resize(deflateBound(stream_, static_cast<uLong>(rgb_.size())));
  stream_->next_in = rgb_.data();
  stream_->avail_in = static_cast<uInt>(rgb_.size());
  stream_->next_out = compressed_.data();
  stream_->avail_out = static_cast<uInt>(compressed_.size());
  deflate(stream_, Z_FINISH);
  const size_t compressed_size = compressed_.size() - stream_->avail_out;

  sequences::AppendCursorTo(out, placement.top_cell, placement.left_cell);
  // a=T: transmit and show; the same image and placement ids replace what they showed. q=2: no
  // answers, which would arrive as input. C=1: the cursor stays.
  out += "\x1b_Ga=T,f=24,o=z,q=2,C=1,i=";
  sequences::AppendNumber(out, kImageId);
  out += ",p=1,s=";
  sequences::AppendNumber(out, width);
  out += ",v=";
  sequences::AppendNumber(out, height);
  if (placement.x_offset_px > 0) {
    out += ",X=";
    sequences::AppendNumber(out, placement.x_offset_px);
  }
  if (placement.y_offset_px > 0) {
    out += ",Y=";
    sequences::AppendNumber(out, placement.y_offset_px);
  }
  // 3072 bytes, which encode to exactly 4096 digits. Being a multiple of three, it leaves padding
  // to the last chunk alone.
  constexpr size_t kChunkInput = kChunkBytes / 4 * 3;
  for (size_t at = 0; at < compressed_size; at += kChunkInput) {
    const size_t size = std::min(kChunkInput, compressed_size - at);
    // Every chunk repeats q=2: older kittys take it from the last one and answer "OK" as input.
    if (at > 0) out += "\x1b_Gq=2,";
    // m=1 announces another chunk and m=0 ends the series; a picture that fits one chunk needs no
    // m. For 7000 bytes the chunks carry 3072, 3072 and 856. The first continues the key list
    // above, hence its leading comma.
    out += at + size < compressed_size ? (at == 0 ? ",m=1;" : "m=1;") : (at == 0 ? ";" : "m=0;");
    AppendBase64(out, compressed_.data() + at, size);
    out += "\x1b\\";
  }
  return true;
}

}  // namespace platform
