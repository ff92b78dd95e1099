#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <p11-kit/pkcs11.h>

#include "core/support/result.hpp"

namespace tavro::sign {

// A failure of the PKCS#11 client: the module would not load, a function is missing, or a function
// answered an error code.
struct Pkcs11Failure {
  enum class Kind { LoadFailed, MissingFunction, ReturnValue };
  Kind kind = Kind::ReturnValue;
  CK_RV rv = CKR_OK;
  std::string text;  // names the function and describes the failure
};

template <typename T>
using Pkcs11Result = Result<T, Pkcs11Failure>;

// A loaded module with its function list. The module is finalized (when it was initialised) and
// unloaded when the last holder lets go.
class Pkcs11Module {
 public:
  ~Pkcs11Module();
  Pkcs11Module(const Pkcs11Module&) = delete;
  Pkcs11Module& operator=(const Pkcs11Module&) = delete;

  static Pkcs11Result<std::shared_ptr<Pkcs11Module>> load(const std::filesystem::path& path);

  // C_Initialize with CKF_OS_LOCKING_OK only.
  Pkcs11Result<Unit> initialize();
  Pkcs11Result<std::vector<CK_SLOT_ID>> slots_with_token();
  // The token's label, blanks at its end removed.
  Pkcs11Result<std::string> token_label(CK_SLOT_ID slot);
  // The token's flags (CKF_USER_PIN_LOCKED, CKF_USER_PIN_FINAL_TRY and the like).
  Pkcs11Result<CK_FLAGS> token_flags(CK_SLOT_ID slot);
  Pkcs11Result<CK_SESSION_HANDLE> open_session(CK_SLOT_ID slot, CK_FLAGS flags);
  Pkcs11Result<Unit> login(CK_SESSION_HANDLE session, std::span<const std::uint8_t> pin);
  Pkcs11Result<std::vector<CK_OBJECT_HANDLE>> find_objects(CK_SESSION_HANDLE session,
                                                           std::span<CK_ATTRIBUTE> match);
  // Absent when the object has no such attribute.
  Pkcs11Result<std::optional<std::vector<std::uint8_t>>> attribute(CK_SESSION_HANDLE session,
                                                                   CK_OBJECT_HANDLE object,
                                                                   CK_ATTRIBUTE_TYPE type);
  // CKM_RSA_PKCS over the data as given.
  Pkcs11Result<std::vector<std::uint8_t>> sign_rsa_pkcs(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE key,
                                                        std::span<const std::uint8_t> data);
  void close_session(CK_SESSION_HANDLE session);

 private:
  Pkcs11Module(void* library, CK_FUNCTION_LIST* functions) : library_(library), functions_(functions) {}

  Pkcs11Result<CK_TOKEN_INFO> token_info(CK_SLOT_ID slot);

  void* library_;
  CK_FUNCTION_LIST* functions_;
  bool initialized_ = false;
};

// The PKCS#11 standard's name of a return value, such as "CKR_PIN_INCORRECT".
std::string pkcs11_return_name(CK_RV rv);

}  // namespace tavro::sign
