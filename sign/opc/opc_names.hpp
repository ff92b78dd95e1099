/*
 * Collects the fixed names shared by the code that lists, signs and extends a package. The
 * namespaces and relationship types are identifiers compared as text, not addresses to fetch.
 */
#pragma once

#include <string_view>

namespace tavro::sign {

// Names the Open Packaging Conventions give package digital signatures.
inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view kOriginRelationship =
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin";
inline constexpr std::string_view kSignatureRelationship =
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/signature";
inline constexpr std::string_view kCertificateRelationship =
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/certificate";
// The final slash matters: the manifest skips entries by this prefix, and without it a sibling
// folder with a longer name would match too.
inline constexpr std::string_view kSignaturePartsFolder = "package/services/digital-signature/";
inline constexpr std::string_view kOriginPart = "package/services/digital-signature/origin.psdsor";
// These are archive entry names, without the leading slash that part names carry inside the
// content types.
inline constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
inline constexpr std::string_view kPackageRelationshipsPart = "_rels/.rels";

// A relationships part: an entry of a "_rels" folder whose name ends ".rels".
bool is_relationships_part_name(std::string_view entry_name);

}  // namespace tavro::sign
