/*
 * Turns a request path into a response in two steps: the lookup picks a table entry, then the
 * entry is decompressed and given its headers. Nothing is cached, so each request decompresses
 * again.
 */
#include "app/shell/core/asset_server.hpp"

#include <brotli/decode.h>

#include "app/shell/core/content_policy.hpp"
#include "app/shell/core/content_type.hpp"

namespace tavro::shell {

namespace {

// The result points into the table's own storage and is valid only as long as that is.
const EmbeddedAsset* find_exact(AssetTable table, std::string_view path) {
  for (const EmbeddedAsset& asset : table)
    if (asset.path == path) return &asset;
  return nullptr;
}

Result<std::vector<std::uint8_t>, std::string> decompress(const EmbeddedAsset& asset) {
  std::vector<std::uint8_t> body(asset.size);
  // Holds the buffer's capacity going in and the bytes written coming out. A stream longer than
  // asset.size makes the decoder fail; a shorter one is caught by the comparison.
  std::size_t decoded_size = body.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(),
                                                       &decoded_size, body.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size)
    return fail("asset is damaged: " + std::string(asset.path));
  return body;
}

}  // namespace

Result<const EmbeddedAsset*, std::string> lookup_asset(AssetTable table, std::string_view request_path) {
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string name = path.empty() ? std::string("index.html") : std::string(path);

  // "/viewer?x=1" becomes "viewer" and tries "/viewer", "/viewer.html", "/viewer/index.html" and
  // "/index.html". The last one matches for unknown paths too, so the lookup fails only when the
  // table has no "/index.html".
  for (const std::string& candidate :
       {"/" + name, "/" + name + ".html", "/" + name + "/index.html", std::string("/index.html")}) {
    if (const EmbeddedAsset* asset = find_exact(table, candidate)) return asset;
  }
  return fail("asset not found: " + name);
}

Result<ServedAsset, std::string> serve_asset(AssetTable table, std::string_view request_path) {
  auto asset = lookup_asset(table, request_path);
  if (!asset) return fail(asset.error());
  auto body = decompress(**asset);
  if (!body) return fail(body.error());
  ServedAsset served;
  served.path = std::string((*asset)->path);
  // Taken from the entry's path, not the request's: "/viewer" has no extension, but the
  // "/viewer.html" served for it has.
  served.content_type = content_type_for(served.path);
  served.content_security_policy = content_security_policy((*asset)->script_hashes);
  served.body = std::move(*body);
  return served;
}

}  // namespace tavro::shell
