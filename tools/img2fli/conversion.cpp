/*
 * Turns a parsed request into an FLI or FLC file. ReadInputs picks the path for PNGs, a GIF or an
 * animation, feeds each picture to a FrameSink and returns the speed in the output's unit. The
 * sink maps colours and hands indices to the AnimationCoder, which holds the coded file in memory
 * until Finish. Convert opens the output only after that, so an input that fails leaves it
 * untouched. A palette meant for all frames must be set in the sink before its first picture.
 */
#include "tools/img2fli/conversion.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "tools/fli2png/header_facts.h"
#include "tools/fli2png/indexed_png_writer.h"
#include "tools/img2fli/animation_coder.h"
#include "tools/img2fli/colour_census.h"
#include "tools/img2fli/frame_timing.h"
#include "tools/img2fli/picture_readers.h"
#include "tools/output_file/output_file.h"
#include "tools/progress_line/progress_line.h"

namespace img2fli {
namespace {

constexpr int kExitFailure = 1;
constexpr uint32_t kMostFliJiffies = 65535;  // the header's 16-bit speed
constexpr const char* kReducerHint =
    "reduce them first, for instance with ffmpeg's palettegen and paletteuse filters, or pngquant";

// Scales 0..255 to 0..63, with 127 added to round to the nearest: 128 gives 8191 / 255 = 32, and
// 255 gives 63.
uint8_t SixBits(uint8_t value) { return static_cast<uint8_t>((value * 63 + 127) / 255); }

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Pictures in, frames out: the size checked, the colours mapped to palette indices and to the
// file's components, the frame coded.
class FrameSink {
 public:
  explicit FrameSink(Format format) : format_(format) {}

  void Add(const std::string& input, const SourcePicture& picture, uint32_t records) {
    // Counted before any check, so that the messages below number the failing picture from 1.
    ++pictures_;
    // The first picture fixes the size for the whole file; every later one must match it.
    if (!coder_) {
      if (format_ == Format::Fli && (picture.width != 320 || picture.height != 200)) {
        throw InputError(input + " is " + SizeText(picture.width, picture.height) +
                         " pixels; an FLI is 320 x 200 only (an .flc may have any size)");
      }
      coder_ = std::make_unique<AnimationCoder>(PictureShape{format_, picture.width, picture.height});
      width_ = picture.width;
      height_ = picture.height;
    } else if (picture.width != width_ || picture.height != height_) {
      throw InputError(input + " is " + SizeText(picture.width, picture.height) + " pixels, not " +
                       SizeText(width_, height_) + " as the frames before it");
    }
    std::vector<uint8_t> indices;
    Palette8 colours{};
    try {
      mapper_.Map(picture, indices, colours);
    } catch (const TooManyColours& many) {
      throw InputError(input + ": frame " + std::to_string(pictures_) + " has " +
                       std::to_string(many.count()) +
                       " colours, and a frame of an FLI or FLC 256 at the most; " + kReducerHint);
    } catch (const InputError& error) {
      throw InputError(input + ": frame " + std::to_string(pictures_) + ": " + error.what());
    }
    FilePalette palette = colours;
    if (format_ == Format::Fli) {
      for (fli_writer::Rgb& colour : palette) {
        for (uint8_t* component : {&colour.red, &colour.green, &colour.blue}) {
          const uint8_t six = SixBits(*component);
          // Compares the 8-bit value that the six bits are shown as with the original. Once set,
          // the flag stays set for all later pictures.
          rounded_ = rounded_ || fli2png::ShownComponent(six) != *component;
          *component = six;
        }
      }
    }
    coder_->Add(std::move(indices), palette, records);
  }

  void KeepOnePalette(const std::vector<uint32_t>& colours) { mapper_.KeepOnePalette(colours); }
  uint32_t pictures() const { return pictures_; }

  // Whether an 8-bit colour had to be rounded to the 6 bits an FLI holds.
  bool rounded() const { return rounded_; }
  // Needs at least one Add before it, since coder_ is null until then.
  fli_writer::Bytes Finish(uint32_t speed) const { return coder_->Finish(speed); }

 private:
  Format format_;
  std::unique_ptr<AnimationCoder> coder_;
  PaletteMapper mapper_;
  int width_ = 0;
  int height_ = 0;
  uint32_t pictures_ = 0;
  bool rounded_ = false;
};

// The speed the command line asks for, in the file's unit.
std::optional<uint32_t> AskedSpeed(const ConversionRequest& request) {
  const bool fli = request.format == Format::Fli;
  // Jiffies win when both speeds are given. For an FLC, 7 jiffies become 7 * 1000 / 70 = 100 ms.
  // No value means that the input decides.
  if (request.speed_jiffies) {
    return fli ? *request.speed_jiffies : MsOfJiffies(*request.speed_jiffies);
  }
  if (request.speed_ms) return fli ? JiffiesOfMs(*request.speed_ms) : *request.speed_ms;
  return std::nullopt;
}

// Reads the inputs into `sink`; returns the file's speed.
uint32_t ReadInputs(const ConversionRequest& request, FrameSink& sink, std::ostream& errors) {
  const bool fli = request.format == Format::Fli;
  const std::optional<uint32_t> asked = AskedSpeed(request);
  // The request must name at least one input, as front() has no meaning on an empty list.
  const std::string& first = request.inputs.front();
  const InputKind kind = KindOf(first);
  if (kind == InputKind::Unknown) throw InputError(first + ": not a PNG, GIF, FLI or FLC file");
  if (kind != InputKind::Png && request.inputs.size() > 1) {
    throw InputError(first + ": a GIF, an FLI or an FLC is read alone, as the only INPUT");
  }
  if (kind == InputKind::Png) {
    // Every file's kind is checked before any picture is coded, so a wrong file late in the list
    // fails early.
    for (const std::string& input : request.inputs) {
      if (KindOf(input) != InputKind::Png) throw InputError(input + ": not a PNG file");
    }
    if (request.inputs.size() > 1) {
      // One palette for all when their colours fit in it: a first reading counts them. Paletted
      // pictures of one and the same palette keep it, and their indices, as they are.
      ColourCensus census;
      std::optional<SourcePicture> first_paletted;
      bool one_palette_already = true;
      for (const std::string& input : request.inputs) {
        // Stops only when both ways to a single palette are lost: too many colours in all, and
        // palettes that differ.
        if (!census.fits() && !one_palette_already) break;
        SourcePicture picture = ReadPng(input);
        census.AddPicture(picture);
        if (!picture.paletted) {
          one_palette_already = false;
        } else if (!first_paletted) {
          // The picture can be moved from because the census has already counted it; from here on
          // only its palette and palette size are compared.
          first_paletted = std::move(picture);
        } else if (picture.palette_size != first_paletted->palette_size ||
                   picture.palette != first_paletted->palette) {
          one_palette_already = false;
        }
      }
      if (census.fits() && !one_palette_already) sink.KeepOnePalette(census.colours());
    }
    progress_line::ProgressLine progress("img2fli", request.inputs.size());
    for (const std::string& input : request.inputs) {
      // Each PNG is read again here instead of being kept from the count, so the decoded pictures
      // never pile up in memory.
      sink.Add(input, ReadPng(input), 1);
      progress.Done(sink.pictures());
    }
    return asked.value_or(fli ? kDefaultJiffies : kDefaultMs);
  }
  if (kind == InputKind::Gif) {
    GifFrames frames;
    FrameTiming timing;
    std::optional<progress_line::ProgressLine> progress;
    frames.on_frame = [&](size_t index, const SourcePicture& picture) {
      // Empty records mark the first call. The delays must all be in `frames` by then, because the
      // timing made here has one entry for each delay and is indexed by picture below. With a
      // speed asked for, the GIF's own delays are dropped and each picture gets one record.
      if (timing.records.empty()) {
        timing = asked ? FrameTiming{*asked, std::vector<uint32_t>(frames.delays_ms.size(), 1)}
                       : TimingOf(frames.delays_ms, fli);
        // Has to come before the first sink.Add below, or frame 1 would be mapped without the
        // common palette.
        if (frames.colours) sink.KeepOnePalette(*frames.colours);
        progress.emplace("img2fli", frames.delays_ms.size());
      }
      sink.Add(first, picture, timing.records[index]);
      progress->Done(index + 1);
    };
    ReadGif(first, frames);
    // The progress line is ended before any of the warnings below are written.
    progress.reset();
    const std::string kept = std::to_string(frames.delays_ms.size());
    switch (frames.ending) {
      case GifFrames::Ending::Trailer:
        break;
      case GifFrames::Ending::NoTrailer:
        errors << "img2fli: " << first << " ends after frame " << kept
               << " without the GIF's end mark; its " << kept
               << " frames are kept, and the ring frame made for them\n";
        break;
      case GifFrames::Ending::Damaged:
        errors << "img2fli: " << first << " is damaged after frame " << kept << "; the " << kept
               << " frames before it are kept, and the ring frame made for them\n";
        break;
      case GifFrames::Ending::InsideFrame:
        // The delays count only the frames kept, so the broken one is the next: with 4 kept, the
        // message names frame 5.
        errors << "img2fli: " << first << " ends inside frame " << frames.delays_ms.size() + 1
               << "; the frames before it are kept, and the ring frame made for them\n";
        break;
    }
    return timing.speed;
  }
  // Read here only for the progress total. A header that cannot be read gives 0, and ReadAnimation
  // then reports the error itself.
  const std::optional<fli2png::HeaderFacts> header = fli2png::ReadHeaderFacts(first);
  progress_line::ProgressLine progress("img2fli", header ? header->FramesPlayed() : 0);
  const AnimationFacts facts = ReadAnimation(first, [&](const SourcePicture& picture) {
    sink.Add(first, picture, 1);
    progress.Done(sink.pictures());
  });
  progress.Clear();
  if (facts.cut_short_at != 0) {
    errors << "img2fli: " << first << " ends inside frame " << facts.cut_short_at
           << "; the frames before it are kept, and the ring frame made for them\n";
  }
  if (asked) return *asked;
  // True when input and output are the same format, so the speed is already in the right unit and
  // is passed on unrounded.
  if (facts.flc == !fli) return facts.speed;
  if (!fli) return MsOfJiffies(facts.speed);
  // 7 ms is 0.49 jiffies and rounds to 0, so it is raised to 1 with a warning; 8 ms is 0.56 and
  // rounds to 1 by itself. A speed of 0 in the input stays 0.
  if (facts.speed != 0 && JiffiesOfMs(facts.speed) == 0) {
    errors << "img2fli: " << first << "'s frame time of " << facts.speed
           << " ms is less than half a jiffy (1/70 s): each frame of the FLI gets 1 jiffy\n";
    return 1;
  }
  return JiffiesOfMs(facts.speed);
}

}  // namespace

int Convert(const ConversionRequest& request, std::ostream& errors) {
  FrameSink sink(request.format);
  fli_writer::Bytes file;
  try {
    const uint32_t speed = ReadInputs(request, sink, errors);
    // Checked after reading, because the speed may come from the input's own timing and not only
    // from the command line.
    if (request.format == Format::Fli && speed > kMostFliJiffies) {
      throw InputError(request.inputs.front() + ": a frame time of " + std::to_string(speed) +
                       " jiffies is longer than the " + std::to_string(kMostFliJiffies) +
                       " an FLI holds; give --speed");
    }
    file = sink.Finish(speed);
  } catch (const InputError& error) {
    errors << "img2fli: " << error.what() << '\n';
    return kExitFailure;
  } catch (const std::length_error& error) {
    errors << "img2fli: " << error.what() << '\n';
    return kExitFailure;
  }
  try {
    // Whole or not at all: what was at OUT stays until the new file replaces it.
    output_file::OutputFile out(request.output);
    out.Write(file);
    out.Commit();
  } catch (const std::exception& error) {
    errors << "img2fli: cannot write " << request.output << ": " << error.what() << '\n';
    return kExitFailure;
  }
  // Reported only once the file is written, so a failed conversion ends with its error alone. It
  // is a notice and leaves the exit code at 0.
  if (sink.rounded()) {
    errors << "img2fli: colours rounded to the VGA's 6 bits a component, all an FLI holds (an "
              ".flc keeps 8)\n";
  }
  return 0;
}

}  // namespace img2fli
