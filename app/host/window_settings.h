// The main window's fixed settings.
#pragma once

namespace pelmora::host {

inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kWindowTitle = "Pelmora \u2014 Quorvane";
inline constexpr int kDefaultWidth = 1220;  // logical pixels; GTK scales them
inline constexpr int kDefaultHeight = 800;
inline constexpr int kMinimumWidth = 960;
inline constexpr int kMinimumHeight = 640;
// Names the program to the desktop: WM_CLASS and the .desktop entry match it.
inline constexpr const char* kProgramName = "pelmora";
inline constexpr const char* kApplicationName = "Pelmora";

}  // namespace pelmora::host
