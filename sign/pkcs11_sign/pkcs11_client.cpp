/*
 * Wraps the C function table of a PKCS#11 module loaded at run time. load opens the library and
 * fetches the table, initialize must succeed before slots or sessions are used, and then a session
 * is opened, logged in when private objects are needed, searched, used for signing and closed. The
 * wrappers check that a table entry exists before calling it and turn a code other than CKR_OK
 * into a Pkcs11Failure. Results of unknown length are fetched in two calls, the first with a null
 * buffer to learn the size.
 */
#include "sign/pkcs11_sign/pkcs11_client.hpp"

#include <dlfcn.h>

#include <cstdio>

namespace tavro::sign {
namespace {

// Slot lists grow while the module is asked; a module that keeps answering "too small" is broken.
constexpr int kSlotListAttempts = 8;
// Handles fetched per C_FindObjects call.
constexpr CK_ULONG kFindBatch = 32;

// Keeps the code beside the text, so callers can compare rv without parsing "C_Login:
// CKR_PIN_INCORRECT".
Pkcs11Failure returned(const char* function, CK_RV rv) {
  return {Pkcs11Failure::Kind::ReturnValue, rv, std::string(function) + ": " + pkcs11_return_name(rv)};
}

// No call was made here, so rv is filled in; kind tells this apart from a module that itself
// answered CKR_FUNCTION_NOT_SUPPORTED.
Pkcs11Failure missing(const char* function) {
  return {Pkcs11Failure::Kind::MissingFunction, CKR_FUNCTION_NOT_SUPPORTED,
          std::string("o módulo não tem a função ") + function};
}

}  // namespace

std::string pkcs11_return_name(CK_RV rv) {
  switch (rv) {
// #name turns the constant's own spelling into the text, so a case and its answer cannot drift
// apart.
#define TAVRO_CKR(name) \
  case name:            \
    return #name;
    TAVRO_CKR(CKR_CANCEL)
    TAVRO_CKR(CKR_HOST_MEMORY)
    TAVRO_CKR(CKR_SLOT_ID_INVALID)
    TAVRO_CKR(CKR_GENERAL_ERROR)
    TAVRO_CKR(CKR_FUNCTION_FAILED)
    TAVRO_CKR(CKR_ARGUMENTS_BAD)
    TAVRO_CKR(CKR_CANT_LOCK)
    TAVRO_CKR(CKR_ATTRIBUTE_SENSITIVE)
    TAVRO_CKR(CKR_ATTRIBUTE_TYPE_INVALID)
    TAVRO_CKR(CKR_DATA_LEN_RANGE)
    TAVRO_CKR(CKR_DEVICE_ERROR)
    TAVRO_CKR(CKR_DEVICE_MEMORY)
    TAVRO_CKR(CKR_DEVICE_REMOVED)
    TAVRO_CKR(CKR_FUNCTION_CANCELED)
    TAVRO_CKR(CKR_FUNCTION_NOT_SUPPORTED)
    TAVRO_CKR(CKR_KEY_HANDLE_INVALID)
    TAVRO_CKR(CKR_KEY_TYPE_INCONSISTENT)
    TAVRO_CKR(CKR_KEY_FUNCTION_NOT_PERMITTED)
    TAVRO_CKR(CKR_MECHANISM_INVALID)
    TAVRO_CKR(CKR_OBJECT_HANDLE_INVALID)
    TAVRO_CKR(CKR_OPERATION_ACTIVE)
    TAVRO_CKR(CKR_OPERATION_NOT_INITIALIZED)
    TAVRO_CKR(CKR_PIN_INCORRECT)
    TAVRO_CKR(CKR_PIN_INVALID)
    TAVRO_CKR(CKR_PIN_LEN_RANGE)
    TAVRO_CKR(CKR_PIN_EXPIRED)
    TAVRO_CKR(CKR_PIN_LOCKED)
    TAVRO_CKR(CKR_SESSION_CLOSED)
    TAVRO_CKR(CKR_SESSION_COUNT)
    TAVRO_CKR(CKR_SESSION_HANDLE_INVALID)
    TAVRO_CKR(CKR_TEMPLATE_INCOMPLETE)
    TAVRO_CKR(CKR_TOKEN_NOT_PRESENT)
    TAVRO_CKR(CKR_TOKEN_NOT_RECOGNIZED)
    TAVRO_CKR(CKR_USER_ALREADY_LOGGED_IN)
    TAVRO_CKR(CKR_USER_NOT_LOGGED_IN)
    TAVRO_CKR(CKR_USER_PIN_NOT_INITIALIZED)
    TAVRO_CKR(CKR_USER_TYPE_INVALID)
    TAVRO_CKR(CKR_BUFFER_TOO_SMALL)
    TAVRO_CKR(CKR_CRYPTOKI_NOT_INITIALIZED)
    TAVRO_CKR(CKR_CRYPTOKI_ALREADY_INITIALIZED)
#undef TAVRO_CKR
    default: {
      char text[32];
      // Codes without a case, vendor ones included, are shown in at least eight digits: 0x200
      // becomes "0x00000200". A 64-bit value needs 19 bytes with its NUL, which fits in text.
      std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(rv));
      return text;
    }
  }
}

Pkcs11Result<std::shared_ptr<Pkcs11Module>> Pkcs11Module::load(const std::filesystem::path& path) {
  // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps the
  // module's symbols from serving other libraries.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    return fail(Pkcs11Failure{Pkcs11Failure::Kind::LoadFailed, CKR_GENERAL_ERROR,
                              "não foi possível carregar " + path.string() + ": " + (reason ? reason : "")});
  }
  auto get_list = reinterpret_cast<CK_C_GetFunctionList>(dlsym(library, "C_GetFunctionList"));
  if (!get_list) {
    // Until the Pkcs11Module exists nothing owns the handle, so each failure after dlopen has to
    // close it.
    dlclose(library);
    return fail(missing("C_GetFunctionList"));
  }
  CK_FUNCTION_LIST* functions = nullptr;
  if (const CK_RV rv = get_list(&functions); rv != CKR_OK || !functions) {
    dlclose(library);
    // A module may answer CKR_OK and still give no table; the code is replaced so that a failure
    // does not carry CKR_OK.
    return fail(returned("C_GetFunctionList", rv == CKR_OK ? CKR_GENERAL_ERROR : rv));
  }
  // The constructor is private, which rules out make_shared. From here the object owns the
  // library.
  return std::shared_ptr<Pkcs11Module>(new Pkcs11Module(library, functions));
}

Pkcs11Module::~Pkcs11Module() {
  // C_Finalize is code inside the library, so it must run before dlclose.
  if (initialized_ && functions_->C_Finalize) functions_->C_Finalize(nullptr);
  dlclose(library_);
}

Pkcs11Result<Unit> Pkcs11Module::initialize() {
  if (!functions_->C_Initialize) return fail(missing("C_Initialize"));
  // The mutex callbacks stay null; together with the flag this tells the module to use the
  // system's own locks for calls from several threads.
  CK_C_INITIALIZE_ARGS args{};
  args.flags = CKF_OS_LOCKING_OK;
  // CKR_CRYPTOKI_ALREADY_INITIALIZED is a failure too. It leaves initialized_ false, so the
  // destructor does not finalize a module that this object did not initialise.
  if (const CK_RV rv = functions_->C_Initialize(&args); rv != CKR_OK) return fail(returned("C_Initialize", rv));
  initialized_ = true;
  return Unit{};
}

Pkcs11Result<std::vector<CK_SLOT_ID>> Pkcs11Module::slots_with_token() {
  if (!functions_->C_GetSlotList) return fail(missing("C_GetSlotList"));
  for (int attempt = 0; attempt < kSlotListAttempts; ++attempt) {
    CK_ULONG count = 0;
    if (const CK_RV rv = functions_->C_GetSlotList(CK_TRUE, nullptr, &count); rv != CKR_OK)
      return fail(returned("C_GetSlotList", rv));
    std::vector<CK_SLOT_ID> slots(count);
    const CK_RV rv = functions_->C_GetSlotList(CK_TRUE, slots.data(), &count);
    // A card inserted between the two calls can make the buffer too small: one slot counted, two
    // to return. The next round counts afresh.
    if (rv == CKR_BUFFER_TOO_SMALL) continue;
    if (rv != CKR_OK) return fail(returned("C_GetSlotList", rv));
    // The list can also shrink between the calls, so the second count decides the size.
    slots.resize(count);
    return slots;
  }
  return fail(returned("C_GetSlotList", CKR_BUFFER_TOO_SMALL));
}

Pkcs11Result<CK_TOKEN_INFO> Pkcs11Module::token_info(CK_SLOT_ID slot) {
  if (!functions_->C_GetTokenInfo) return fail(missing("C_GetTokenInfo"));
  CK_TOKEN_INFO info{};
  if (const CK_RV rv = functions_->C_GetTokenInfo(slot, &info); rv != CKR_OK)
    return fail(returned("C_GetTokenInfo", rv));
  return info;
}

// Nothing is cached: the module is asked on each call, so the flags can show a change made by a
// login attempt.
Pkcs11Result<CK_FLAGS> Pkcs11Module::token_flags(CK_SLOT_ID slot) {
  auto info = token_info(slot);
  if (!info) return fail(std::move(info).error());
  return info->flags;
}

Pkcs11Result<std::string> Pkcs11Module::token_label(CK_SLOT_ID slot) {
  auto info = token_info(slot);
  if (!info) return fail(std::move(info).error());
  // The field is a fixed 32 bytes padded with blanks and need not end in NUL, so its size is
  // passed explicitly.
  std::string label(reinterpret_cast<const char*>(info->label), sizeof info->label);
  while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
  return label;
}

// The flags go through unchanged; the standard requires CKF_SERIAL_SESSION among them. The caller
// must end the session with close_session.
Pkcs11Result<CK_SESSION_HANDLE> Pkcs11Module::open_session(CK_SLOT_ID slot, CK_FLAGS flags) {
  if (!functions_->C_OpenSession) return fail(missing("C_OpenSession"));
  CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
  if (const CK_RV rv = functions_->C_OpenSession(slot, flags, nullptr, nullptr, &session); rv != CKR_OK)
    return fail(returned("C_OpenSession", rv));
  return session;
}

Pkcs11Result<Unit> Pkcs11Module::login(CK_SESSION_HANDLE session, std::span<const std::uint8_t> pin) {
  if (!functions_->C_Login) return fail(missing("C_Login"));
  // The PIN is passed by pointer and length without a copy made here, so wiping it stays with the
  // caller. The cast is needed because the C interface takes a non-const pointer.
  const CK_RV rv = functions_->C_Login(session, CKU_USER, const_cast<CK_UTF8CHAR*>(pin.data()),
                                       static_cast<CK_ULONG>(pin.size()));
  if (rv != CKR_OK) return fail(returned("C_Login", rv));
  return Unit{};
}

// Returns the handles of the objects that match all the given attributes; an empty template
// matches every object the session can see.
Pkcs11Result<std::vector<CK_OBJECT_HANDLE>> Pkcs11Module::find_objects(CK_SESSION_HANDLE session,
                                                                       std::span<CK_ATTRIBUTE> match) {
  if (!functions_->C_FindObjectsInit || !functions_->C_FindObjects || !functions_->C_FindObjectsFinal)
    return fail(missing("C_FindObjects"));
  if (const CK_RV rv = functions_->C_FindObjectsInit(session, match.data(), static_cast<CK_ULONG>(match.size()));
      rv != CKR_OK)
    return fail(returned("C_FindObjectsInit", rv));
  std::vector<CK_OBJECT_HANDLE> found;
  CK_OBJECT_HANDLE batch[kFindBatch];
  for (;;) {
    CK_ULONG count = 0;
    if (const CK_RV rv = functions_->C_FindObjects(session, batch, kFindBatch, &count); rv != CKR_OK) {
      // A session allows one search at a time, so it is ended even after an error, or the next
      // C_FindObjectsInit would be refused. The first error is the one reported.
      functions_->C_FindObjectsFinal(session);
      return fail(returned("C_FindObjects", rv));
    }
    // Only an empty batch ends the search, not a short one: 40 objects arrive as 32, 8 and 0.
    if (count == 0) break;
    found.insert(found.end(), batch, batch + count);
  }
  if (const CK_RV rv = functions_->C_FindObjectsFinal(session); rv != CKR_OK)
    return fail(returned("C_FindObjectsFinal", rv));
  return found;
}

Pkcs11Result<std::optional<std::vector<std::uint8_t>>> Pkcs11Module::attribute(CK_SESSION_HANDLE session,
                                                                               CK_OBJECT_HANDLE object,
                                                                               CK_ATTRIBUTE_TYPE type) {
  if (!functions_->C_GetAttributeValue) return fail(missing("C_GetAttributeValue"));
  CK_ATTRIBUTE query{type, nullptr, 0};
  CK_RV rv = functions_->C_GetAttributeValue(session, object, &query, 1);
  if (rv == CKR_ATTRIBUTE_TYPE_INVALID) return std::optional<std::vector<std::uint8_t>>();
  if (rv != CKR_OK) return fail(returned("C_GetAttributeValue", rv));
  // This marker is the largest CK_ULONG, not a length, and must be caught before it sizes the
  // vector.
  if (query.ulValueLen == CK_UNAVAILABLE_INFORMATION) return std::optional<std::vector<std::uint8_t>>();
  std::vector<std::uint8_t> value(query.ulValueLen);
  query.pValue = value.data();
  rv = functions_->C_GetAttributeValue(session, object, &query, 1);
  if (rv != CKR_OK) return fail(returned("C_GetAttributeValue", rv));
  // The second call stores the length really written, which may be less than the first answer.
  value.resize(query.ulValueLen);
  return std::optional<std::vector<std::uint8_t>>(std::move(value));
}

// The mechanism pads but does not hash, so data must already be the DigestInfo: for SHA-256 a
// 19-byte prefix and the 32-byte digest, 51 bytes in all.
Pkcs11Result<std::vector<std::uint8_t>> Pkcs11Module::sign_rsa_pkcs(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE key,
                                                                    std::span<const std::uint8_t> data) {
  if (!functions_->C_SignInit || !functions_->C_Sign) return fail(missing("C_Sign"));
  CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
  if (const CK_RV rv = functions_->C_SignInit(session, &mechanism, key); rv != CKR_OK)
    return fail(returned("C_SignInit", rv));
  auto* input = const_cast<CK_BYTE*>(data.data());
  const auto input_size = static_cast<CK_ULONG>(data.size());
  CK_ULONG size = 0;
  // Asking for the size leaves the signing operation active, so the second C_Sign follows without
  // another C_SignInit.
  if (const CK_RV rv = functions_->C_Sign(session, input, input_size, nullptr, &size); rv != CKR_OK)
    return fail(returned("C_Sign", rv));
  std::vector<std::uint8_t> signature(size);
  if (const CK_RV rv = functions_->C_Sign(session, input, input_size, signature.data(), &size); rv != CKR_OK)
    return fail(returned("C_Sign", rv));
  signature.resize(size);
  return signature;
}

// The result is dropped, so closing during cleanup cannot hide an earlier error.
void Pkcs11Module::close_session(CK_SESSION_HANDLE session) {
  if (functions_->C_CloseSession) functions_->C_CloseSession(session);
}

}  // namespace tavro::sign
