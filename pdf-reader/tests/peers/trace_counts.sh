#!/bin/sh
# Prints "page fills strokes" for each page of a PDF as mupdf draws it (mutool trace): the counts the
# import's paths are compared with, on the real drawings, the Debian manuals and the PDFs rsvg-convert
# draws from the SVG fixtures. A paint of an empty path draws nothing and is not counted.
set -eu
mutool trace "$1" 2>/dev/null | awk '
  function flush() { if (page != "") print page, fills, strokes }
  /<page / { flush(); page++; fills = 0; strokes = 0; open = ""; next }
  open != "" { if ($0 !~ /^<\/(fill|stroke)_path/) { if (open == "fill") fills++; else strokes++ } open = "" }
  /<fill_path/ { open = "fill" }
  /<stroke_path/ { open = "stroke" }
  END { flush() }
' page=""
