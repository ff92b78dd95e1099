#include "core/dwf/whip.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/dwf/raster_layout.hpp"
#include "core/dwf/stream_inflater.hpp"
#include "core/dwf/whip_opcodes.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"
#include "core/support/white_space.hpp"

namespace tavro::dwf {
namespace {

constexpr std::string_view kHeaderMagic = "(DWF V";
// Shortest data that can hold "(DWF V", a version and ')'.
constexpr std::size_t kMinHeaderBytes = 12;
// The header's ')' must come within this many bytes.
constexpr std::size_t kHeaderCloseWindow = 20;
// Index of the "V" of the version in the header.
constexpr std::size_t kVersionStart = 5;

// A legacy file holds a handful of streams; more is noise.
constexpr std::size_t kMaxStreams = 100;
// A compressed stream starts at most this far after its '{'.
constexpr std::size_t kStartOffsets = 32;
// Output cap of one inflate attempt: a legacy sheet's streams are far smaller.
constexpr std::size_t kAttemptOutputCap = WhipScanLimits::kDefaultRetained;
// Raw deflate decodes from almost any bytes; shorter output is taken as a false start.
constexpr std::size_t kMinRawOutput = 1024;

// An image's end marker is sought only this far from its start.
constexpr std::size_t kJpegEndWindow = 52'428'800;
// Smaller "images" are marker bytes by chance.
constexpr std::size_t kMinJpegBytes = 256;
// read_jpeg_size looks no further for the frame header.
constexpr std::size_t kJpegSizeWindow = 65'536;

// Descriptive quoted texts stand at the start of the first stream.
constexpr std::size_t kQuotedWindow = 256;
constexpr std::size_t kMaxQuotedBytes = 199;

// The raster sheet, in millimetres (A3 landscape).
constexpr double kSheetWidth = 420;
constexpr double kSheetHeight = 297;
// Font size of texts that keep their stream coordinates.
constexpr double kUnfittedFontSize = 200;
// What each kept image or text costs besides its bytes, for the retained budget.
constexpr std::size_t kKeptItemCost = sizeof(Primitive) + sizeof(Resource);

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool contains_letter(std::string_view text) { return std::any_of(text.begin(), text.end(), is_ascii_letter); }

std::string lossy_trimmed(std::span<const std::uint8_t> bytes) {
  const std::string text = sanitize_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return std::string(trim_white_space(text));
}

// Puts a quoted text into the first field that takes it.
void classify_quoted_text(std::string text, LegacyWhipScan& scan) {
  const std::string lower = ascii_lower(text);
  if (!scan.application) {
    for (const char* name : {"archicad", "autocad", "revit", "microstation"}) {
      if (lower.find(name) != std::string::npos) {
        scan.application = std::move(text);
        return;
      }
    }
  }
  if (!scan.source_file && text.size() >= 4) {
    for (const char* extension : {".pla", ".dwg", ".dxf", ".rvt", ".ifc"}) {
      if (lower.ends_with(extension)) {
        scan.source_file = std::move(text);
        return;
      }
    }
  }
  const bool date_like = is_date_like(text);
  if (!scan.creation_date && date_like) {
    scan.creation_date = std::move(text);
    return;
  }
  if (date_like || !contains_letter(text)) return;
  if (!scan.title && text.size() >= 3 && text.size() <= 80) {
    scan.title = std::move(text);
    return;
  }
  if (!scan.description && text.size() >= 4 && text.size() <= 200 && (!scan.title || *scan.title != text)) {
    scan.description = std::move(text);
  }
}

// The texts written as "'text)" near the start of the first stream.
void read_quoted_texts(std::span<const std::uint8_t> stream, LegacyWhipScan& scan) {
  const std::size_t window = std::min(stream.size(), kQuotedWindow);
  std::size_t i = 0;
  while (i < window) {
    if (stream[i] != '\'' || i + 1 >= window) {
      ++i;
      continue;
    }
    const auto* close = static_cast<const std::uint8_t*>(std::memchr(stream.data() + i + 1, ')', window - i - 1));
    if (close == nullptr) {
      ++i;
      continue;
    }
    const std::size_t end = static_cast<std::size_t>(close - stream.data());
    std::size_t text_end = end;
    if (text_end > i + 1 && stream[text_end - 1] == '\'') --text_end;
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = i + 1; k < text_end; ++k) {
      if (stream[k] != 0) bytes.push_back(stream[k]);
    }
    std::string text = lossy_trimmed(bytes);
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (!text.empty() && text.size() <= kMaxQuotedBytes && ascii) classify_quoted_text(std::move(text), scan);
    i = end + 1;
  }
}

// A run between JPEG markers is an image only with a frame header giving its size; marked runs of
// filler would otherwise be kept and carried by every output.
bool has_frame(std::span<const std::uint8_t> run) {
  const auto size = read_jpeg_size(run);
  return size && size->width != 0 && size->height != 0;
}

// Collects what the scan keeps, within the retained budget.
class ScanCollector {
 public:
  explicit ScanCollector(std::uint64_t retained_budget) : budget_(retained_budget) {}

  bool full() const { return full_; }
  std::vector<std::vector<std::uint8_t>>& images() { return images_; }
  std::vector<WhipText>& texts() { return texts_; }

  bool keep(std::size_t bytes) {
    const std::uint64_t cost = bytes + kKeptItemCost;
    if (full_ || cost > budget_ - retained_) {
      full_ = true;
      return false;
    }
    retained_ += cost;
    return true;
  }

  void take_stream(std::span<const std::uint8_t> stream) {
    take_jpegs(stream);
    read_whip_texts(stream, [this](WhipText&& text) {
      if (!keep(text.text.size())) return false;
      texts_.push_back(std::move(text));
      return true;
    });
  }

 private:
  void take_jpegs(std::span<const std::uint8_t> d) {
    std::size_t i = 0;
    // End-marker positions below this were searched in vain already; later starts skip them, so a
    // stream of start markers without end markers is searched once, not once per start.
    std::size_t searched = 0;
    while (i + 3 < d.size() && !full_) {
      const auto* mark = static_cast<const std::uint8_t*>(std::memchr(d.data() + i, 0xFF, d.size() - 3 - i));
      if (mark == nullptr) return;
      i = static_cast<std::size_t>(mark - d.data());
      if (d[i + 1] != 0xD8 || d[i + 2] != 0xFF) {
        ++i;
        continue;
      }
      const std::size_t limit = std::min(d.size(), i + kJpegEndWindow);
      std::size_t j = std::max(i + 3, searched);
      bool found = false;
      while (j + 1 < limit) {
        const auto* ff = static_cast<const std::uint8_t*>(std::memchr(d.data() + j, 0xFF, limit - 1 - j));
        if (ff == nullptr) break;
        j = static_cast<std::size_t>(ff - d.data());
        if (d[j + 1] == 0xD9) {
          found = true;
          break;
        }
        ++j;
      }
      if (!found) {
        searched = std::max(searched, limit - 1);
        ++i;
        continue;
      }
      const auto run = d.subspan(i, j + 2 - i);
      if (run.size() >= kMinJpegBytes && run.size() <= kMaxImageBytes && has_frame(run) && keep(run.size())) {
        images_.emplace_back(run.begin(), run.end());
      }
      i = j + 2;
    }
  }

  std::uint64_t budget_;
  std::uint64_t retained_ = 0;
  bool full_ = false;
  std::vector<std::vector<std::uint8_t>> images_;
  std::vector<WhipText> texts_;
};

// Finds the compressed streams of the file and hands each to the collector as it is found.
class StreamSearch {
 public:
  StreamSearch(std::span<const std::uint8_t> data, std::uint64_t work_budget)
      : data_(data), work_left_(work_budget) {}

  // The work budget ran out before the file did.
  bool exhausted() const { return exhausted_; }

  // Runs the search; the quoted texts come from the first stream found.
  void run(ScanCollector& collector, LegacyWhipScan& scan) {
    std::size_t pos = 0;
    while (scan.stream_count < kMaxStreams && pos < data_.size() && !collector.full() && !exhausted_) {
      // A '{' needs at least one byte after it.
      const std::size_t search = data_.size() - pos - 1;
      const auto* brace = static_cast<const std::uint8_t*>(std::memchr(data_.data() + pos, '{', search));
      if (brace == nullptr) return;
      const std::size_t b = static_cast<std::size_t>(brace - data_.data());
      pos = b + 1;
      for (std::size_t s = b + 1; s <= b + kStartOffsets && s < data_.size() && !exhausted_; ++s) {
        const auto stream = attempt(s);
        if (!stream) continue;
        const auto bytes = inflater_.output(*stream);
        if (scan.stream_count == 0) read_quoted_texts(bytes, scan);
        ++scan.stream_count;
        collector.take_stream(bytes);
        pos = s + stream->consumed;
        break;
      }
    }
  }

 private:
  // The stream starting at s, zlib first when its header fits, then raw deflate.
  std::optional<InflateOutcome> attempt(std::size_t s) {
    const auto input = data_.subspan(s);
    if (input.size() >= 2 && looks_like_zlib_header(input[0], input[1])) {
      const auto zlib = inflate(input, InflateFormat::Zlib);
      if (zlib && zlib->produced >= 1) return zlib;
    }
    if (exhausted_) return std::nullopt;
    const auto raw = inflate(input, InflateFormat::Raw);
    if (raw && raw->produced > kMinRawOutput) return raw;
    return std::nullopt;
  }

  // One attempt within the work budget; nothing for a decoding error or a spent budget.
  std::optional<InflateOutcome> inflate(std::span<const std::uint8_t> input, InflateFormat format) {
    if (work_left_ == 0) {
      exhausted_ = true;
      return std::nullopt;
    }
    const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(kAttemptOutputCap, work_left_));
    const InflateOutcome outcome = inflater_.inflate(input, format, limit);
    const std::uint64_t work = std::uint64_t(outcome.produced) + outcome.consumed;
    work_left_ -= std::min(work, work_left_);
    if (outcome.hit_limit && limit < kAttemptOutputCap) {
      exhausted_ = true;
      return std::nullopt;
    }
    if (!outcome.decoded) return std::nullopt;
    return outcome;
  }

  std::span<const std::uint8_t> data_;
  std::uint64_t work_left_;
  bool exhausted_ = false;
  StreamInflater inflater_;
};

void place_images(std::vector<std::vector<std::uint8_t>>& images, Page& page) {
  const std::size_t count = images.size();
  for (std::size_t n = 0; n < count; ++n) {
    const JpegSize size = *read_jpeg_size(images[n]);  // every kept image has its frame header
    const double aspect = double(size.width) / double(size.height);
    const ImageBox box = band_placement(n, count, kSheetWidth, kSheetHeight, aspect);
    const std::string name = "dwf-whip-jpeg-" + std::to_string(n);
    page.resources.push_back(Resource{name, SharedBytes(std::move(images[n])), "image/jpeg", ResourceKind::Image});
    page.primitives.push_back(Image{name, box.x, box.y, box.width, box.height, Matrix{}});
  }
}

void place_texts(std::vector<WhipText>& texts, Page& page) {
  if (texts.empty()) return;
  double min_x = texts[0].x, max_x = texts[0].x, min_y = texts[0].y, max_y = texts[0].y;
  for (const auto& t : texts) {
    min_x = std::min(min_x, t.x);
    max_x = std::max(max_x, t.x);
    min_y = std::min(min_y, t.y);
    max_y = std::max(max_y, t.y);
  }
  const double w = max_x - min_x, h = max_y - min_y;
  const bool fit = w > 1 && h > 1;
  const double scale = fit ? std::min(kSheetWidth / w, kSheetHeight / h) : 1;
  const double ox = (kSheetWidth - w * scale) / 2, oy = (kSheetHeight - h * scale) / 2;
  for (auto& t : texts) {
    Text text;
    text.text = std::move(t.text);
    text.font_family = "Helvetica";
    text.x = fit ? (t.x - min_x) * scale + ox : t.x;
    text.y = fit ? (max_y - t.y) * scale + oy : t.y;
    text.font_size = fit ? fitted_text_size(kSheetWidth, kSheetHeight) : kUnfittedFontSize;
    text.fill = Color{0, 0, 0, 1};
    page.primitives.push_back(std::move(text));
  }
}

}  // namespace

Result<WhipHeader, CoreError> check_whip_header(std::span<const std::uint8_t> data) {
  if (data.size() < kMinHeaderBytes) {
    return fail(CoreError::invalid_format("Ficheiro Whip! demasiado curto para conter cabecalho"));
  }
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (!text.starts_with(kHeaderMagic)) {
    return fail(CoreError::invalid_format("Cabecalho Whip! nao encontrado (esperava '(DWF V')"));
  }
  const std::size_t close = text.substr(0, kHeaderCloseWindow).find(')');
  if (close == std::string_view::npos) {
    return fail(CoreError::invalid_format("Cabecalho Whip! sem ')' de fecho nos primeiros 20 bytes"));
  }
  return WhipHeader{lossy_trimmed(data.subspan(kVersionStart, close - kVersionStart)), close + 1};
}

Result<LegacyWhipScan, CoreError> scan_legacy_whip(std::span<const std::uint8_t> data,
                                                   const WhipScanLimits& limits) {
  auto header = check_whip_header(data);
  if (!header) return fail(std::move(header).error());
  LegacyWhipScan scan;
  scan.version = std::move(header->version);
  scan.page.name = "Página 1";
  scan.page.width = kSheetWidth;
  scan.page.height = kSheetHeight;

  ScanCollector collector(limits.retained);
  StreamSearch search(data, limits.inflate_work);
  search.run(collector, scan);

  scan.image_count = collector.images().size();
  scan.text_count = collector.texts().size();
  scan.truncated = collector.full() || search.exhausted();
  place_images(collector.images(), scan.page);
  place_texts(collector.texts(), scan.page);
  return scan;
}

std::optional<JpegSize> read_jpeg_size(std::span<const std::uint8_t> d) {
  if (d.size() < 6 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
  const std::size_t limit = std::min(d.size(), kJpegSizeWindow);
  const auto be16 = [&](std::size_t i) { return std::uint32_t(d[i]) << 8 | d[i + 1]; };
  std::size_t pos = 2;
  while (pos + 3 < limit) {
    if (d[pos] != 0xFF) return std::nullopt;
    std::size_t j = pos + 1;
    while (j < limit && d[j] == 0xFF) ++j;
    if (j >= limit) return std::nullopt;
    const std::uint8_t marker = d[j];
    if (marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos = j + 1;
      continue;
    }
    if (j + 2 >= limit) return std::nullopt;
    const std::uint32_t length = be16(j + 1);
    if (length < 2) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (j + 8 >= limit) return std::nullopt;
      return JpegSize{be16(j + 6), be16(j + 4)};
    }
    pos = j + 1 + length;
  }
  return std::nullopt;
}

bool is_date_like(std::string_view text) {
  const bool separator = text.find_first_of("/-:") != std::string_view::npos;
  const auto digits = std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  return separator && digits >= 4;
}

}  // namespace tavro::dwf
