// Writes a one-page PDF showing a line of text in mupdf's built-in Times (a bare CFF program, embedded
// as a Type0 font with Identity-H codes), without its ToUnicode map when a second argument is given:
// mutool run cff_font_pdf.js out.pdf [without-tounicode]
var doc = new PDFDocument();
var times = new Font("Times-Roman");
var font = doc.addFont(times);
if (scriptArgs.length > 1) font.delete("ToUnicode");
var text = "Planta 1:100";
var codes = "";
for (var i = 0; i < text.length; i++) {
  var glyph = times.encodeCharacter(text.charCodeAt(i));
  codes += ("000" + glyph.toString(16)).slice(-4);
}
var resources = doc.addObject({ Font: { F1: font } });
var content = "BT /F1 36 Tf 20 80 Td <" + codes + "> Tj ET 10 10 m 290 10 l S";
doc.insertPage(-1, doc.addPage([0, 0, 300, 150], 0, resources, content));
doc.save(scriptArgs[0]);
