#include "core/svg/svg_parts.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

namespace tavro::svg {
namespace {

// Start tags in text: a '<' before a letter (comments, declarations and end tags start otherwise).
std::size_t start_tags(std::string_view text) {
  std::size_t tags = 0;
  for (std::size_t i = text.find('<'); i != std::string_view::npos && i + 1 < text.size(); i = text.find('<', i + 1)) {
    if (std::isalpha(static_cast<unsigned char>(text[i + 1]))) ++tags;
  }
  return tags;
}

void append_clip(std::string& defs, const ClipDefinition& clip) {
  defs += "<clipPath id=\"" + clip.id + "\"><path d=\"" + clip.path_data + '"';
  if (clip.even_odd) defs += " clip-rule=\"evenodd\"";
  defs += "/></clipPath>\n";
}

// A clip definition is a clipPath and its path; the defs element itself counts once per document.
constexpr std::size_t kElementsPerClip = 2;

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// Text written before it goes to the sink: large enough that handing over costs little, small enough
// to stay in memory already paged in.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// A range's text is made by the step where it is written when at most this long; a longer one, which
// holds a huge element, is made a run at a time where it is handed over.
constexpr std::size_t kMostStepApartBytes = kPieceBytes;
// Text the step makes at a time where it is handed over.
constexpr std::size_t kStepRunBytes = std::size_t{1} << 16;

// The length of text's first run: about kStepRunBytes, ending after an ASCII byte (or at the end).
std::size_t step_run(std::string_view text) {
  std::size_t end = std::min(text.size(), kStepRunBytes);
  while (end < text.size() && static_cast<unsigned char>(text[end - 1]) >= 0x80) ++end;
  return end;
}

}  // namespace

void hand_out(std::string_view text, const PartStep& step, const PieceSink& sink) {
  if (!step) return sink(text);
  std::string made;
  while (!text.empty()) {
    const std::size_t run = step_run(text);
    made.clear();
    step(text.substr(0, run), made);
    text.remove_prefix(run);
    sink(made);
  }
}

SvgParts::SvgParts(std::string head, std::string next_head, std::size_t max_elements, SvgContext& context)
    : out_(std::move(head)), next_head_(std::move(next_head)), max_elements_(max_elements), context_(context) {
  defs_at_ = body_start_ = counted_to_ = out_.size();
  elements_ = start_tags(out_) + 1;
  top_ = last_ = {body_start_, 0, 0, 0};
}

SvgParts::SvgParts(std::string head, SvgContext& context, PieceSink sink, PartStep step)
    : SvgParts(std::move(head), {}, kNoLimit, context) {
  sink_ = std::move(sink);
  step_ = std::move(step);
}

SvgParts::SvgParts(SvgContext& context) : SvgParts({}, {}, kNoLimit, context) {}

void SvgParts::begin_item() {
  last_ = {out_.size(), context_.clips.size(), context_.gradients.size(), open_.size()};
  if (open_.empty()) top_ = last_;
}

void SvgParts::end_item() {
  if (sink_) hand_over_written();
  if (max_elements_ == kNoLimit) return;
  count_new_elements();
  while (elements_ > max_elements_) {
    if (top_.offset > body_start_) end_document(top_);
    else if (last_.offset > body_start_) end_document(last_);
    else return;
  }
}

// A piece ends after an ASCII byte, so no character is split between pieces. An image written before
// is written again where next shown.
void SvgParts::hand_over_written() {
  if (out_.size() < kPieceBytes || static_cast<unsigned char>(out_.back()) >= 0x80) return;
  hand_out(out_, step_, sink_);
  context_.images.moved(out_, out_.size(), 0);
  out_.clear();
}

void SvgParts::step_apart(RangeText& range) const {
  if (!step_ || range.text.size() > kMostStepApartBytes) return;
  std::string made;
  step_(range.text, made);
  range.text = std::move(made);
  range.stepped = true;
}

void SvgParts::hand_over(const RangeText& range) {
  if (!out_.empty()) {
    hand_out(out_, step_, sink_);
    context_.images.moved(out_, out_.size(), 0);
    out_.clear();
  }
  if (range.text.empty()) return;
  if (range.stepped) sink_(range.text);
  else hand_out(range.text, step_, sink_);
}

// The open groups are only read by a cut, which a document without a limit never has.
void SvgParts::opened_group(std::size_t tag_offset, std::optional<std::size_t> clip) {
  if (max_elements_ != kNoLimit) open_.push_back({out_.substr(tag_offset), clip});
}

void SvgParts::closed_group() {
  if (max_elements_ != kNoLimit) open_.pop_back();
}

void SvgParts::count_new_elements() {
  elements_ += start_tags(std::string_view(out_).substr(counted_to_));
  counted_to_ = out_.size();
  elements_ += kElementsPerClip * (context_.clips.size() - clips_counted_);
  clips_counted_ = context_.clips.size();
  for (; gradients_counted_ < context_.gradients.size(); ++gradients_counted_) {
    elements_ += start_tags(context_.gradients[gradients_counted_]);
  }
}

std::size_t SvgParts::definition_elements() const {
  std::size_t elements = 1 + kElementsPerClip * (carried_clips_.size() + context_.clips.size() - first_clip_);
  for (std::size_t i = first_gradient_; i < context_.gradients.size(); ++i) elements += start_tags(context_.gradients[i]);
  return elements;
}

// The definitions go before the body, which names them, and are known once it is written.
void SvgParts::close_document(std::size_t clips_end, std::size_t gradients_end) {
  std::string defs;
  if (!carried_clips_.empty() || clips_end > first_clip_ || gradients_end > first_gradient_) {
    defs += "<defs>\n";
    for (const std::size_t clip : carried_clips_) append_clip(defs, context_.clips[clip]);
    for (std::size_t i = first_clip_; i < clips_end; ++i) append_clip(defs, context_.clips[i]);
    for (std::size_t i = first_gradient_; i < gradients_end; ++i) defs += context_.gradients[i] + '\n';
    defs += "</defs>\n";
  }
  if (!defs.empty()) out_.insert(defs_at_, defs);
  out_ += "</svg>\n";
  if (sink_) hand_out(out_, step_, sink_);
  else done_.push_back(std::move(out_));
}

// The text from the cut on goes into a new document, after the start tags of the groups open there.
void SvgParts::end_document(const Cut& cut) {
  std::string next = next_head_;
  std::vector<std::size_t> carried;
  for (std::size_t i = 0; i < cut.depth; ++i) {
    next += open_[i].tag;
    if (open_[i].clip) carried.push_back(*open_[i].clip);
  }
  const std::size_t body_start = next.size();
  next.append(out_, cut.offset);
  context_.images.moved(out_, cut.offset, body_start);

  out_.resize(cut.offset);
  for (std::size_t i = 0; i < cut.depth; ++i) out_ += "</g>\n";
  close_document(cut.clips, cut.gradients);

  out_ = std::move(next);
  defs_at_ = next_head_.size();
  body_start_ = body_start;
  carried_clips_ = std::move(carried);
  first_clip_ = cut.clips;
  first_gradient_ = cut.gradients;
  last_.offset += body_start - cut.offset;
  top_ = {body_start, cut.clips, cut.gradients, 0};
  elements_ = start_tags(out_) + definition_elements();
  counted_to_ = out_.size();
}

std::vector<std::string> SvgParts::finish() {
  close_document(context_.clips.size(), context_.gradients.size());
  return std::move(done_);
}

}  // namespace tavro::svg
