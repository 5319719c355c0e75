#pragma once
// Headings in block capitals for the generated pictures: each letter five cells wide and seven
// high, a cell a rounded square that meets its neighbours, with a shadow a little down and right.
#include "Shapes.h"

#include <string>
#include <utility>

namespace tools {

struct Letter {
    char c;
    const char* rows[7];
};

// Row after row from the top ('#' set). A character without a glyph (a space) leaves its place empty.
inline const Letter kLetters[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
};

// The heading centred on the point (cx, cy) of the picture, each cell a square of the given size.
inline void writeHeadingAt(Picture& picture, const std::string& text, float cx, float cy, float cell, Rgba colour,
                           Rgba shadow)
{
    const int count = static_cast<int>(text.size());
    const float left = cx - static_cast<float>(count * 6 - 1) * cell * 0.5f;
    const float top = cy - 7.0f * cell * 0.5f;
    for (const auto& [offset, paintColour] : {std::pair{cell * 0.3f, shadow}, std::pair{0.0f, colour}})
        for (int i = 0; i < count; ++i)
            for (const Letter& letter : kLetters) {
                if (letter.c != text[static_cast<size_t>(i)])
                    continue;
                for (int row = 0; row < 7; ++row)
                    for (int column = 0; column < 5; ++column)
                        if (letter.rows[row][column] == '#') {
                            const float x = left + static_cast<float>(i * 6 + column) * cell + offset;
                            const float y = top + static_cast<float>(row) * cell + offset;
                            paint(picture, static_cast<int>(x) - 1, static_cast<int>(y) - 1,
                                  static_cast<int>(x + cell) + 3, static_cast<int>(y + cell) + 3,
                                  roundedRect(x, y, x + cell + 1.0f, y + cell + 1.0f, 1.5f), paintColour);
                        }
            }
}

// The heading centred on the picture.
inline void writeHeading(Picture& picture, const std::string& text, float cell, Rgba colour, Rgba shadow)
{
    writeHeadingAt(picture, text, static_cast<float>(picture.width) * 0.5f, static_cast<float>(picture.height) * 0.5f,
                   cell, colour, shadow);
}

} // namespace tools
