/*
 * Checks the in-memory document store and the ids it gives out. A small helper builds documents
 * that go in through add_document; changes run as callbacks inside update_document, and reads come
 * back as shared snapshots with a version counter. The counter starts at 0 and rises by one for an
 * update that completes, whether or not the content changed. The final test sets reader threads
 * against a writer to show that a snapshot and its version are read as one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "app/state/app_state.hpp"
#include "app/state/document_id.hpp"

namespace tavro::app {
namespace {

Document one_layer_document(std::size_t pages = 1) {
  Document document;
  for (std::size_t i = 0; i < pages; ++i) {
    Page page;
    page.name = "Folha " + std::to_string(i + 1);
    page.layers.emplace_back().name = "Cotas";
    document.pages.push_back(std::move(page));
  }
  return document;
}

TEST(DocumentId, IsALowerCaseVersion4Uuid) {
  // The 4 that opens the third group is the UUID version, and 8, 9, a or b in the fourth carries
  // the variant bits 10. regex_match must cover the whole string, so extra characters at either
  // end fail too.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = new_uuid_v4();
    EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(AppState, AnIdleUpdateRaisesTheVersionAndKeepsTheContent) {
  AppState state;
  const std::string id = state.add_document(one_layer_document(2));
  EXPECT_EQ(state.document_version(id), 0u);
  const auto before = state.get_document(id);
  ASSERT_TRUE(before);

  // Pages count from 0, so 2 is one past the end of this two-page document and the removal changes
  // nothing. The version still goes from 0 to 1.
  ASSERT_TRUE(state.update_document(id, [](Document& document) { document.remove_page(2); }));
  EXPECT_EQ(state.document_version(id), 1u);
  EXPECT_EQ(**state.get_document(id), **before);
}

TEST(AppState, UnknownIdsChangeNothing) {
  AppState state;
  const std::string id = state.add_document(one_layer_document());
  bool ran = false;
  EXPECT_FALSE(state.update_document("no-such-id", [&](Document&) { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(state.get_document("no-such-id"));
  EXPECT_EQ(state.document_version("no-such-id"), 0u);
  EXPECT_EQ(state.document_version(id), 0u);
}

TEST(AppState, HeldSnapshotsKeepTheirContentAcrossUpdates) {
  AppState state;
  const std::string id = state.add_document(one_layer_document());
  // Keeping this snapshot alive gives the document a second owner, so the update has to work on a
  // copy for "Folha 1" to survive here.
  const auto held = state.get_document(id);
  ASSERT_TRUE(state.update_document(id, [](Document& document) { document.pages[0].name = "Planta"; }));
  EXPECT_EQ((*held)->pages[0].name, "Folha 1");
  EXPECT_EQ((*state.get_document(id))->pages[0].name, "Planta");
}

TEST(AppState, AnUnsharedSnapshotIsChangedInPlace) {
  AppState state;
  const std::string id = state.add_document(one_layer_document());
  const Document* stored = state.get_document(id)->get();  // reference dropped at once
  ASSERT_TRUE(state.update_document(id, [](Document& document) { document.pages[0].name = "Planta"; }));
  // With the store as sole owner during the update, the same address means the document was not
  // copied. The pointer is compared, not dereferenced.
  EXPECT_EQ(state.get_document(id)->get(), stored);
}

TEST(AppState, DocumentsAddedFromOneSourceAreIndependent) {
  AppState state;
  const std::string first = state.add_document(one_layer_document());
  const std::string second = state.add_document(one_layer_document());
  ASSERT_NE(first, second);
  ASSERT_TRUE(state.update_document(first, [](Document& document) { document.pages.clear(); }));
  EXPECT_EQ((*state.get_document(second))->pages.size(), 1u);
  EXPECT_EQ(state.document_version(second), 0u);
}

TEST(AppState, AFailedChangeLeavesTheStoreUsable) {
  AppState state;
  const std::string id = state.add_document(one_layer_document());
  // The exception passes through update_document to the caller and the version stays at 0; the
  // empty update that follows then brings it to 1.
  EXPECT_THROW(state.update_document(id, [](Document&) { throw std::runtime_error("falha"); }),
               std::runtime_error);
  EXPECT_EQ(state.document_version(id), 0u);
  EXPECT_TRUE(state.update_document(id, [](Document&) {}));
  EXPECT_EQ(state.document_version(id), 1u);
}

// Every update flips the layer, so a snapshot at version v shows it exactly when v is even.
TEST(AppState, ASnapshotAndItsVersionAlwaysBelongTogether) {
  AppState state;
  const std::string id = state.add_document(one_layer_document());
  constexpr int kUpdates = 2000;
  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done) {
        // Both values must come from one call: with separate calls for document and version, the
        // writer could slip an update in between.
        const auto pair = state.get_document_with_version(id);
        const bool visible = pair->first->pages[0].layers[0].visible;
        // The layer starts visible at version 0. After three updates it has flipped three times,
        // so version 3 must show it hidden.
        if (visible != (pair->second % 2 == 0)) ++mismatches;
      }
    });
  }
  for (int i = 0; i < kUpdates; ++i) {
    state.update_document(id, [](Document& document) {
      Layer& layer = document.pages[0].layers[0];
      layer.visible = !layer.visible;
    });
  }
  done = true;
  // Joining comes before the final checks so that no reader still counts, and because destroying a
  // joinable thread ends the program.
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(state.document_version(id), static_cast<std::uint64_t>(kUpdates));
}

}  // namespace
}  // namespace tavro::app
