#pragma once
// Finding one image inside the bytes of an icon file (.ico: a directory of
// images, each with its size, colour depth, length and offset), so that an
// icon carried as a FILE resource is made from memory.

#include <cstddef>
#include <cstdint>

struct SIconImage {
  size_t offset = 0;
  size_t length = 0;
  uint32_t width = 0;  // 256 for the directory's 0
  uint32_t height = 0;
};

// The image of an icon file (size bytes) that is width pixels wide, the one
// with the most colour bits among several; without one of that width, the
// first image. False when the directory is cut or names no image, or the
// chosen image lies outside the bytes.
bool FindIconImage(const uint8_t* data, size_t size, uint32_t width, SIconImage& image);
