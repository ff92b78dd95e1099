/*
 * Builds the XML parts that tie a package together: the content types, the relationships, the
 * document sequence, the list of pages and the manifest. Each builder returns a whole text made
 * from its arguments alone, and the write functions at the end add three of them to the archive
 * under fixed names. The builders refer to other parts by literal paths, so those paths must agree
 * with the names the parts are added under, here and in FixedPageWriter. Pages are numbered from 1
 * throughout.
 */
#include "converter/package_texts.hpp"

#include <algorithm>
#include <string_view>

#include "core/support/lower_case.hpp"
#include "converter/xaml_text.hpp"

namespace tavro::converter {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kRelationshipsOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n";

// Flags rather than a list, because a content types part may hold only one Default for an
// extension, however many parts have it.
struct ContentKinds {
  bool png = false, jpg = false, gif = false, bmp = false, tif = false;
  bool odttf = false, ttf = false, otf = false;
};

// Endings are compared in lower case, so that "A.TTF" counts as ttf. The image endings tested here
// cover all that image_part_extension can return; fonts keep the extension of their own file, so
// theirs may be one that is not listed.
ContentKinds content_kinds(const std::vector<PageResourceMap>& pages) {
  ContentKinds kinds;
  for (const PageResourceMap& page : pages) {
    for (const std::string& part : page.image_parts) {
      const std::string lower = unicode_lower(part);
      const auto is = [&](std::string_view ending) { return lower.ends_with(ending); };
      kinds.png |= is(".png");
      kinds.jpg |= is(".jpg") || is(".jpeg");
      kinds.gif |= is(".gif");
      kinds.bmp |= is(".bmp");
      kinds.tif |= is(".tif") || is(".tiff");
    }
    for (const std::string& part : page.font_parts) {
      const std::string lower = unicode_lower(part);
      // The dot belongs to the test: "a.odttf" ends with "ttf" but not with ".ttf".
      if (lower.ends_with(".odttf")) kinds.odttf = true;
      else if (lower.ends_with(".ttf")) kinds.ttf = true;
      else if (lower.ends_with(".otf")) kinds.otf = true;
    }
  }
  return kinds;
}

// Font parts whose extension has no Default entry of its own; each gets an Override, so that every part
// of the package has a content type.
std::vector<std::string> other_font_parts(const std::vector<PageResourceMap>& pages) {
  std::vector<std::string> parts;
  for (const PageResourceMap& page : pages) {
    for (const std::string& part : page.font_parts) {
      const std::string lower = unicode_lower(part);
      if (lower.ends_with(".odttf") || lower.ends_with(".ttf") || lower.ends_with(".otf")) continue;
      // One font can serve many sheets and then stands in the map of each, but a part may have
      // only one Override.
      if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
    }
  }
  return parts;
}

// Writes both values unescaped, so it suits only constants like those passed below.
void default_line(std::string& out, std::string_view extension, std::string_view type) {
  out.append("  <Default Extension=\"").append(extension).append("\" ContentType=\"").append(type).append("\"/>\n");
}

Result<Unit, std::string> add_text(PackageArchive& archive, std::string_view name, const std::string& text) {
  return archive.add(name, text);
}

}  // namespace

std::string content_types_xml(const std::vector<PageResourceMap>& pages, bool has_annotations) {
  const ContentKinds kinds = content_kinds(pages);
  std::string out(kDeclaration);
  out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n";
  default_line(out, "rels", "application/vnd.openxmlformats-package.relationships+xml");
  default_line(out, "xml", "application/xml");
  default_line(out, "fdseq", "application/vnd.ms-package.xps-fixeddocumentsequence+xml");
  default_line(out, "fdoc", "application/vnd.ms-package.xps-fixeddocument+xml");
  default_line(out, "fpage", "application/vnd.ms-package.xps-fixedpage+xml");
  if (kinds.png) default_line(out, "png", "image/png");
  // One flag stands for both spellings, so both are declared even if the package uses just one.
  if (kinds.jpg) {
    default_line(out, "jpg", "image/jpeg");
    default_line(out, "jpeg", "image/jpeg");
  }
  if (kinds.gif) default_line(out, "gif", "image/gif");
  if (kinds.bmp) default_line(out, "bmp", "image/bmp");
  if (kinds.tif) {
    default_line(out, "tif", "image/tiff");
    default_line(out, "tiff", "image/tiff");
  }
  if (kinds.odttf) default_line(out, "odttf", "application/vnd.ms-package.obfuscated-opentype");
  if (kinds.ttf) default_line(out, "ttf", "application/x-font-ttf");
  if (kinds.otf) default_line(out, "otf", "application/x-font-otf");
  if (has_annotations) default_line(out, "json", "application/json");
  // Override names are absolute and the map's part names have no leading slash, so it is put in
  // front: "Documents/1/Resources/Fonts/a.ttc" becomes "/Documents/1/Resources/Fonts/a.ttc". The
  // name comes from a font's file name and therefore needs escaping.
  for (const std::string& part : other_font_parts(pages)) {
    out += "  <Override PartName=\"/";
    append_xml_escaped(out, part);
    out += "\" ContentType=\"application/vnd.ms-opentype\"/>\n";
  }
  out += "</Types>\n";
  return out;
}

// The target is relative to the package root, so the sequence part has to be stored there under
// exactly this name.
std::string root_relationships_xml() {
  std::string out(kDeclaration);
  out += kRelationshipsOpen;
  // The XPS start-part type, by which XPS consumers find the document sequence.
  out += "  <Relationship Id=\"rId1\"\n"
         "    Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\"\n"
         "    Target=\"FixedDocumentSequence.fdseq\"/>\n"
         "</Relationships>\n";
  return out;
}

// The sequence lists a single document; its path must stay the one write_fixed_document uses.
std::string fixed_document_sequence_xml() {
  std::string out(kDeclaration);
  out += "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">\n"
         "  <DocumentReference Source=\"Documents/1/FixedDocument.fdoc\"/>\n"
         "</FixedDocumentSequence>\n";
  return out;
}

// This target starts with a slash and so counts from the package root, not from the folder of the
// sequence part.
std::string sequence_relationships_xml() {
  std::string out(kDeclaration);
  out += kRelationshipsOpen;
  out += "  <Relationship Id=\"rId1\"\n"
         "    Type=\"http://schemas.microsoft.com/xps/2005/06/documentStructure\"\n"
         "    Target=\"/Documents/1/FixedDocument.fdoc\"/>\n"
         "</Relationships>\n";
  return out;
}

// The order of the entries is the reading order of the sheets. Sources are relative to the
// document's own folder: "Pages/3.fpage" leads to "Documents/1/Pages/3.fpage", the name
// FixedPageWriter gives sheet 3. The sizes are the page's own, the same values its FixedPage
// element states. No pages give an element without entries.
std::string fixed_document_xml(const std::vector<Page>& pages) {
  std::string out(kDeclaration);
  out += "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">\n";
  for (std::size_t n = 1; n <= pages.size(); ++n) {
    out += "  <PageContent Source=\"Pages/" + std::to_string(n) + ".fpage\" Width=\"";
    append_xaml_number(out, pages[n - 1].width);
    out += "\" Height=\"";
    append_xaml_number(out, pages[n - 1].height);
    out += "\"/>\n";
  }
  out += "</FixedDocument>\n";
  return out;
}

// Ids must be unique within one relationships part, which the page number ensures: sheet 2 is
// "rId2" and targets "Pages/2.fpage".
std::string fixed_document_relationships_xml(std::size_t page_count) {
  std::string out(kDeclaration);
  out += kRelationshipsOpen;
  for (std::size_t n = 1; n <= page_count; ++n) {
    const std::string number = std::to_string(n);
    out += "  <Relationship Id=\"rId" + number +
           "\" Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\" Target=\"Pages/" + number +
           ".fpage\"/>\n";
  }
  out += "</Relationships>\n";
  return out;
}

// The section's name comes from the page number, so sheets of equal name stay apart; the sheet's
// own name is free text and goes through the attribute escaper into the title.
std::string manifest_xml(const std::vector<Page>& pages) {
  std::string out(kDeclaration);
  out += "<Manifest xmlns=\"http://schemas.microsoft.com/xps/2005/06\">\n";
  for (std::size_t n = 1; n <= pages.size(); ++n) {
    out += "  <Section name=\"page-" + std::to_string(n) + "\" title=\"";
    append_xml_attribute(out, pages[n - 1].name);
    out += "\"/>\n";
  }
  out += "</Manifest>\n";
  return out;
}

Result<Unit, std::string> write_fixed_document(PackageArchive& archive, const std::vector<Page>& pages) {
  return add_text(archive, "Documents/1/FixedDocument.fdoc", fixed_document_xml(pages));
}

// Package rules fix this name: the relationships of a part lie in a "_rels" folder beside it,
// under the part's file name with ".rels" added.
Result<Unit, std::string> write_fixed_document_rels(PackageArchive& archive, std::size_t page_count) {
  return add_text(archive, "Documents/1/_rels/FixedDocument.fdoc.rels", fixed_document_relationships_xml(page_count));
}

// The ".xml" ending gets its content type from the fixed xml entry in content_types_xml.
Result<Unit, std::string> write_dwfx_manifest(PackageArchive& archive, const std::vector<Page>& pages) {
  return add_text(archive, "Documents/1/manifest.xml", manifest_xml(pages));
}

}  // namespace tavro::converter
