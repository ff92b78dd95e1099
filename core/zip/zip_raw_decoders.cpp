/*
 * Decodes LZMA, XZ and Zstandard entries by pulling compressed chunks from a callback and
 * appending the output to out while it stays within a cap. decode_raw_entry picks the decoder by
 * method id; LZMA and XZ set up different liblzma decoders but share the run_lzma loop, while
 * Zstandard has its own. Decoder memory is bounded separately from the output. A failure leaves in
 * out whatever was decoded before it.
 */
#include "core/zip/zip_raw_decoders.hpp"

#include <array>
#include <memory>
#include <span>

#include <lzma.h>
#include <zstd.h>

namespace tavro {
namespace {

// Decoder memory (LZMA dictionaries, Zstandard windows) a hostile header may ask for.
constexpr std::uint64_t kMaxDecoderMemory = 256ull << 20;
// Zstandard window log matching kMaxDecoderMemory.
constexpr int kMaxZstdWindowLog = 28;
constexpr std::size_t kChunk = 64 * 1024;

auto unreadable(std::string text) { return fail(RawDecodeError{RawDecodeError::Kind::Unreadable, std::move(text)}); }
auto over_cap() { return fail(RawDecodeError{RawDecodeError::Kind::OverCap, {}}); }

// Appends decoded bytes while they stay within the cap.
bool append_capped(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size,
                   std::uint64_t cap) {
  // A chunk that does not fit is refused whole, and bytes already in out count: with a cap of
  // 100,000 and 65,536 held, a 40,000-byte chunk adds nothing.
  if (out.size() + size > cap) return false;
  out.insert(out.end(), data, data + size);
  return true;
}

// Reads exactly size bytes, for the fixed header of an LZMA entry.
bool read_exact(const RawChunkSource& source, std::uint8_t* buffer, std::size_t size) {
  while (size > 0) {
    const std::int64_t got = source(buffer, size);
    // The source may give fewer bytes than asked, so the loop goes on; an end or a read error
    // before the header is full both count as failure.
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Runs an lzma_stream, already set up as a decoder, over the source; prefix is fed before the source.
Result<Unit, RawDecodeError> run_lzma(lzma_stream& stream, std::span<const std::uint8_t> prefix,
                                      const RawChunkSource& source, std::uint64_t cap,
                                      std::vector<std::uint8_t>& out) {
  std::array<std::uint8_t, kChunk> in_buf;
  std::array<std::uint8_t, kChunk> out_buf;
  std::vector<std::uint8_t> first(prefix.begin(), prefix.end());
  stream.next_in = first.data();
  stream.avail_in = first.size();
  bool source_done = false;
  while (true) {
    // The prefix is used up before the source is first asked; with an empty prefix that happens at
    // once. After the source ends it is not called again, so the input stays unchanged under
    // LZMA_FINISH, as liblzma requires.
    if (stream.avail_in == 0 && !source_done) {
      const std::int64_t got = source(in_buf.data(), in_buf.size());
      if (got < 0) return unreadable("erro de leitura dos dados comprimidos");
      if (got == 0) source_done = true;
      stream.next_in = in_buf.data();
      stream.avail_in = static_cast<std::size_t>(got);
    }
    stream.next_out = out_buf.data();
    stream.avail_out = out_buf.size();
    const lzma_ret ret = lzma_code(&stream, source_done ? LZMA_FINISH : LZMA_RUN);
    // Output is taken before ret is examined, because the call that returns LZMA_STREAM_END can
    // also deliver the last bytes.
    if (!append_capped(out, out_buf.data(), out_buf.size() - stream.avail_out, cap))
      return over_cap();
    if (ret == LZMA_STREAM_END) return Unit{};
    if (ret != LZMA_OK) return unreadable("dados LZMA/XZ inválidos (código " + std::to_string(ret) + ")");
    // Spare output room with no input left means the decoder is waiting for data that will not
    // come. A full buffer may only mean that more output is ready, so the loop continues.
    if (source_done && stream.avail_in == 0 && stream.avail_out != 0)
      return unreadable("dados LZMA/XZ truncados");
  }
}

// Frees the decoder on every return path; lzma_end also accepts a stream that was initialised but
// never given a decoder.
struct LzmaStream {
  lzma_stream stream = LZMA_STREAM_INIT;
  ~LzmaStream() { lzma_end(&stream); }
};

// A zip LZMA entry: version (2 bytes), properties size (2 bytes LE), properties, then the raw stream.
// It is decoded as the equivalent .lzma stream whose 13-byte header carries the known size.
Result<Unit, RawDecodeError> decode_lzma(const RawChunkSource& source, std::uint64_t declared_size,
                                         std::uint64_t cap, std::vector<std::uint8_t>& out) {
  std::array<std::uint8_t, 4> head;
  if (!read_exact(source, head.data(), head.size())) return unreadable("cabeçalho LZMA truncado");
  // The version bytes head[0] and head[1] are skipped; 05 00 in the next two gives 5, the fixed
  // length of LZMA properties (one parameter byte and a four-byte dictionary size).
  const std::size_t props_size = head[2] | (head[3] << 8);
  if (props_size != 5) return unreadable("propriedades LZMA inválidas");
  std::array<std::uint8_t, 13> alone_header;
  if (!read_exact(source, alone_header.data(), 5)) return unreadable("cabeçalho LZMA truncado");
  // The size follows the five property bytes in little-endian order: 1,000 (0x3E8) puts E8 in byte
  // 5, 03 in byte 6 and zeros in the rest.
  for (int i = 0; i < 8; ++i) alone_header[5 + i] = static_cast<std::uint8_t>(declared_size >> (8 * i));
  LzmaStream lzma;
  // A dictionary that needs more than this limit is not refused here but by lzma_code, and
  // run_lzma then reports the entry as unreadable.
  if (lzma_alone_decoder(&lzma.stream, kMaxDecoderMemory) != LZMA_OK)
    return unreadable("descodificador LZMA indisponível");
  return run_lzma(lzma.stream, alone_header, source, cap, out);
}

Result<Unit, RawDecodeError> decode_xz(const RawChunkSource& source, std::uint64_t cap,
                                       std::vector<std::uint8_t>& out) {
  LzmaStream lzma;
  // LZMA_CONCATENATED accepts several XZ streams back to back; the decoder then reports the end
  // only once run_lzma passes LZMA_FINISH.
  if (lzma_stream_decoder(&lzma.stream, kMaxDecoderMemory, LZMA_CONCATENATED) != LZMA_OK)
    return unreadable("descodificador XZ indisponível");
  return run_lzma(lzma.stream, {}, source, cap, out);
}

Result<Unit, RawDecodeError> decode_zstd(const RawChunkSource& source, std::uint64_t cap,
                                         std::vector<std::uint8_t>& out) {
  std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(ZSTD_createDStream(), ZSTD_freeDStream);
  if (!stream || ZSTD_isError(ZSTD_DCtx_setParameter(stream.get(), ZSTD_d_windowLogMax, kMaxZstdWindowLog)))
    return unreadable("descodificador Zstandard indisponível");
  std::array<std::uint8_t, kChunk> in_buf;
  std::array<std::uint8_t, kChunk> out_buf;
  std::size_t pending = 1;  // non-zero while a frame is unfinished
  bool any_input = false;
  while (true) {
    const std::int64_t got = source(in_buf.data(), in_buf.size());
    if (got < 0) return unreadable("erro de leitura dos dados comprimidos");
    if (got == 0) break;
    any_input = true;
    ZSTD_inBuffer in{in_buf.data(), static_cast<std::size_t>(got), 0};
    // One input chunk can expand into many output buffers, so the cap is checked after each buffer
    // rather than after each chunk.
    while (in.pos < in.size) {
      ZSTD_outBuffer output{out_buf.data(), out_buf.size(), 0};
      pending = ZSTD_decompressStream(stream.get(), &output, &in);
      if (ZSTD_isError(pending)) return unreadable(std::string("dados Zstandard inválidos: ") + ZSTD_getErrorName(pending));
      if (!append_capped(out, out_buf.data(), output.pos, cap)) return over_cap();
    }
  }
  // Flush what the decoder still holds after the last input.
  while (any_input && pending != 0) {
    ZSTD_inBuffer in{nullptr, 0, 0};
    ZSTD_outBuffer output{out_buf.data(), out_buf.size(), 0};
    pending = ZSTD_decompressStream(stream.get(), &output, &in);
    if (ZSTD_isError(pending)) return unreadable(std::string("dados Zstandard inválidos: ") + ZSTD_getErrorName(pending));
    if (!append_capped(out, out_buf.data(), output.pos, cap)) return over_cap();
    // With no input to give, a call that yields nothing while the frame is still open can make no
    // further progress.
    if (output.pos == 0 && pending != 0) return unreadable("dados Zstandard truncados");
  }
  // Even an empty Zstandard frame has a header, so a source without a single byte is not a valid
  // entry.
  if (!any_input) return unreadable("dados Zstandard truncados");
  return Unit{};
}

}  // namespace

// These ids have to match the cases in decode_raw_entry, or an accepted method would end in its
// default branch.
bool is_raw_decoded_method(std::uint16_t method) {
  return method == kZipMethodLzma || method == kZipMethodZstd || method == kZipMethodXz;
}

Result<Unit, RawDecodeError> decode_raw_entry(std::uint16_t method, const RawChunkSource& source,
                                              std::uint64_t declared_size, std::uint64_t cap,
                                              std::vector<std::uint8_t>& out) {
  switch (method) {
    // Only LZMA needs declared_size, for the header it builds; the other two formats mark their
    // own end, and their output is not compared with it here.
    case kZipMethodLzma: return decode_lzma(source, declared_size, cap, out);
    case kZipMethodXz: return decode_xz(source, cap, out);
    case kZipMethodZstd: return decode_zstd(source, cap, out);
    default: return unreadable("método de compressão " + std::to_string(method) + " não suportado");
  }
}

}  // namespace tavro
