#pragma once
// Picture files written by the tests themselves: PNG through libpng's writer, JPEG through libjpeg's.

#include <cstdint>
#include <string>
#include <vector>

namespace NX2Test {

struct PngSpec {
    int width = 1;
    int height = 1;
    // libpng's colour type (0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA) and bit depth.
    int colorType = 6;
    int bitDepth = 8;
    // Samples in file order, one per channel per pixel (16-bit samples as values up to 65535).
    std::vector<uint16_t> samples;
    // Palette entries as R, G, B triples (colour type 3).
    std::vector<uint8_t> palette;
    // Adam7 interlacing instead of rows in order.
    bool interlaced = false;
};

// The PNG file's bytes; empty when libpng refused.
std::string makePng(const PngSpec& spec);
// A RGBA picture of one colour.
std::string makeSolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// components 3 (RGB), 1 (grey) or 4 (CMYK); samples row after row.
std::string makeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples, int quality = 100);
std::string makeSolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);

} // namespace NX2Test
