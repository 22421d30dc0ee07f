#include "tools/fli2png/indexed_png_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "tools/output_file/removal_on_signal.h"

namespace fli2png {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Pictures are made for looking at and checking, not for keeping: speed before size. The fastest
// level, with run-length matching only, since an animation's pictures repeat mostly within rows;
// filtering each row cost more time than it saved bytes.
constexpr int kCompressionLevel = 1;
constexpr int kStrategy = Z_RLE;

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  out.insert(out.end(), bytes, bytes + 4);
}

void SetU32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

}  // namespace

PngPalette PngPaletteOf(const platform::DacPalette& colours) {
  PngPalette palette{};
  for (size_t i = 0; i < 256; ++i) {
    for (size_t c = 0; c < 3; ++c) palette[i * 3 + c] = colours[i][c];
  }
  return palette;
}

IndexedPngEncoder::IndexedPngEncoder() {
  if (deflateInit2(&stream_, kCompressionLevel, Z_DEFLATED, 15, 8, kStrategy) != Z_OK) {
    throw std::bad_alloc();
  }
}

IndexedPngEncoder::~IndexedPngEncoder() { deflateEnd(&stream_); }

void IndexedPngEncoder::BeginChunk(const char (&type)[5], size_t length) {
  PutU32(file_, static_cast<uint32_t>(length));
  file_.insert(file_.end(), type, type + 4);
}

void IndexedPngEncoder::EndChunk(size_t chunk_start) {
  // The check value covers the type and the data, not the length before them.
  const uint8_t* type = file_.data() + chunk_start + 4;
  const auto covered = static_cast<uInt>(file_.data() + file_.size() - type);
  PutU32(file_, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), type, covered)));
}

std::span<const uint8_t> IndexedPngEncoder::Encode(std::span<const uint8_t> pixels, int width,
                                                   int height, const PngPalette& palette) {
  if (width < 1 || height < 1 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    throw std::invalid_argument("a picture of width x height pixels is needed");
  }
  const auto columns = static_cast<uint32_t>(width);
  const auto lines = static_cast<uint32_t>(height);
  const size_t row_bytes = 1 + size_t{columns};  // filter type 0 (none), then the row
  if (rows_.size() != row_bytes * lines) {
    rows_.assign(row_bytes * lines, 0);
    // Signature, header, palette, the picture data at its largest, the end: grown only when the
    // size of the pictures changes.
    file_.reserve(8 + 25 + 12 + 768 + 12 + deflateBound(&stream_, rows_.size()) + 12);
  }
  for (uint32_t y = 0; y < lines; ++y) {
    std::memcpy(&rows_[y * row_bytes + 1], pixels.data() + size_t{y} * columns, columns);
  }

  file_.assign(std::begin(kSignature), std::end(kSignature));

  size_t start = file_.size();
  BeginChunk("IHDR", 13);
  PutU32(file_, columns);
  PutU32(file_, lines);
  const uint8_t header_rest[5] = {8, 3, 0, 0,
                                  0};  // 8 bits, indexed; deflate, no filter, no interlace
  file_.insert(file_.end(), header_rest, header_rest + 5);
  EndChunk(start);

  start = file_.size();
  BeginChunk("PLTE", palette.size());
  file_.insert(file_.end(), palette.begin(), palette.end());
  EndChunk(start);

  start = file_.size();
  BeginChunk("IDAT", 0);  // its length is set once the data is compressed
  const size_t data_at = file_.size();
  const size_t room = file_.capacity() - data_at - 4 - 12;  // room for its check and the end
  file_.resize(data_at + room);
  deflateReset(&stream_);
  stream_.next_in = rows_.data();
  stream_.avail_in = static_cast<uInt>(rows_.size());
  stream_.next_out = file_.data() + data_at;
  stream_.avail_out = static_cast<uInt>(room);
  if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("cannot compress");
  file_.resize(data_at + stream_.total_out);
  SetU32(file_.data() + start, static_cast<uint32_t>(stream_.total_out));
  EndChunk(start);

  start = file_.size();
  BeginChunk("IEND", 0);
  EndChunk(start);
  return file_;
}

void WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  // A signal (Ctrl-C) while the picture is written removes it: none is left cut short.
  struct RemovedOnSignal {
    int handle = -1;
    ~RemovedOnSignal() { output_file::ForgetOnSignal(handle); }
  } removed_on_signal;
  int fd = -1;
  {
    const output_file::FileBeingMade being_made;
    if (!being_made.allowed()) throw std::runtime_error(path + ": the export was interrupted");
    removed_on_signal.handle = output_file::RemoveOnSignal(path.c_str());
    // Without waiting: a FIFO left under a picture's name fails at once instead of holding the
    // export up (a regular file is not affected).
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  }
  if (fd < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
  // A file cut short (a full disk) would pass for a picture: none is left instead.
  const auto fail = [&path](int error) {
    ::unlink(path.c_str());
    throw std::runtime_error(path + ": " + std::strerror(error));
  };
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      const int error = count < 0 ? errno : ENOSPC;
      ::close(fd);
      fail(error);
    }
    written += static_cast<size_t>(count);
  }
  if (::close(fd) != 0) fail(errno);
}

}  // namespace fli2png
