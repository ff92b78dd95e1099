/*
 * Answers the viewer's commands: opening a drawing, describing it, and delivering its sheets as
 * SVG, geometry, fonts, layers, texts and signatures. Handlers work on snapshots taken from the
 * shared application state, so a reply is built from one consistent version even if the document
 * is updated meanwhile. Commands about a sheet check the document and the page index before
 * touching the sheet. Geometry is computed on blocking threads or streamed in pieces, and the
 * binary form also goes through a cache keyed by document version, which is how a change of layer
 * visibility stops old buffers from being served.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/commands/document_info.hpp"
#include "app/commands/read_drawing.hpp"
#include "app/files/file_check.hpp"
#include "app/commands/store_answers.hpp"
#include "app/dispatch/blocking_answer.hpp"
#include "app/dispatch/json_answer.hpp"
#include "app/state/signature_info.hpp"
#include "core/geometry/geom_bin.hpp"
#include "core/geometry/geometry_json.hpp"
#include "core/model/primitive_walk.hpp"
#include "core/geometry/page_geometry.hpp"
#include "core/model/color_css.hpp"
#include "core/support/argument_excerpt.hpp"
#include "core/support/json_text.hpp"
#include "core/svg/page_svg.hpp"
#include "pdf-reader/open_any_drawing.hpp"

namespace tavro::app {
namespace {

// Indices start at zero: a document with three sheets accepts 0, 1 and 2. An empty document
// accepts none.
bool has_page(const Document& document, std::uint64_t index) { return index < document.pages.size(); }

// The snapshot with the content of the sheet at index read, or the command's answer when there is no
// such document or sheet, or the sheet's content could not be read.
Result<DocumentSnapshot, CommandAnswer> sheet_snapshot(AppState& state, const std::string& id, std::uint64_t index) {
  // The order of the checks matters. The index must be known to be in range before the page is
  // accessed for its read error, and the version returned beside the snapshot is dropped because
  // callers of this helper do not cache.
  auto found = state.get_document_sheet(id, index);
  if (!found) return fail(document_not_found());
  if (!has_page(*found->first, index)) return fail(page_not_found(index));
  if (const auto& error = found->first->pages[index].content_error) return fail(page_unreadable(*error));
  return std::move(found->first);
}

// Reads the file, describes it, adds it to the store and answers with the description, which
// carries the new id. Later commands name the document by that id.
CommandAnswer open_file(const CommandContext& context, const CommandArgs& args) {
  const auto& path = args.get<std::string>("path");
  // A missing file is answered here with its own text, before any reader is tried.
  if (auto missing = missing_file_text(path)) return CommandAnswer::of_error(std::move(*missing));
  auto read = read_drawing(*context.state, path);
  if (!read) {
    // The message names the kind of reader that failed. The path is passed through
    // argument_excerpt before it is put in the text.
    const bool pdf = read.error().reader == DrawingOpenError::Reader::Pdf;
    return CommandAnswer::of_error((pdf ? "Erro ao abrir PDF '" : "Erro ao abrir ficheiro '") + argument_excerpt(path) + "': " +
                                   read.error().message);
  }
  // The id does not exist until the document is added, so the description starts with an empty
  // one. Description and warning must both be taken before the document is moved into the store,
  // after which it can no longer be read from here.
  DocumentInfo info = describe_document("", read->document);
  info.warning = document_warning(read->document);
  info.source_path = path;
  info.id = context.state->add_document(std::move(read->document));
  // The file is the document's source only when it stayed the same while it was read.
  if (read->unchanged) context.state->set_document_source(info.id, {path, *read->unchanged});
  return json_answer(document_info_to_json(info));
}

CommandAnswer get_document_info(const CommandContext& context, const CommandArgs& args) {
  const auto& id = args.get<std::string>("docId");
  // The outline is enough for the description and the warning, so the full document is not
  // requested.
  const auto document = context.state->get_document_outline(id);
  if (!document) return document_not_found();
  DocumentInfo info = describe_document(id, **document);
  info.warning = document_warning(**document);
  return json_answer(document_info_to_json(info));
}

// A sheet's SVG as a JSON string, for a host that takes it in pieces written as the SVG is (a sheet
// with definitions is written whole first), so that its JSON form is never held whole. Each part is
// escaped on the thread that wrote it.
JsonPieces page_svg_pieces(DocumentSnapshot document, std::uint64_t index) {
  // The closure owns the snapshot, because the host may call it after the handler has returned.
  // Capturing a reference to the page instead would leave it dangling once the document was
  // updated or closed.
  return [document = std::move(document), index](const std::function<void(std::string_view)>& piece) {
    piece("\"");
    // The quotes are written here and the escaping is done part by part, so the pieces form one
    // valid JSON string only when joined in order. The closing quote must come after the last
    // part.
    write_page_svg(document->pages[index], piece,
                   [](std::string_view part, std::string& out) { append_json_string_part(out, part); });
    piece("\"");
  };
}

// Chooses between two forms of the same answer: pieces for a host that can take them, or one
// complete JSON string built on the calling thread.
void get_page_svg(const CommandContext& context, const CommandArgs& args, Reply reply) {
  const auto index = args.get<std::uint64_t>("pageIndex");
  auto document = sheet_snapshot(*context.state, args.get<std::string>("docId"), index);
  if (!document) return reply(document.error());
  const Page& page = (*document)->pages[index];
  // In this branch the snapshot moves into the closure, which looks the page up again by index. In
  // the other branch the local variable still owns the snapshot, so the page reference stays valid
  // while the SVG is written.
  if (reply.in_pieces()) {
    return reply(CommandAnswer::of_json_pieces(page_svg_pieces(std::move(*document), index)));
  }
  reply(CommandAnswer::of_json(json_string(page_to_svg(page, false))));
}

// Delivers a sheet's geometry as JSON. A host that takes pieces has it written straight to it;
// otherwise the whole text is built on a blocking thread. Both routes use the same snapshot and
// the same effective tolerance.
void get_page_geometry(const CommandContext& context, const CommandArgs& args, Reply reply) {
  const auto index = args.get<std::uint64_t>("pageIndex");
  const auto document = sheet_snapshot(*context.state, args.get<std::string>("docId"), index);
  if (!document) return reply(document.error());
  // The requested tolerance is adjusted once, before the routes part, so that they cannot differ
  // in precision.
  const double tolerance = effective_tolerance(args.get<double>("tolerance"));
  if (reply.in_pieces()) {
    // The closure holds its own copy of the snapshot, for the same reason as in page_svg_pieces:
    // it can run after this function has returned.
    return reply(CommandAnswer::of_json_pieces(
        [snapshot = *document, index, tolerance](const std::function<void(std::string_view)>& piece) {
          write_page_geometry_json(snapshot->pages[index], tolerance, piece);
        }));
  }
  answer_after_blocking<std::string>(
      context.runtime, reply, BlockingJob::Geometry,
      [snapshot = *document, index, tolerance] {
        return page_geometry_json(snapshot->pages[index], tolerance);
      },
      [](std::string json) { return CommandAnswer::of_json(std::move(json)); });
}

// The cache lock lasts for this one lookup. The buffer is returned by value as a shared handle, so
// it can still be sent after its entry has left the cache.
std::optional<GeometryBuffer> cached_geometry(AppState& state, const GeometryCacheKey& key) {
  return state.geometry_cache().lock()->get(key);
}

// Delivers a sheet's geometry in binary form. It looks in the cache first and computes the buffer
// on a blocking thread when nothing is found. Two equal requests that arrive together can both
// miss and both compute.
void get_page_geometry_bin(const CommandContext& context, const CommandArgs& args, Reply reply) {
  const auto& id = args.get<std::string>("docId");
  // The version read with the snapshot, so a buffer is never cached under a newer version.
  const auto index = args.get<std::uint64_t>("pageIndex");
  const auto found = context.state->get_document_sheet(id, index);
  if (!found) return reply(document_not_found());
  const auto& [snapshot, version] = *found;
  // The key holds everything the buffer depends on: document, sheet, version and effective
  // tolerance. Using the effective value lets requests that are adjusted to the same tolerance
  // share an entry. An update raises the version, so a buffer made before it no longer matches.
  GeometryCacheKey key{id, index, version, effective_tolerance(args.get<double>("tolerance"))};
  // A hit is answered before the page checks below. This handler stores a buffer only after those
  // checks have passed for the same document, sheet and version, so a hit does not need them
  // again.
  if (const auto hit = cached_geometry(*context.state, key)) return reply(CommandAnswer::of_pieces(*hit));
  // A buffer asked for with "cache": false (a thumbnail) is not kept: it would push out the canvas's sheets.
  const bool keep = args.optional<bool>("cache").value_or(true);
  // These checks must come before the job starts, because the job indexes the page without looking
  // again.
  if (!has_page(*snapshot, index)) return reply(page_not_found(index));
  if (const auto& error = snapshot->pages[index].content_error) return reply(page_unreadable(*error));
  answer_after_blocking<GeometryBuffer>(
      context.runtime, reply, BlockingJob::Geometry,
      [snapshot = snapshot, index, tolerance = key.tolerance] {
        // The pieces are placed in a shared, constant buffer so that the cache and the answer can
        // hold the same bytes without copying them.
        return std::make_shared<const BytePieces>(page_geom_bin_pieces(snapshot->pages[index], tolerance));
      },
      [state = context.state, key = std::move(key), keep](GeometryBuffer buffer) {
        // The cache gets its handle before the answer takes the buffer by move. In the opposite
        // order an empty handle would be cached. With keep false the answer is the same, but the
        // next request computes the buffer again.
        if (keep) state->geometry_cache().lock()->put(key, buffer);
        return CommandAnswer::of_pieces(std::move(buffer));
      });
}

// The program of a font that a sheet's geomBin names by its family alone.
CommandAnswer get_font(const CommandContext& context, const CommandArgs& args) {
  const auto index = args.get<std::uint64_t>("pageIndex");
  const auto& family = args.get<std::string>("family");
  const auto document = sheet_snapshot(*context.state, args.get<std::string>("docId"), index);
  if (!document) return document.error();
  // The pointer leads into the snapshot held by the local variable, so it is valid until this
  // function returns. It is null when the sheet has no such font, and that is answered with an
  // error naming the family and the zero-based page index.
  const Resource* font = geometry_font((*document)->pages[index], family);
  if (!font) {
    return CommandAnswer::of_error("Fonte " + argument_excerpt(family) + " não existe na página " + std::to_string(index));
  }
  return CommandAnswer::of_bytes(font->data);
}

// Lists the layers of one sheet in their stored order. The name is what set_layer_visibility
// matches on.
CommandAnswer get_layers(const CommandContext& context, const CommandArgs& args) {
  const auto index = args.get<std::uint64_t>("pageIndex");
  const auto document = sheet_snapshot(*context.state, args.get<std::string>("docId"), index);
  if (!document) return document.error();
  OrderedJson layers = OrderedJson::array();
  for (const Layer& layer : (*document)->pages[index].layers) {
    OrderedJson entry = OrderedJson::object();
    entry["name"] = layer.name;
    entry["visible"] = layer.visible;
    // A layer without a colour is written as null, so the front-end can tell it from one that is
    // black.
    entry["color"] = layer.color ? OrderedJson(color_to_css(*layer.color)) : OrderedJson(nullptr);
    layers.push_back(std::move(entry));
  }
  return json_answer(layers);
}

CommandAnswer set_layer_visibility(const CommandContext& context, const CommandArgs& args) {
  // The arguments are read before the update begins, since the functions passed to it use them by
  // reference while the update runs.
  const auto index = args.get<std::uint64_t>("pageIndex");
  const auto& name = args.get<std::string>("layerName");
  const bool visible = args.get<bool>("visible");
  // On an existing sheet the version rises even when no layer matched, as every update does.
  const auto outcome = context.state->update_document_if(
      args.get<std::string>("docId"), [&](const Document& document) { return has_page(document, index); },
      [&](Document& document) {
        // The sheet is filled before its layers are walked. Setting the flags first could miss
        // layers that are not there until the content has been read.
        fill_page(document, index);
        for (Layer& layer : document.pages[index].layers) {
          // There is no early exit: if several layers share the name, they are all changed. A name
          // that matches none is not an error.
          if (layer.name == name) layer.visible = visible;
        }
      });
  // Refused means that the condition passed to the update was false, which here is an index
  // outside the document. Nothing is modified in that case, and the reply names the missing page.
  switch (outcome) {
    case AppState::UpdateOutcome::NotFound: return document_not_found();
    case AppState::UpdateOutcome::Refused: return page_not_found(index);
    case AppState::UpdateOutcome::Updated: break;
  }
  return json_answer(Json(nullptr));
}

// One name per sheet in document order, so the position in the array is the pageIndex that the
// other commands expect.
CommandAnswer get_page_names(const CommandContext& context, const CommandArgs& args) {
  const auto document = context.state->get_document_outline(args.get<std::string>("docId"));
  if (!document) return document_not_found();
  Json names = Json::array();
  for (const Page& page : (*document)->pages) names.push_back(page.name);
  return json_answer(names);
}

// The texts a sheet shows, for the sheet search: those outside layers, then those of visible layers.
CommandAnswer get_page_texts(const CommandContext& context, const CommandArgs& args) {
  // Takes the full document, where get_page_names takes the outline, because the texts are part of
  // the sheets' content.
  const auto document = context.state->get_document(args.get<std::string>("docId"));
  if (!document) return document_not_found();
  Json texts = Json::array();
  for (const Page& page : (*document)->pages) {
    // A sheet without text still has to add an entry. Leaving it out would shift the later ones,
    // and a search hit would lead to the wrong sheet.
    texts.push_back(page_text(page));
  }
  return json_answer(texts);
}

// Lists every signature in the package as it was read, without verifying any. Where
// get_signature_info answers null for an unsigned document, this gives an empty array.
CommandAnswer get_signatures(const CommandContext& context, const CommandArgs& args) {
  const auto document = context.state->get_document_outline(args.get<std::string>("docId"));
  if (!document) return document_not_found();
  OrderedJson signatures = OrderedJson::array();
  for (const PackageSignature& signature : (*document)->signatures) {
    OrderedJson info = signature_info_to_json(signature_info_from_package(signature));
    info["part_name"] = signature.part_name;  // pairs the signature with its verification report
    signatures.push_back(std::move(info));
  }
  return json_answer(signatures);
}

CommandAnswer open_new_window(const CommandContext& context, const CommandArgs&) {
  // Opening a window is left to the host. One that has no windows leaves the hook empty, so it
  // must be tested before it is called.
  if (!context.hooks.open_new_window) {
    return CommandAnswer::of_error("Erro ao abrir nova janela: este anfitrião não tem janelas");
  }
  const auto opened = context.hooks.open_new_window();
  if (!opened) return CommandAnswer::of_error("Erro ao abrir nova janela: " + opened.error());
  return json_answer(Json(nullptr));
}

}  // namespace

void register_viewer_commands(CommandTable& table) {
  // The shared argument descriptions keep names and kinds equal across commands. The handlers read
  // the index as an unsigned 64-bit integer and the tolerance as a double, so a change of kind
  // here must be matched there.
  const ArgSpec doc{"docId", ArgKind::Text};
  const ArgSpec page{"pageIndex", ArgKind::Size};
  const ArgSpec tolerance{"tolerance", ArgKind::Float};
  table.add({"open_file", {{"path", ArgKind::Text}}, immediate(open_file)});
  table.add({"get_document_info", {doc}, immediate(get_document_info)});
  table.add({"get_page_svg", {doc, page}, get_page_svg});
  table.add({"get_page_geometry", {doc, page, tolerance}, get_page_geometry});
  // The cache flag is the one optional argument in this table; the handler treats its absence as
  // true.
  table.add({"get_page_geometry_bin", {doc, page, tolerance, {"cache", ArgKind::Bool, true}}, get_page_geometry_bin});
  table.add({"get_font", {doc, page, {"family", ArgKind::Text}}, immediate(get_font)});
  table.add({"get_layers", {doc, page}, immediate(get_layers)});
  table.add({"set_layer_visibility",
             {doc, page, {"layerName", ArgKind::Text}, {"visible", ArgKind::Bool}},
             immediate(set_layer_visibility)});
  table.add({"get_page_names", {doc}, immediate(get_page_names)});
  table.add({"get_page_texts", {doc}, immediate(get_page_texts)});
  table.add({"get_signatures", {doc}, immediate(get_signatures)});
  table.add({"open_new_window", {}, immediate(open_new_window)});
}

}  // namespace tavro::app
