// SPDX-License-Identifier: MIT
// The viewer's own images, drawn at run time: the toolbar images (an icon followed by its
// caption, since the toolbar shows no labels) and the window icon.
//
// The icons are coloured shapes with dark outlines, so that they stand out on light and dark
// themes alike; the caption is drawn in the colour given (the theme's button text colour by
// default), on a transparent background. Needs the GUI toolkit initialised; GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/string.h>

#include <string>

enum class ToolArt { kExit, kPause, kResume, kClear, kSettings, kRunTool, kAutoScroll };

constexpr int kToolImageWidth = 72;
constexpr int kToolImageHeight = 24;
constexpr int kWindowIconSize = 32;

// The caption under which each image is drawn: "Exit", "Pause", "Resume", "Clear", "Settings",
// "Run Tool", "Scroll".
wxString ToolCaption(ToolArt art);

// A 72 x 24 image with alpha: the icon in the left 24 x 24 square, the caption after it.
wxBitmap ToolImage(ToolArt art, const wxColour& captionColour);
wxBitmap ToolImage(ToolArt art);  // caption in the theme's button text colour

// The application icon, a trace list with a signal over it, at size x size pixels with alpha.
// Needs no display: the installed icon files are made from it at build time.
wxImage AppIconImage(int size);
// The same icon as a scalable SVG document (the icon theme's scalable/apps/quillscope.svg).
std::string AppIconSvg();
// The 32 x 32 window icon.
wxIcon WindowIcon();
