#include "core/dwfx/package_page_stream.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/dwfx/package_page_content.hpp"
#include "core/dwfx/xaml_document.hpp"
#include "core/dwfx/xaml_root_pieces.hpp"
#include "core/support/utf.hpp"

namespace tavro::dwfx {
namespace {

// A root start tag not complete within this many bytes leaves the page to be read whole.
constexpr std::size_t kRootHeadBytes = 64 << 10;

bool starts_utf16(std::string_view text) { return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"); }

// A piece of held text put between the root's tags where it lies, so that it is parsed in place: the
// start tag over the read text before it, the end tag over the text after it, which is put back when
// this goes (after the tree that points into it).
class PieceInPlace {
 public:
  PieceInPlace(std::string& text, std::size_t at, std::size_t length, std::string_view start_tag,
               std::string_view end_tag)
      : text_(text), size_(text.size()), end_(at + length), begin_(at - start_tag.size()) {
    covered_ = text.substr(end_, end_tag.size());
    if (end_ + end_tag.size() > size_) text.resize(end_ + end_tag.size());
    text.replace(begin_, start_tag.size(), start_tag);
    text.replace(end_, end_tag.size(), end_tag);
    span_ = std::span(text.data() + begin_, end_ + end_tag.size() - begin_);
  }
  PieceInPlace(const PieceInPlace&) = delete;
  PieceInPlace& operator=(const PieceInPlace&) = delete;
  ~PieceInPlace() {
    text_.replace(end_, covered_.size(), covered_);
    text_.resize(size_);
  }

  std::span<char> span() const { return span_; }

 private:
  std::string& text_;
  std::size_t size_, end_, begin_;
  std::string covered_;
  std::span<char> span_;
};

// The page's text as it arrives: held whole until its first piece is cut, then from the piece being cut
// on, with room for the root's start tag before it. Read text is dropped only once it is most of what is
// held, so that a part that arrives in one large chunk is not moved once for every piece.
class InflatedPage {
 public:
  enum class State { Collecting, Whole, Pieces, RootEnded, GivenUp, BudgetSpent };

  InflatedPage(std::optional<std::uint64_t> declared_size, const ExternalDictionaries& external, ContentBudget& budget,
               Page& page)
      : declared_size_(declared_size), reader_(external, budget, page), budget_(budget) {}

  // Takes the next bytes; false once no more are wanted.
  bool take(std::string_view bytes) {
    if (state_ == State::Pieces && content_ > text_.size() / 2) drop_read_text();
    // Room for the whole part at its first bytes, which come only once its declared size is within the
    // part limit: a page held whole is then not copied each time it outgrows its room.
    if (text_.empty() && declared_size_) text_.reserve(static_cast<std::size_t>(*declared_size_));
    text_.append(bytes);
    if (state_ == State::Collecting && !tags_) find_root();
    while ((state_ == State::Collecting || state_ == State::Pieces) && tags_ && text_.size() >= retry_at_) {
      if (!cut(false)) break;
    }
    return state_ != State::GivenUp && state_ != State::BudgetSpent;
  }

  // After the part's last byte: reads the rest. False when the page is to be read whole.
  bool finish() {
    while ((state_ == State::Collecting && tags_) || state_ == State::Pieces) cut(true);
    if (state_ == State::RootEnded) add_piece(text_.size() - content_, true);
    return state_ == State::RootEnded || state_ == State::BudgetSpent;
  }

  State state() const { return state_; }
  // The whole part, while it was never cut.
  std::vector<std::uint8_t> bytes() const { return {text_.begin(), text_.end()}; }

 private:
  void find_root() {
    if (starts_utf16(text_)) {
      state_ = State::Whole;
      return;
    }
    tags_ = root_tags(text_);
    if (tags_) {
      start_tag_ = text_.substr(0, tags_->content);
      content_ = tags_->content;
    } else if (text_.size() >= kRootHeadBytes) {
      state_ = State::Whole;
    }
  }

  // One step of the cutter; false when it waits for more text.
  bool cut(bool complete) {
    const std::string_view content = std::string_view(text_).substr(content_);
    const auto step = cutter_.next(content, complete);
    switch (step.step) {
      case RootContentCutter::Step::Piece:
        add_piece(step.length, false);
        if (state_ == State::Collecting) state_ = State::Pieces;
        content_ += step.length;
        retry_at_ = 0;
        return state_ == State::Pieces;
      case RootContentCutter::Step::RootEnded:
        // A page of one piece is read whole, as it always was.
        state_ = state_ == State::Pieces ? State::RootEnded : State::Whole;
        return false;
      case RootContentCutter::Step::NeedsMore:
        // Markup still open is scanned again only once as much text again has come, so that a long
        // tag or comment is not scanned anew for every few bytes.
        retry_at_ = text_.size() + (content.size() - cutter_.scanned()) + 1;
        return false;
      case RootContentCutter::Step::CannotCut:
        give_up();
        return false;
    }
    return false;
  }

  // The piece of this length at content_; the last holds the root's own end tag.
  void add_piece(std::size_t length, bool last) {
    if (!is_valid_utf8(std::string_view(text_).substr(content_, length))) return give_up();
    const PieceInPlace in_place(text_, content_, length, start_tag_, last ? std::string_view() : tags_->end_tag);
    auto tree = parse_xml_document_in_place(in_place.span());
    // The parse wrote into the held text, which can no longer be read whole: the part is read again.
    if (!tree) {
      state_ = State::GivenUp;
      return;
    }
    const pugi::xml_node root = (*tree)->document_element();
    if (!first_read_) {
      first_read_ = true;
      reader_.merge_resources(root);
      reader_.reserve(expected_elements(length));
    }
    reader_.add_children(root);
    if (budget_.sheet_full()) state_ = State::BudgetSpent;
  }

  // Root children the page may hold, told by the first piece and the part's declared size; never more
  // than the sheet's budget could take.
  std::size_t expected_elements(std::size_t first_piece) const {
    const std::size_t most = ContentBudget::kSheetBytes / sizeof(Primitive);
    const std::size_t seen = cutter_.element_count();
    if (!declared_size_ || first_piece == 0) return std::min(seen, most);
    const double share = static_cast<double>(*declared_size_) / static_cast<double>(first_piece);
    return static_cast<std::size_t>(std::min(static_cast<double>(most), static_cast<double>(seen) * (share + 1)));
  }

  void drop_read_text() {
    const std::size_t read = content_ - start_tag_.size();
    text_.erase(0, read);
    retry_at_ -= std::min(retry_at_, read);
    content_ = start_tag_.size();
  }

  // The page is to be read whole: from the text held, when no piece was cut yet; else the caller drops
  // what the pieces added and reads the part again.
  void give_up() { state_ = state_ == State::Collecting ? State::Whole : State::GivenUp; }

  std::optional<std::uint64_t> declared_size_;
  PageContentReader reader_;
  ContentBudget& budget_;
  State state_ = State::Collecting;
  std::string text_;
  std::size_t content_ = 0;  // where the current piece begins in text_
  std::size_t retry_at_ = 0;
  std::optional<RootTags> tags_;
  std::string start_tag_;  // the text up to the root's content
  RootContentCutter cutter_{kPagePieceBytes};
  bool first_read_ = false;
};

}  // namespace

StreamedPage read_page_as_inflated(PackageParts& parts, std::size_t index, const ExternalDictionaries& external,
                                   ContentBudget& budget, Page& page) {
  const ContentBudget budget_before = budget;
  const Page page_before = page;
  std::optional<InflatedPage> inflated(std::in_place, parts.declared_size(index), external, budget, page);
  auto streamed = parts.stream_xml_once(index, [&](std::span<const std::uint8_t> bytes) {
    return inflated->take({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  });
  StreamedPage result;
  if (streamed && (inflated->state() == InflatedPage::State::BudgetSpent || inflated->finish())) {
    // Room the first piece's estimate gave the page beyond a quarter more than it holds is given back.
    const std::size_t held = page.primitives.size();
    if (page.primitives.capacity() > held + held / 4) page.primitives.edit().shrink_to_fit();
    result.read = true;
    return result;
  }
  const InflatedPage::State state = inflated->state();
  if (!streamed) {
    result.whole = fail(std::move(streamed).error());
  } else if (state == InflatedPage::State::Collecting || state == InflatedPage::State::Whole) {
    result.whole = inflated->bytes();
  }
  inflated.reset();
  page = page_before;
  budget = budget_before;
  return result;
}

}  // namespace tavro::dwfx
