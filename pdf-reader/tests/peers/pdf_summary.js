// Prints what mupdf reads of a PDF, one fact a line: "page i width height" (points, crop box turned by
// /Rotate), "layer visible name" per optional-content group, "annot i type" per annotation, followed
// by "x0 y0 x1 y1" for the kinds drawn in a rectangle (points on the turned page, y down).
var doc = new PDFDocument(scriptArgs[0]);
var count = doc.countPages();
for (var i = 0; i < count; i++) {
  var page = doc.loadPage(i);
  var box = page.bound();
  print("page " + i + " " + (box[2] - box[0]) + " " + (box[3] - box[1]));
  var annots = page.getAnnotations();
  for (var a = 0; a < annots.length; a++) {
    var type = annots[a].getType();
    var boxed = type == "Square" || type == "Circle" || type == "FreeText";
    print("annot " + i + " " + type + (boxed ? " " + annots[a].getRect().join(" ") : ""));
  }
}
var properties = doc.getTrailer().get("Root").get("OCProperties");
if (properties && properties.isDictionary()) {
  var groups = properties.get("OCGs");
  var config = properties.get("D");
  var off = config && config.isDictionary() ? config.get("OFF") : null;
  var hidden = {};
  for (var h = 0; off && off.isArray() && h < off.length; h++) hidden[off.get(h).toString()] = true;
  for (var g = 0; groups && groups.isArray() && g < groups.length; g++) {
    var group = groups.get(g);
    print("layer " + (hidden[group.toString()] ? "false" : "true") + " " + group.get("Name").asString());
  }
}
