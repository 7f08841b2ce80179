#pragma once

// What the 7z writer and the header reader share of the format: the property ids of the
// header, the signature header's size and the folder attribute.

#include <cstddef>
#include <cstdint>

namespace quorex::services::archive::seven_zip {

enum Property : std::uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kMTime = 0x14,
  kAttributes = 0x15,
  kEncodedHeader = 0x17,
};

inline constexpr std::size_t kSignatureHeaderSize = 32;
inline constexpr std::uint32_t kDirectoryAttribute = 0x10;

}  // namespace quorex::services::archive::seven_zip
