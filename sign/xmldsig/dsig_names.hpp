/*
 * Holds the fixed identifiers that signature_document.cpp writes verbatim into digested text, so
 * changing one character changes the digests.
 */
#pragma once

#include <string_view>

namespace tavro::sign {

// Namespaces and algorithm identifiers of the signatures this system writes and reads.
inline constexpr std::string_view kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";
// Bound to the mdssi prefix wherever it is written.
inline constexpr std::string_view kOpcSignatureNamespace =
    "http://schemas.openxmlformats.org/package/2006/digital-signature";
inline constexpr std::string_view kC14nAlgorithm = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr std::string_view kRsaSha256Algorithm = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr std::string_view kSha256Algorithm = "http://www.w3.org/2001/04/xmlenc#sha256";
inline constexpr std::string_view kRelationshipTransform =
    "http://schemas.openxmlformats.org/package/2006/RelationshipTransform";
inline constexpr std::string_view kObjectType = "http://www.w3.org/2000/09/xmldsig#Object";
// Serves as the Object's Id and, after '#', as the Reference URI; sharing it keeps them matching.
inline constexpr std::string_view kPackageObjectId = "idPackageObject";

}  // namespace tavro::sign
