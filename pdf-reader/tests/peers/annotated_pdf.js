// Writes a two-page PDF (the second turned a quarter) with one markup annotation of every kind the
// import maps, as mupdf writes them: mutool run annotated_pdf.js out.pdf
var doc = new PDFDocument();
function add(page, type, setup) {
  var annot = page.createAnnotation(type);
  setup(annot);
  annot.setColor([0, 0, 1]);
  annot.setContents(type + " nota");
  annot.update();
}
for (var p = 0; p < 2; p++) {
  doc.insertPage(-1, doc.addPage([0, 0, 612, 792], p * 90, null, ""));
  var page = doc.loadPage(p);
  add(page, "Square", function (a) { a.setRect([72, 72, 144, 144]); a.setInteriorColor([1, 1, 0]); });
  add(page, "Circle", function (a) { a.setRect([200, 72, 300, 150]); });
  add(page, "Line", function (a) { a.setLine([72, 700], [300, 650]); });
  add(page, "Ink", function (a) { a.setInkList([[[100, 300], [150, 350], [200, 300]]]); });
  add(page, "Polygon", function (a) { a.setVertices([[300, 300], [400, 300], [350, 400]]); });
  add(page, "PolyLine", function (a) { a.setVertices([[420, 300], [500, 320], [560, 300]]); });
  add(page, "FreeText", function (a) { a.setRect([300, 500, 500, 540]); });
}
doc.save(scriptArgs[0]);
