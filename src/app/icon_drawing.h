// The program's icon as a drawing (SVG text), one drawing for the window, the desktop entry and the icon theme: an
// instrument's face with a down arrow, firmware going in. Drawn on a 16-unit grid.
#pragma once

#include <string_view>

namespace zx917 {

inline constexpr std::string_view kProgramIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <rect x="1" y="3" width="14" height="11" rx="2" ry="2" fill="#3c6eaa" stroke="#1e283c" stroke-width="1"/>
  <rect x="3" y="5" width="6" height="4" fill="#c8e6ff" stroke="#1e283c" stroke-width="1"/>
  <polygon points="11,5 14,5 14,8 15.5,8 12.5,12 9.5,8 11,8" fill="#fac828"/>
</svg>
)";

// The station's: three instruments in a row, each with firmware going in.
inline constexpr std::string_view kStationIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <rect x="0.5" y="6" width="4.5" height="8" rx="1" fill="#3c6eaa" stroke="#1e283c" stroke-width="0.6"/>
  <rect x="5.75" y="6" width="4.5" height="8" rx="1" fill="#3c6eaa" stroke="#1e283c" stroke-width="0.6"/>
  <rect x="11" y="6" width="4.5" height="8" rx="1" fill="#3c6eaa" stroke="#1e283c" stroke-width="0.6"/>
  <polygon points="2,1 3.5,1 3.5,3 4.5,3 2.75,5.5 1,3 2,3" fill="#fac828"/>
  <polygon points="7.25,1 8.75,1 8.75,3 9.75,3 8,5.5 6.25,3 7.25,3" fill="#fac828"/>
  <polygon points="12.5,1 14,1 14,3 15,3 13.25,5.5 11.5,3 12.5,3" fill="#fac828"/>
  <rect x="1.5" y="8" width="2.5" height="2" fill="#c8e6ff"/>
  <rect x="6.75" y="8" width="2.5" height="2" fill="#c8e6ff"/>
  <rect x="12" y="8" width="2.5" height="2" fill="#c8e6ff"/>
</svg>
)";

}  // namespace zx917
