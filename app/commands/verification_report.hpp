#pragma once

#include "core/support/json.hpp"
#include "sign/verify/signature_verification.hpp"

namespace tavro::app {

// One signature's verification as the front-end receives it: the keys in their fixed order, every
// absent value written as null, the outcome as `valid` (true, false, null) and `reason`.
OrderedJson verification_report_json(const sign::SignatureVerification& verification);

}  // namespace tavro::app
