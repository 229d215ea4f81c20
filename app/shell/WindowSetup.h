#pragma once

class QQuickWindow;

// Puts the main window into its start-up shape, then shows it.
namespace WindowSetup {

inline constexpr int width = 1200;
inline constexpr int height = 800;
inline constexpr int minimumWidth = 560;
inline constexpr int minimumHeight = 640;
inline constexpr const char *title = "Quelvio - Photo and Video Album for Solid Pods";

void apply(QQuickWindow &window);
void show(QQuickWindow &window);

} // namespace WindowSetup
