/*
 * Finds an embedded file by its path and unpacks it. lookup turns the path into a key with
 * asset_key, scans the table in order and hands the first match to brotli_decode. A stream that
 * fails to decode gives the same empty result as a missing entry, so callers cannot tell the two
 * apart.
 */
#include "content/assets.h"

#include <brotli/decode.h>

#include <memory>

namespace quinar::content {

std::string asset_key(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  std::string key;
  key.reserve(path.size() + 1);
  key.push_back('/');
  key.append(path);
  return key;
}

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  // Start at the compressed size and grow as the stream asks for more room.
  std::vector<std::uint8_t> out(std::max<std::size_t>(compressed.size(), 64));
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  std::size_t written = 0;
  for (;;) {
    std::size_t available_out = out.size() - written;
    // The resize below may move the storage, so this pointer is rebuilt from written on every
    // pass, while next_in and available_in carry on where the decoder stopped.
    std::uint8_t* next_out = out.data() + written;
    const auto result =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    written = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::nullopt;  // trailing bytes after the stream
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // Doubling keeps the bytes already written: a 100-byte stream gets 100, then 200, then 400
        // bytes of room.
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream ends early
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::optional<std::vector<std::uint8_t>> lookup(std::span<const Asset> table, std::string_view path) {
  const std::string key = asset_key(path);
  for (const Asset& asset : table) {
    if (asset.key == key) return brotli_decode(asset.brotli);
  }
  return std::nullopt;
}

}  // namespace quinar::content
